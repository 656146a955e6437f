#pragma once

#include "core/models/answers.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace zorvane {

// Submissions on their way to the service. A finished exam is written here, in
// the same store transaction that removes its saved exam, before anything is
// sent; so a kill at any instant leaves either the saved exam or this entry.
// An entry leaves only when the service has the attempt (accepted, or already
// submitted). What the service refuses for good is parked for the student to
// see and discard; what it cannot take now is retried later, entry by entry,
// so one stuck submission never holds back the others.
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
        AnswerMap answers;        // under the paper's own question numbers
        std::optional<QList<qint64>> questionNumbers;
        qint64 timeSpentSeconds = 0;
        QString subject;          // for the student's list of unsent submissions
        // The sitting whose history entry takes the attempt id once delivered.
        QString sittingId;
        // Parked: the service refused it for good; never sent again on its own.
        bool parked = false;
        int status = 0;           // the service's last failure status, 0 for none
        QString message;          // the last failure's text
        int tries = 0;
        qint64 nextTryMs = 0;     // not sent again automatically before this time
    };

    struct Submission
    {
        qint64 paperId = 0;
        std::optional<qint64> attemptId;
        AnswerMap answers;
        std::optional<QList<qint64>> questionNumbers;
        qint64 timeSpentSeconds = 0;
        std::optional<qint64> userId;
        QString tokenDigest;
        QString subject;
        QString sittingId;
    };

    enum class Outcome {
        Delivered,   // the service has the attempt; the entry is gone
        RetryLater,  // no answer, a server failure, 408 or 429: sent again later
        SignInAgain, // 401 or no token: kept until the student signs in again
        Parked,      // any other refusal: kept for the student to see, never resent
        Busy,        // already on its way from another caller
    };

    struct Delivery
    {
        Outcome outcome = Outcome::RetryLater;
        std::optional<qint64> attemptId;
        QString message;
    };

    static SubmissionOutbox *instance();
    static constexpr const char *kKey = "submission_outbox_v1";

    // Keeps a submission; gives its id. Joins the caller's store transaction
    // when there is one. Throws StoreError when the store cannot take it.
    static QString add(const Submission &submission);
    // Throws StoreError when the store cannot be read.
    static std::vector<Entry> entries();
    // How many of the signed-in student's submissions wait (parked included).
    static int waitingCount();
    // The signed-in student's parked submissions, oldest first.
    static std::vector<Entry> parked();
    // The student gives up a parked submission.
    static void discard(const QString &id);

    // Sends one entry now, whatever its retry time, and applies the outcome to
    // it. Never throws.
    static QCoro::Task<Delivery> deliver(QString id, std::optional<int> timeoutMs = std::nullopt);
    // Sends what is due of the signed-in student's entries (by user id, or by the
    // token it was kept under). Gives how many the service now has. Never throws.
    static QCoro::Task<int> flush();

    // Flushes now and then, after sign-in and whenever the profile changes.
    void startRetrying(int intervalMs = 60000);

    static QString tokenDigest(const QString &token);
    static Outcome outcomeOfStatus(int status);
    // Growing waits between automatic tries: 1 minute, doubling, at most 30.
    static qint64 retryDelayMs(int tries);
    // The clock retry times are read from; tests move it.
    static void setClock(std::function<qint64()> nowMs);

signals:
    void changed();

private:
    explicit SubmissionOutbox(QObject *parent = nullptr);
    static QCoro::Task<Delivery> send(Entry entry, std::optional<int> timeoutMs);

    QTimer m_timer;
    bool m_flushing = false;
    bool m_watchingSession = false;
    QSet<QString> m_inFlight;
};

} // namespace zorvane
