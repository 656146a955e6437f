#pragma once

#include "core/models/paper_ref.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// What the hand-off page shows until the result screens exist: the score on
// the device and the answer map as it was submitted.
class ResultPlaceholderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList answers READ answers WRITE setAnswers NOTIFY changed)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(QString answersLine READ answersLine NOTIFY changed)

public:
    explicit ResultPlaceholderState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p)
    {
        m_paper = p;
        emit changed();
    }
    QVariantList answers() const { return m_answers; }
    void setAnswers(const QVariantList &a)
    {
        m_answers = a;
        emit changed();
    }
    QString scoreLine() const;
    QString answersLine() const;

signals:
    void changed();

private:
    PaperRef m_paper;
    QVariantList m_answers;
};

} // namespace zorvane
