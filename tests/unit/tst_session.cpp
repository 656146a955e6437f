/*
 * Tests the signed-in session against a scripted HTTP server: fetching the profile with the stored
 * token, reading the user id from it, notifying listeners, and coping with failures and sign-out.
 * A typical test saves a token, scripts the answer to GET /api/me, awaits the coroutine, then
 * checks both the session and what the server received. Some tests start a refresh and await it
 * later, which leaves room for a sign-out or a second refresh while it is pending. The session is
 * static and outlives each test, so init resets it after setting up a new environment and server.
 */
#include "support/await.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

class TstSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        // Otherwise the profile loaded by the previous test would still be there, and tests that
        // expect no profile would depend on run order.
        AppSession::reset();
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void userId_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<qint64>("expected"); // -1 for absent
        QTest::newRow("integer") << R"({"id": 42})" << qint64(42);
        QTest::newRow("text") << R"({"id": "42"})" << qint64(42);
        // The id is not cut down to 42: that could name a different student.
        QTest::newRow("fraction") << R"({"id": 42.5})" << qint64(-1);
        // Follows the rule of json::readInt, which refuses a double even when it is whole.
        QTest::newRow("whole double") << R"({"id": 42.0})" << qint64(-1);
        QTest::newRow("absent") << R"({"name": "Ada"})" << qint64(-1);
        QTest::newRow("null") << R"({"id": null})" << qint64(-1);
        QTest::newRow("word") << R"({"id": "abc"})" << qint64(-1);
    }
    void userId()
    {
        QFETCH(QString, profile);
        QFETCH(qint64, expected);
        test::await(TokenStore::save("t"));
        m_server->onJson("GET", "/api/me", 200, profile.toUtf8());
        test::await(AppSession::refreshMe());
        // An absent id is mapped to -1 so that one integer column can describe both outcomes; no
        // row uses -1 as a real id.
        QCOMPARE(AppSession::userId().value_or(-1), expected);
    }

    // A profile asked for before sign-out and answered after it belongs to
    // nobody: it must not come back as the signed-in student (a shared
    // computer's next student would see it, or have their submissions filed
    // under it).
    void aProfileArrivingAfterSignOutIsDropped()
    {
        test::await(TokenStore::save("t"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada"})");
        QSignalSpy changed(AppSession::instance(), &AppSession::meChanged);
        // A QCoro task starts running when called, not when awaited, so the refresh is already
        // under way when the reset follows. The answer can be handled only once await runs the
        // event loop.
        QCoro::Task<void> refresh = AppSession::refreshMe();
        AppSession::reset();
        test::await(std::move(refresh));
        // Proves the request did go out, so the empty profile below comes from dropping the answer
        // and not from never asking.
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(AppSession::me(), std::nullopt);
        QCOMPARE(AppSession::userId(), std::nullopt);
        QCOMPARE(changed.count(), 1); // the sign-out only
    }

    void noProfileNoUserId()
    {
        QCOMPARE(AppSession::me(), std::nullopt);
        QCOMPARE(AppSession::userId(), std::nullopt);
    }

    void refreshMeNotifiesAndSendsToken()
    {
        test::await(TokenStore::save("abc"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 7, "name": "Chidi", "email": "c@x.ng", "extra": [1]})");
        QSignalSpy spy(AppSession::instance(), &AppSession::meChanged);
        test::await(AppSession::refreshMe());
        test::await(AppSession::refreshMe()); // same content still notifies
        // Listeners hear of each completed refresh; the new profile is not compared with the old
        // one to suppress a signal.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(json::readText(*AppSession::me(), "name"), std::string("Chidi"));
        // The saved token "abc" must arrive as a bearer credential.
        QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer abc"));
        QCOMPARE(AppSession::instance()->meForView().value("email").toString(), QString("c@x.ng"));
    }

    // The shell's tabs refresh together: one request, every caller gets its
    // outcome; a sign-out in between starts a request of its own.
    void concurrentRefreshesShareOneRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("profile") << 200;
        QTest::newRow("failure reaches every caller") << 500;
    }
    void concurrentRefreshesShareOneRequest()
    {
        QFETCH(int, status);
        test::await(TokenStore::save("abc"));
        m_server->onJson("GET", "/api/me", status, status == 200 ? R"({"id": 7})" : R"({"message":"Down"})");
        auto count = [this] { return int(m_server->requests().size()); };
        // All three start before any is awaited, so the second and third find the first still
        // pending and join it.
        QCoro::Task<void> first = AppSession::refreshMe();
        QCoro::Task<void> second = AppSession::refreshMe();
        QCoro::Task<void> third = AppSession::refreshMe();
        // Each task is awaited separately because each caller must get the outcome itself: a
        // failure delivered only to the first would leave the others looking successful.
        for (QCoro::Task<void> *t : {&first, &second, &third}) {
            try {
                test::await(std::move(*t));
                QVERIFY(status == 200);
            } catch (const std::exception &e) {
                QVERIFY(status != 200);
                QCOMPARE(displayText(e), QStringLiteral("Down"));
            }
        }
        QCOMPARE(count(), 1);
        // In the failure row no profile was ever loaded after init's reset, so there is no id to
        // keep.
        QCOMPARE(AppSession::userId().value_or(-1), status == 200 ? 7 : -1);

        // Finished rounds are not joined; a sign-out mid-request is not joined either.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 8})");
        // The earlier round is finished, so this starts a new request instead of reusing the old
        // answer, and it now gets id 8.
        QCoro::Task<void> before = AppSession::refreshMe();
        AppSession::reset();
        QCoro::Task<void> after = AppSession::refreshMe();
        // The refresh overtaken by the sign-out still completes without throwing; its caller is
        // not left waiting.
        test::await(std::move(before));
        test::await(std::move(after));
        // One request shared by the first three callers, one for before and one for after: 1 + 1 +
        // 1 = 3.
        QCOMPARE(count(), 3);
        QCOMPARE(AppSession::userId().value_or(-1), 8);
    }

    void meFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("tokenKept");
        // The session's own wording replaces the server's "Unauthenticated.", and this is the one
        // row where the token is removed.
        QTest::newRow("401 expires the session") << 401 << QByteArray(R"({"message":"Unauthenticated."})") << "Session expired" << false;
        QTest::newRow("500 with message") << 500 << QByteArray(R"({"message":"Database down"})") << "Database down" << true;
        // A body that is not JSON must lead to the general message, not to a parse error shown to
        // the student.
        QTest::newRow("500 without message") << 500 << QByteArray("<html>boom</html>") << "Failed to load profile" << true;
        // A null message counts as missing; turning it into text would display the word "null".
        QTest::newRow("500 null message") << 500 << QByteArray(R"({"message":null})") << "Failed to load profile" << true;
    }
    void meFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(bool, tokenKept);
        test::await(TokenStore::save("tok"));
        // A successful refresh comes first so that there is an old profile whose fate can be
        // checked after the failure.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 1})");
        test::await(AppSession::refreshMe());
        // Scripting the same route again takes over from the earlier answer for the next request.
        m_server->onJson("GET", "/api/me", status, body);
        try {
            test::await(AppSession::refreshMe());
            QFAIL("a failed profile request succeeded");
        } catch (const std::exception &e) {
            QCOMPARE(displayText(e), expected);
        }
        // A server error says nothing about the token, so the student stays signed in; only the
        // 401 row expects it gone. The profile is not cleared in either case.
        QCOMPARE(test::await(TokenStore::read()).has_value(), tokenKept);
        QCOMPARE(AppSession::userId(), std::optional<qint64>(1)); // the old profile stays
    }

    void meWithoutTokenSendsNothing()
    {
        try {
            // Nothing was saved in this test's new environment, so there is no token to read.
            test::await(ApiService::me());
            QFAIL("no failure");
        } catch (const std::exception &e) {
            QCOMPARE(displayText(e), QStringLiteral("No token"));
        }
        // The missing token is noticed before anything is sent, so the server sees no request
        // without credentials.
        QCOMPARE(m_server->requestCount(), 0);
    }

    void meRejectsNonObject()
    {
        test::await(TokenStore::save("tok"));
        // The array holds a valid profile, but it must be rejected as a whole rather than
        // unwrapped to its first element.
        m_server->onJson("GET", "/api/me", 200, R"([{"id": 1}])");
        QVERIFY_THROWS_EXCEPTION(FormatError, test::await(ApiService::me()));
        QCOMPARE(AppSession::me(), std::nullopt);
    }

private:
    // Declared before the server and so destroyed after it, the same order that cleanup uses.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// Runs with a core application and no display; the event loop it provides is what lets the awaited
// requests finish.
QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
