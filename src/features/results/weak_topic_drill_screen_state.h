/*
 * Declares the QML state of a drill over wrong and unanswered questions. Setting paper or answers
 * recomputes the weak list, and the other properties are read from that list, the current position
 * and the letters chosen during the drill. One changed signal covers them all.
 */
#pragma once

#include "core/models/paper_ref.h"
#include "core/models/answers.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace zorvane {

// The wrong and unanswered questions again, untimed and unscored.
class WeakTopicDrillScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList answers READ answers WRITE setAnswers NOTIFY changed)
    Q_PROPERTY(int weakCount READ weakCount NOTIFY changed)
    Q_PROPERTY(int drillIndex READ drillIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestion NOTIFY changed)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)

public:
    explicit WeakTopicDrillScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p);
    QVariantList answers() const { return m_answersView; }
    // Restarts the drill even when the same list is set again, dropping the letters chosen so far.
    void setAnswers(const QVariantList &a);
    int weakCount() const { return int(m_weak.size()); }
    int drillIndex() const { return m_index; }
    QString title() const;
    QVariantMap currentQuestion() const;
    QString selected() const;
    QString buttonText() const;
    const std::vector<Json> &weakQuestions() const { return m_weak; }

    static std::vector<Json> weakQuestionsOf(const Paper &paper, const AnswerMap &answers);
    static QString drillTitle(const Json &record);

    // Has no effect when the drill is empty or the current question has no readable number.
    Q_INVOKABLE void choose(const QString &letter);
    // NEXT, or FINISH DRILL on the last question.
    Q_INVOKABLE void advance();
    Q_INVOKABLE bool handleKey(int key);

signals:
    void changed();

private:
    void rebuild();
    PaperRef m_paper;
    QVariantList m_answersView;
    AnswerMap m_answers;
    std::vector<Json> m_weak;
    // Stays within m_weak while that is not empty; rebuild() resets it and the moves check the
    // bounds.
    int m_index = 0;
    AnswerMap m_drillAnswers;
};

} // namespace zorvane
