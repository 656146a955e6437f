// What the outbox does with each answer a service can give to a submission:
// against the real stand-in service where it gives that answer, and a scripted
// one for the failures it never gives.
#include "core/app/log_file.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::await;
using Outcome = SubmissionOutbox::Outcome;

// Puts submissions into the outbox, delivers them and compares the reported outcome, what stays in
// the outbox, and how many submissions the service then lists for the student. One service runs
// for the whole class, so its records pile up from test to test, while environment, session and
// origin are set anew before each test. Data rows carry the expected outcome in a table column,
// which needs the type registered with Qt's metatype system.
Q_DECLARE_METATYPE(zorvane::SubmissionOutbox::Outcome)

namespace {

constexpr qint64 kPaper = 1000; // a UTME paper of the demo catalogue

AnswerMap oneAnswer()
{
    AnswerMap a;
    a.set(1, "B");
    return a;
}

} // namespace

class TstSubmissionOutbox : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the tests. The second student signs in last, so the attempt started here
    // belongs to that account; each test then signs in as the first one.
    void initTestCase()
    {
        const QString started = m_service.start(QStringLiteral(ZORVANE_SERVICE_EXE), ZORVANE_CONTENT_DIR);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Kept because a test may point ApiService at another server; init() puts this origin
        // back.
        m_origin = ApiService::origin();
        for (const char *who : {"outbox.one@example.ng", "outbox.two@example.ng"})
            await(ApiService::registerAccount(who, "Outbox Student", "a-long-pass-2026", "08030000000"));
        // The second student's attempt, which the first may not submit.
        await(AppSession::signIn("outbox.two@example.ng", "a-long-pass-2026"));
        m_foreignAttempt = await(ApiService::startAttempt(kPaper));
    }
    // Gives each test its own environment and a fresh sign-in. The origin has to be back before
    // the sign-in, or the request would go to the server the previous test used. Without a user id
    // QtTest skips the test body, so mine() has a student to name.
    void init()
    {
        m_env = std::make_unique<test::TestEnv>();
        ApiService::setOrigin(m_origin);
        AppSession::reset();
        await(AppSession::signIn("outbox.one@example.ng", "a-long-pass-2026"));
        QVERIFY(AppSession::userId());
    }
    // The clock goes first: failuresThatAreTriedAgain() installs one that refers to a local
    // variable, which is gone once that test has returned. QtTest also calls this after a test
    // that failed or returned early.
    void cleanup()
    {
        SubmissionOutbox::setClock(nullptr);
        AppSession::reset();
        m_env.reset();
    }

    void answersOfTheStandInService_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << "fresh" << Outcome::Delivered << false;
        QTest::newRow("attempt started on the way") << "no attempt" << Outcome::Delivered << false;
        // The service already holds this submission, so the entry has done its work and leaves the
        // outbox.
        QTest::newRow("409 already submitted") << "submitted" << Outcome::Delivered << false;
        QTest::newRow("404 another student's attempt") << "foreign" << Outcome::Parked << true;
        QTest::newRow("404 no such paper") << "no paper" << Outcome::Parked << true;
        QTest::newRow("422 refused time") << "bad time" << Outcome::Parked << true;
        QTest::newRow("401 session refused") << "bad token" << Outcome::SignInAgain << true;
    }
    void answersOfTheStandInService()
    {
        QFETCH(QString, case_);
        QFETCH(Outcome, outcome);
        QFETCH(bool, kept);
        SubmissionOutbox::Submission s = mine();
        // The bad-token and bad-time rows get an attempt of the student's own too, so that the
        // token or the time is what the service refuses.
        if (case_ == "fresh" || case_ == "submitted" || case_ == "bad token" || case_ == "bad time")
            s.attemptId = await(ApiService::startAttempt(kPaper));
        // Submitted past the outbox and before the count below, so the delivery meets a closed
        // attempt and the count must not move.
        if (case_ == "submitted")
            await(ApiService::submitAttempt(oneAnswer(), *s.attemptId, 30));
        if (case_ == "foreign")
            s.attemptId = m_foreignAttempt;
        if (case_ == "no paper")
            s.paperId = 987654;
        if (case_ == "bad time")
            s.timeSpentSeconds = 86400 * 8;
        // A difference is compared because earlier tests leave submissions on the same service. It
        // is read before the token is spoilt, since the query needs a valid session.
        const int before = submittedCount();
        const QString id = SubmissionOutbox::add(s);
        if (case_ == "bad token")
            await(TokenStore::save("not-a-token-the-service-issued"));

        // What the app reports of it reaches the log a student can send.
        const QString logPath = m_env->file(QStringLiteral("zorvane.log"));
        app::installLogFile(logPath);
        const SubmissionOutbox::Delivery d = await(SubmissionOutbox::deliver(id));
        app::removeLogFile();
        QCOMPARE(d.outcome, outcome);
        const auto entries = SubmissionOutbox::entries();
        QCOMPARE(entries.size(), size_t(kept ? 1 : 0));
        QFile log(logPath);
        const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        // Checks both directions: a parked entry must have left this warning, and the other
        // outcomes must not.
        QCOMPARE(logged.contains("warning zorvane.outbox ") && logged.contains("Submission refused by the service ("),
                 outcome == Outcome::Parked);
        if (outcome == Outcome::Parked) {
            QVERIFY2(logged.contains(entries.front().message.toUtf8()), logged.constData());
            QVERIFY(entries.front().parked);
            QVERIFY2(!entries.front().message.isEmpty(), "the student sees the service's reason");
            QCOMPARE(SubmissionOutbox::parked().size(), size_t(1));
            SubmissionOutbox::discard(id);
            QVERIFY(SubmissionOutbox::entries().empty());
        }
        // A refused session says nothing against the submission, so the entry stays unparked and
        // flush() can send it after a new sign-in. That also restores the session the closing
        // count needs.
        if (outcome == Outcome::SignInAgain) {
            QVERIFY(!entries.front().parked);
            await(AppSession::signIn("outbox.one@example.ng", "a-long-pass-2026"));
            QCOMPARE(await(SubmissionOutbox::flush()), 1); // signed in again, it goes
        }
        // The service's record: one more submission where the attempt was ours and new.
        const int expected = (case_ == "fresh" || case_ == "no attempt" || case_ == "bad token") ? 1 : 0;
        QCOMPARE(submittedCount() - before, expected);
    }

    // A sitting recorded before the service had an attempt for it (offline)
    // takes the attempt's number as it is delivered, so the service's record of
    // it, merged at the next sign-in, is the same entry and not a second one.
    void deliveredSittingIsRecordedOnce_data()
    {
        QTest::addColumn<bool>("attemptStarted"); // before the sitting ended
        QTest::newRow("attempt started on delivery") << false;
        QTest::newRow("attempt started before") << true;
    }
    void deliveredSittingIsRecordedOnce()
    {
        QFETCH(bool, attemptStarted);
        const qint64 user = *AppSession::userId();
        const QString sitting = AttemptHistoryStore::newSittingId();
        SubmissionOutbox::Submission s = mine();
        if (attemptStarted)
            s.attemptId = await(ApiService::startAttempt(kPaper));
        s.sittingId = sitting;
        // The history entry and the submission share the sitting id, the link between them while
        // attempt_id is still null.
        AttemptHistoryStore::add(Json{{"attempt_id", s.attemptId ? Json(std::to_string(*s.attemptId)) : Json(nullptr)},
                                      {"percent", 100.0}, {"subject", "Mathematics"}, {"exam_body", "UTME"},
                                      {"year", "2021"}, {"ts", AttemptHistoryStore::timestampNow().toStdString()},
                                      {"topic_scores", Json::object()}, {"sitting_id", sitting.toStdString()}},
                                 user);
        const SubmissionOutbox::Delivery d = await(SubmissionOutbox::deliver(SubmissionOutbox::add(s)));
        QCOMPARE(d.outcome, Outcome::Delivered);
        QVERIFY(d.attemptId);
        const auto recorded = [&] {
            int n = 0;
            for (const Json &e : AttemptHistoryStore::readAll(user))
                n += json::readText(e, "attempt_id") == std::to_string(*d.attemptId);
            return n;
        };
        // In the row without an attempt the entry was stored with null, so 1 here shows that the
        // delivery wrote the number into it.
        QCOMPARE(recorded(), 1);
        QCOMPARE(json::readText(AttemptHistoryStore::readAll(user).front(), "sitting_id"), sitting.toStdString());
        await(AttemptHistoryStore::syncFromServer(user));
        QCOMPARE(recorded(), 1);
    }

    // The refused entry is added first, so flush() has to go past it; its result counts the
    // delivered entries only.
    void aRefusedEntryDoesNotHoldBackTheNext()
    {
        SubmissionOutbox::Submission refused = mine();
        refused.attemptId = m_foreignAttempt;
        SubmissionOutbox::add(refused);
        SubmissionOutbox::add(mine());
        const int before = submittedCount();
        QCOMPARE(await(SubmissionOutbox::flush()), 1);
        QCOMPARE(submittedCount() - before, 1);
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        QVERIFY(SubmissionOutbox::entries().front().parked);
        QCOMPARE(await(SubmissionOutbox::flush()), 0); // parked: never sent again on its own
    }

    // Failures the stand-in never gives: a scripted service answers them.
    void failuresThatAreTriedAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("500") << 500 << Outcome::RetryLater;
        QTest::newRow("503") << 503 << Outcome::RetryLater;
        // 408 and 429 are client errors by number but concern timing, so they are retried like the
        // 5xx rows, while 410 and 400 park the entry.
        QTest::newRow("408") << 408 << Outcome::RetryLater;
        QTest::newRow("429") << 429 << Outcome::RetryLater;
        QTest::newRow("no service") << 0 << Outcome::RetryLater;
        QTest::newRow("410") << 410 << Outcome::Parked;
        QTest::newRow("400") << 400 << Outcome::Parked;
    }
    void failuresThatAreTriedAgain()
    {
        QFETCH(int, status);
        QFETCH(Outcome, outcome);
        test::ScriptedServer server;
        QVERIFY(server.listen());
        server.onJson("POST", "/api/attempts/5/submit", status, R"({"message":"not now"})");
        // With status 0 the origin is a port with no listener, so the connection fails and the
        // scripted server sees no request.
        ApiService::setOrigin(status == 0 ? QStringLiteral("http://127.0.0.1:1") : server.origin());
        SubmissionOutbox::Submission s = mine();
        s.attemptId = 5;
        const QString id = SubmissionOutbox::add(s);
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Captured by reference, so adding to now below moves the outbox's time without waiting.
        SubmissionOutbox::setClock([&now] { return now; });
        QCOMPARE(await(SubmissionOutbox::flush()), 0);
        const auto entry = SubmissionOutbox::entries().front();
        QCOMPARE(entry.parked, outcome == Outcome::Parked);
        if (outcome != Outcome::RetryLater)
            return;
        QCOMPARE(entry.nextTryMs, now + 60 * 1000);
        server.clearRequests();
        QCOMPARE(await(SubmissionOutbox::flush()), 0); // not due yet
        QCOMPARE(server.requestCount(), 0);
        now += 61 * 1000;
        await(SubmissionOutbox::flush());
        QCOMPARE(SubmissionOutbox::entries().front().tries, 2);
        QCOMPARE(SubmissionOutbox::entries().front().nextTryMs, now + 2 * 60 * 1000); // the wait grows
        // The request list was cleared after the first try, so 1 means a single new request.
        QCOMPARE(server.requestCount(), status == 0 ? 0 : 1);
        Q_UNUSED(id);
    }

    void waitsGrowToHalfAnHour_data()
    {
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("minutes");
        QTest::newRow("first") << 1 << 1;
        QTest::newRow("second") << 2 << 2;
        QTest::newRow("fifth") << 5 << 16;
        QTest::newRow("sixth") << 6 << 30;
        QTest::newRow("fortieth") << 40 << 30;
    }
    // The wait is 2^(tries-1) minutes up to 30: try 5 gives 16, try 6 would give 32 and is held at
    // 30. At try 40 an uncapped doubling would no longer fit in 32 bits.
    void waitsGrowToHalfAnHour()
    {
        QFETCH(int, tries);
        QFETCH(int, minutes);
        QCOMPARE(SubmissionOutbox::retryDelayMs(tries), qint64(minutes) * 60 * 1000);
    }

private:
    // Leaves attemptId unset, which makes the delivery start an attempt; tests that need a certain
    // one fill it in. Needs a signed-in student for userId.
    SubmissionOutbox::Submission mine() const
    {
        SubmissionOutbox::Submission s;
        s.paperId = kPaper;
        s.answers = oneAnswer();
        s.timeSpentSeconds = 60;
        s.userId = AppSession::userId();
        return s;
    }
    // Asks the service as whoever is signed in, so both counts of a comparison must come from the
    // same student.
    static int submittedCount()
    {
        return int(await(ApiService::studentAttempts()).size());
    }

    test::DemoService m_service;
    std::unique_ptr<test::TestEnv> m_env;
    QString m_origin;
    qint64 m_foreignAttempt = 0;
};

QTEST_GUILESS_MAIN(TstSubmissionOutbox)
#include "tst_submission_outbox.moc"
