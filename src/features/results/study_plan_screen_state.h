#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The study plan of one attempt: the weak topics in plan order.
class StudyPlanScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The topic score map as [topic, percent] pairs, in its order.
    Q_PROPERTY(QVariantList topicScores READ topicScores WRITE setTopicScores NOTIFY changed)
    // One map per plan item: topic, priority, action.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)

public:
    explicit StudyPlanScreenState(QObject *parent = nullptr) : QObject(parent) {}
    QVariantList topicScores() const { return m_topicScores; }
    void setTopicScores(const QVariantList &scores);
    QVariantList items() const;

signals:
    void changed();

private:
    QVariantList m_topicScores;
};

} // namespace zorvane
