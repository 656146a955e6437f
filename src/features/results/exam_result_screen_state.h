#pragma once

#include "core/models/paper_ref.h"
#include "core/models/answers.h"
#include "core/models/percent.h"
#include "core/logic/topic_scores.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>

namespace zorvane {

// Everything the result screen shows, worked out on the device from the paper
// and the answer map, and the one history entry of the attempt.
class ExamResultScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    // [number, letter] pairs in the order the questions were answered.
    Q_PROPERTY(QVariantList answers READ answers WRITE setAnswers NOTIFY changed)
    // The service's attempt id, or undefined/null when none was started.
    Q_PROPERTY(QVariant attemptId READ attemptIdValue WRITE setAttemptId NOTIFY changed)
    // The sitting this result belongs to, when whoever opened the screen has
    // already recorded it (the mock report); empty for a fresh sitting.
    Q_PROPERTY(QString sittingId READ sittingId WRITE setSittingId NOTIFY changed)
    // Seconds on screen per question number, as [number, seconds] pairs.
    Q_PROPERTY(QVariantList questionSeconds READ questionSecondsView WRITE setQuestionSeconds NOTIFY changed)
    // The three questions that took longest: {label, time, seconds}.
    Q_PROPERTY(QVariantList slowestQuestions READ slowestQuestions NOTIFY changed)
    Q_PROPERTY(QString paceLine READ paceLine NOTIFY changed)
    Q_PROPERTY(int correct READ correct NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(double percent READ percent NOTIFY changed)
    Q_PROPERTY(int roundedPercent READ roundedPercent NOTIFY changed)
    Q_PROPERTY(QString correctLine READ correctLine NOTIFY changed)
    Q_PROPERTY(QString badgeWord READ badgeWord NOTIFY changed)
    Q_PROPERTY(QString badgeIcon READ badgeIcon NOTIFY changed)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY changed)
    Q_PROPERTY(QString accuracyText READ accuracyText NOTIFY changed)
    Q_PROPERTY(QString missedText READ missedText NOTIFY changed)
    Q_PROPERTY(QString readinessText READ readinessText NOTIFY changed)
    Q_PROPERTY(bool ringGreen READ ringGreen NOTIFY changed)
    // One map per topic: topic, percent, state, color, line ("Weak • 25%").
    Q_PROPERTY(QVariantList topicTiles READ topicTiles NOTIFY changed)
    Q_PROPERTY(QVariantList topicScores READ topicScoresForView NOTIFY changed)
    Q_PROPERTY(QString weakestTopic READ weakestTopic NOTIFY changed)
    Q_PROPERTY(QString focusText READ focusText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool savedToHistory READ savedToHistory NOTIFY savedChanged)

public:
    explicit ExamResultScreenState(QObject *parent = nullptr) : QObject(parent) {}

    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &paper);
    QVariantList answers() const { return m_answersView; }
    void setAnswers(const QVariantList &answers);
    QVariant attemptIdValue() const { return m_attemptId ? QVariant(*m_attemptId) : QVariant(); }
    void setAttemptId(const QVariant &id);
    std::optional<qint64> attemptId() const { return m_attemptId; }
    void setAttemptId(std::optional<qint64> id) { m_attemptId = id; emit changed(); }
    QString sittingId() const { return m_sittingId; }
    void setSittingId(const QString &id) { m_sittingId = id; emit changed(); }
    QVariantList questionSecondsView() const;
    void setQuestionSeconds(const QVariantList &pairs);
    const std::map<qint64, qint64> &questionSeconds() const { return m_questionSeconds; }
    QVariantList slowestQuestions() const;
    QString paceLine() const;

    int correct() const { return m_correct; }
    int total() const { return m_total; }
    double percent() const { return m_percent; }
    int roundedPercent() const { return int(wholePercent(m_percent)); }
    QString correctLine() const;
    QString badgeWord() const;
    QString badgeIcon() const;
    QColor badgeColor() const;
    QString accuracyText() const { return QString::number(roundedPercent()) + QStringLiteral("%"); }
    QString missedText() const;
    QString readinessText() const { return m_percent > 65 ? QStringLiteral("Ready") : QStringLiteral("Soon"); }
    bool ringGreen() const { return m_percent >= 60; }
    QVariantList topicTiles() const;
    const TopicScoreMap &topicScores() const { return m_topicScores; }
    QVariantList topicScoresForView() const;
    QString weakestTopic() const { return m_weakest.value_or(QString()); }
    std::optional<QString> weakest() const { return m_weakest; }
    QString focusText() const;
    QString error() const { return m_error; }
    bool savedToHistory() const { return m_savedToHistory; }

    static QString topicState(int percent);
    static QColor topicColor(int percent);
    static std::optional<QString> weakestOf(const TopicScoreMap &scores);

    // The screen was shown: the review request, once, when there is an attempt.
    Q_INVOKABLE void open();
    // Every drawing recomputes the figures and runs the history step, which
    // records the sitting once: not at all when the history already holds its
    // entry (same attempt id, or same sitting id).
    Q_INVOKABLE void drawn();
    QCoro::Task<void> recordAttempt();
    Json historyEntry() const;

    Q_INVOKABLE void openReview() const;
    Q_INVOKABLE void openStudyPlan() const;
    Q_INVOKABLE void openDrill() const;

signals:
    void changed();
    void savedChanged();
    void recorded();

private:
    void recompute();

    PaperRef m_paper;
    QVariantList m_answersView;
    AnswerMap m_answers;
    std::optional<qint64> m_attemptId;
    QString m_sittingId;
    std::map<qint64, qint64> m_questionSeconds;
    int m_correct = 0;
    int m_total = 0;
    double m_percent = 0;
    TopicScoreMap m_topicScores;
    std::optional<QString> m_weakest;
    QString m_error;
    bool m_savedToHistory = false;
    bool m_opened = false;
};

} // namespace zorvane
