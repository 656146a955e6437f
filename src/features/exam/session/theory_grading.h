#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>

#include <map>
#include <optional>

namespace zorvane {

// "Grade with AI" under each theory answer: sends one part's answer to the
// service for marking and keeps what came back. A request runs beside the exam:
// the clock and the answer fields never wait for it.
class TheoryGrading : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the exam screen")
    // Answer key -> {"status": "grading" | "graded" | "failed", "scoreText",
    // "feedback", "error", "stale"}; a key never sent has no entry.
    Q_PROPERTY(QVariantMap grades READ grades NOTIFY changed)

public:
    enum class Status { Grading, Graded, Failed };

    struct Entry
    {
        Status status = Status::Grading;
        QString sentText;  // the answer as it was sent
        double score = 0;
        double maxScore = 0;
        QString feedback;
        QString error;
        bool stale = false; // the answer has changed since it was sent
    };

    explicit TheoryGrading(QObject *parent = nullptr);

    QVariantMap grades() const;
    const Entry *entry(const QString &key) const;

    // Refused while the same part is still being marked, or for an empty answer.
    bool grade(qint64 paperId, std::optional<qint64> attemptId, const QString &key, const QString &answer);
    // A grade shown under an answer that has since been rewritten says so, and
    // the button offers to mark it again.
    void answerChanged(const QString &key, const QString &text);

    static QString scoreText(double score, double maxScore);

signals:
    void changed();

private:
    QCoro::Task<void> gradeTask(qint64 paperId, std::optional<qint64> attemptId, QString key, QString answer,
                                quint64 ticket);

    std::map<QString, Entry> m_entries;
    std::map<QString, quint64> m_tickets;
    quint64 m_nextTicket = 0;
};

} // namespace zorvane
