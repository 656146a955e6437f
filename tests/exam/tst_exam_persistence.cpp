/*
 * Checks what an exam leaves in the preferences store and what it sends to the service, with no
 * screen involved. Each test scripts the server's replies first, then awaits a static service
 * call, then compares the stored text or the recorded requests. The saved exam and the outbox both
 * live as entries in Preferences, so some tests read or write the raw strings there. The outbox
 * works by due times, so tests that retry a delivery move its clock forward with laterBy(). The
 * last test limits file space to see that a failed commit is rolled back.
 */
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using namespace zorvane;
using zorvane::test::ScriptedServer;

class TstExamPersistence : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so the rows of a
    // table do not see one another's entries or requests.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The session is reached through static calls, so a user signed in by an earlier test
        // would otherwise still be known here.
        AppSession::reset();
    }
    void cleanup()
    {
        // The clock set by laterBy() captures this object and would go on replacing the real time
        // in the next test.
        SubmissionOutbox::setClock(nullptr);
        m_now = 0;
        m_server.reset();
        m_env.reset();
    }

    void savedEntryHasTheAgreedShape()
    {
        AnswerMap answers;
        answers.set(1, "B");
        answers.set(2, "D");
        const ExamScope scope{"7", SittingKind::Practice, 12};
        ExamStateStore::save(scope, SavedExam{2, 1785, answers, 881, {}});
        // The text is compared whole, so the order of the fields, the quoted question numbers and
        // the empty theoryAnswers object are all part of the format.
        QCOMPARE(Preferences::getString("exam_state_7_practice_12").value_or(""),
                 QString(R"({"currentIndex":2,"remainingSeconds":1785,"answers":{"1":"B","2":"D"},"attemptId":881,"theoryAnswers":{}})"));
        const auto restored = ExamStateStore::restore(scope);
        QVERIFY(restored);
        QCOMPARE(*restored->answers.find(2), QString("D"));
        QCOMPARE(restored->remainingSeconds, std::optional<qint64>(1785));

        TheoryAnswerMap theory;
        theory.set("3.b.i", "Osmosis moves water");
        // This save replaces the first one under the same scope. A missing attempt id has to come
        // back as nullopt, not as some number.
        ExamStateStore::save(scope, SavedExam{0, 60, {}, std::nullopt, theory});
        const auto second = ExamStateStore::restore(scope);
        QCOMPARE(second->attemptId, std::nullopt);
        QCOMPARE(*second->theoryAnswers.find("3.b.i"), QString("Osmosis moves water"));

        // Marks for review join the entry only when there are any.
        QVERIFY(second->flagged.empty());
        // The marks are given as 5, 2 but held in a std::set, so they are written in ascending
        // order.
        ExamStateStore::save(scope, SavedExam{1, 60, answers, 881, {}, {5, 2}});
        QVERIFY(Preferences::getString("exam_state_7_practice_12").value_or("").endsWith(R"("theoryAnswers":{},"flagged":[2,5]})"));
        QCOMPARE(ExamStateStore::restore(scope)->flagged, (std::set<qint64>{2, 5}));

        // So do the seconds per question; a time that is not a positive whole
        // number of seconds (edited, or from a faulty version) is dropped.
        ExamStateStore::save(scope, SavedExam{1, 60, answers, 881, {}, {}, {{1, 40}, {3, 7}}});
        QVERIFY(Preferences::getString("exam_state_7_practice_12").value_or("").endsWith(R"("theoryAnswers":{},"secondsSpent":{"1":40,"3":7}})"));
        QCOMPARE(ExamStateStore::restore(scope)->secondsSpent, (std::map<qint64, qint64>{{1, 40}, {3, 7}}));
        // Of the six times one survives, "1":12. The -4 and the 0 are not positive, "x" is no
        // question number, "many" is no number and 3.5 is not whole. A bad time costs that time,
        // not the entry.
        const std::optional<SavedExam> odd = ExamStateStore::decode(
            R"({"currentIndex":0,"secondsSpent":{"1":12,"2":-4,"x":9,"4":"many","5":0,"6":3.5}})");
        QVERIFY(odd);
        QCOMPARE(odd->secondsSpent, (std::map<qint64, qint64>{{1, 12}}));

        ExamStateStore::clear(scope);
        QVERIFY(!ExamStateStore::restore(scope));
        ExamStateStore::clear(scope); // a missing entry is no error
    }

    void unreadableEntryRestoresAsNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << "{\"currentIndex\": 3,";
        QTest::newRow("a list") << "[1,2]";
        QTest::newRow("empty") << "";
        QTest::newRow("a number") << "42";
    }
    void unreadableEntryRestoresAsNone()
    {
        QFETCH(QString, stored);
        const ExamScope scope{"7", SittingKind::Mock, 5};
        // Stored directly under the scope's key, because save() would produce well-formed JSON.
        Preferences::setString(ExamStateStore::key(scope), stored);
        QVERIFY(!ExamStateStore::restore(scope));
    }

    void submitSendsAnswersInOrder()
    {
        test::await(TokenStore::save("tok"));
        m_server->onJson("POST", "/api/attempts/77/submit", 200, R"({"ok":true})");
        AnswerMap answers;
        // Question 3 is answered before question 1 and the body must list them that way: the map
        // keeps the order of answering, which sorting by number would lose.
        answers.set(3, "C");
        answers.set(1, "A");
        test::await(ApiService::submitAttempt(answers, 77, 1800));
        QCOMPARE(m_server->requestCount(), 1);
        const auto req = m_server->requests().first();
        QCOMPARE(req.body, QByteArray(R"({"answers":{"3":"C","1":"A"},"time_spent_seconds":1800})"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok"));
    }

    void startAttempt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("expected"); // -1: failure
        QTest::newRow("created") << 201 << QByteArray(R"({"attempt_id": 55})") << qint64(55);
        QTest::newRow("id as text") << 200 << QByteArray(R"({"attempt_id": "56"})") << qint64(56);
        QTest::newRow("no id") << 200 << QByteArray(R"({"id": 5})") << qint64(-1);
        QTest::newRow("fractional id") << 200 << QByteArray(R"({"attempt_id": 5.5})") << qint64(-1);
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"down"})") << qint64(-1);
    }
    void startAttempt()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, expected);
        test::await(TokenStore::save("tok"));
        m_server->onJson("POST", "/api/papers/9/start", status, body);
        try {
            // A failed start arrives as an exception, which the catch matches with -1. If a row
            // with an id threw, the comparison there would fail, as 55 is not -1.
            QCOMPARE(test::await(ApiService::startAttempt(9)), expected);
        } catch (const std::exception &) {
            QCOMPARE(expected, qint64(-1));
        }
        QCOMPARE(m_server->requests().first().header("content-length"), QByteArray("0"));
    }

    void outboxDeliversOnceWhenTheServiceAnswers()
    {
        test::await(TokenStore::save("tok-a"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 1})");
        test::await(AppSession::refreshMe());
        AnswerMap answers;
        answers.set(2, "B");
        SubmissionOutbox::add(submission(9, 40, answers, 600, 1, "tok-a"));

        // A 503 leaves the entry queued, and flush() returns the number delivered, here 0.
        m_server->onJson("POST", "/api/attempts/40/submit", 503, R"({"message":"maintenance"})");
        QCOMPARE(test::await(SubmissionOutbox::flush()), 0);
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));

        m_server->onJson("POST", "/api/attempts/40/submit", 200, "{}");
        m_server->clearRequests();
        // A failed entry is due again after a minute, so 61 seconds on it may be sent.
        laterBy(61);
        QCOMPARE(test::await(SubmissionOutbox::flush()), 1);
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(0));
        QCOMPARE(test::await(SubmissionOutbox::flush()), 0);
        // The request list was cleared after the 503, so this counts the successful delivery and
        // would also catch a repeat by the last flush.
        int submits = 0;
        for (const auto &r : m_server->requests())
            submits += r.path == "/api/attempts/40/submit";
        QCOMPARE(submits, 1);
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"2":"B"},"time_spent_seconds":600})"));
    }

    void outboxStartsTheAttemptFirstAndKeepsIt()
    {
        test::await(TokenStore::save("tok-a"));
        // With neither an attempt nor a user id, the entry can be tied to its student by the token
        // digest alone, and flush() has to start an attempt before it can submit.
        SubmissionOutbox::add(submission(9, std::nullopt, {}, 30, std::nullopt, "tok-a")); // profile not known yet
        m_server->onJson("POST", "/api/papers/9/start", 201, R"({"attempt_id": 71})");
        m_server->onJson("POST", "/api/attempts/71/submit", 500, "{}");
        QCOMPARE(test::await(SubmissionOutbox::flush()), 0);
        // The new id is stored although the submission failed. Without it, the retry would open a
        // second attempt for the same sitting.
        QCOMPARE(SubmissionOutbox::entries().front().attemptId, std::optional<qint64>(71));
        m_server->onJson("POST", "/api/attempts/71/submit", 200, "{}");
        m_server->clearRequests();
        QCOMPARE(test::await(SubmissionOutbox::flush()), 0); // not due yet: a minute after the failure
        QCOMPARE(m_server->requestCount(), 0);
        laterBy(61);
        QCOMPARE(test::await(SubmissionOutbox::flush()), 1);
        QCOMPARE(m_server->requestCount(), 1); // no second start
    }

    void outboxNeverSendsForAnotherStudent()
    {
        SubmissionOutbox::add(submission(9, 40, {}, 10, 1, "tok-a"));
        // The entry belongs to user 1 with tok-a, while user 2 signs in with tok-b. It must stay
        // queued for its owner, neither sent nor dropped.
        test::await(TokenStore::save("tok-b"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 2})");
        test::await(AppSession::refreshMe());
        m_server->onJson("POST", "/api/attempts/40/submit", 200, "{}");
        m_server->clearRequests();
        QCOMPARE(test::await(SubmissionOutbox::flush()), 0);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        // The stored outbox holds a digest of the token, so the token's own text must not appear
        // in it.
        QVERIFY(!Preferences::getString(SubmissionOutbox::kKey).value_or("").contains("tok-a"));
    }

    void commitThatFailsLeavesNoTransactionBehind()
    {
        // A file-size limit stands in for a full disk: the write-ahead log cannot
        // grow, so the commit of a large value fails.
        Preferences::setString("small", "x");
        const QFileInfo wal(Preferences::path() + "-wal");
        // By default this signal ends the process when a write passes the limit; ignored, it lets
        // the write fail with an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit tight = old;
        // The limit is one page above the larger of the two files, so existing content still fits
        // while the value of 1 << 20 characters does not. Lowering just the soft limit allows it
        // to be raised again.
        tight.rlim_cur = rlim_t(qMax<qint64>(QFileInfo(Preferences::path()).size(), QFileInfo(wal.filePath()).size()) + 4096);
        setrlimit(RLIMIT_FSIZE, &tight);
        const QString big(1 << 20, QChar('z'));
        bool failed = false;
        try {
            Preferences::transaction([&] { Preferences::setString("big", big); });
        } catch (const StoreError &) {
            failed = true;
        }
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the limit on for the rest of the process.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(failed);
        QVERIFY(!Preferences::contains("big"));
        Preferences::setString("after", "fine"); // no transaction was left open
        QCOMPARE(Preferences::getString("after"), std::optional<QString>("fine"));
    }

private:
    static SubmissionOutbox::Submission submission(qint64 paper, std::optional<qint64> attempt, const AnswerMap &answers,
                                                   qint64 spent, std::optional<qint64> user, const QString &token)
    {
        SubmissionOutbox::Submission s;
        s.paperId = paper;
        s.attemptId = attempt;
        s.answers = answers;
        s.timeSpentSeconds = spent;
        s.userId = user;
        s.tokenDigest = SubmissionOutbox::tokenDigest(token);
        return s;
    }
    // Counts from the real time, not from the last m_now, so two calls do not add up. The outbox
    // clock then stands still at that moment until it is set again.
    void laterBy(int seconds)
    {
        m_now = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
        SubmissionOutbox::setClock([this] { return m_now; });
    }

    qint64 m_now = 0;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstExamPersistence)
#include "tst_exam_persistence.moc"
