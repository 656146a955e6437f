#pragma once

#include "api_service.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <optional>

namespace zorvane {

// Submissions the service has not accepted yet. A finished exam is handed on
// to its result at once; its answers wait here, on the device, until the
// service takes them for the same student, and are then removed so they are
// never sent twice.
class SubmissionOutbox : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString id;
        std::optional<qint64> userId;
        QString tokenDigest;      // who submitted, when the profile was not known yet
        qint64 paperId = 0;
        std::optional<qint64> attemptId;
        AnswerMap answers;
        qint64 timeSpentSeconds = 0;
    };

    static SubmissionOutbox *instance();
    static constexpr const char *kKey = "submission_outbox_v1";

    // Keeps a submission for later; gives its id.
    static QString add(qint64 paperId, std::optional<qint64> attemptId, const AnswerMap &answers,
                       qint64 timeSpentSeconds, std::optional<qint64> userId, const QString &token);
    static std::vector<Entry> entries();

    // Sends what belongs to the signed-in student (by user id, or by the token
    // it was kept under). Gives how many the service accepted. Never throws.
    static QCoro::Task<int> flush();

    // Flushes now and then, after sign-in and whenever the profile changes.
    void startRetrying(int intervalMs = 60000);

    static QString tokenDigest(const QString &token);

private:
    explicit SubmissionOutbox(QObject *parent = nullptr);
    static void remove(const QString &id);
    static void setAttempt(const QString &id, qint64 attemptId);

    QTimer m_timer;
    bool m_flushing = false;
    bool m_watchingSession = false;
};

} // namespace zorvane
