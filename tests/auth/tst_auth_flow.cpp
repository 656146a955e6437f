/*
 * Drives the login and registration screen states against a scripted service and checks the whole
 * result of each attempt. A task sends its requests in order: registration if asked for, login,
 * profile, then attempt history. Afterwards the tests look at the error text, the stored token,
 * the session, the local history and the navigation stack. Navigator, AppSession, UrlOpener and
 * Notices are shared by the whole process, so setup and cleanup put back what a test may have
 * changed. The stack starts as "gate" and ends as "shell" only after a successful sign-in.
 */
#include "support/await.h"
#include "core/navigation/navigator.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/auth/login_screen_state.h"
#include "features/auth/register_screen_state.h"
#include "core/services/url_opener.h"
#include "core/widgets/notices.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

// Sign-in and registration against a scripted service: the texts a refusal
// shows, what is sent, what is stored and where navigation ends.
class TstAuthFlow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The session and the navigation stack outlive a test, so both are put into a known state
        // here.
        AppSession::reset();
        Navigator::instance()->pushAndRemoveAll("gate");
        // Default replies for the two requests that follow a login. A test that needs another
        // answer registers the same route again, and the later reply is the one served.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada"})");
        m_server->onJson("GET", "/api/student/attempts", 200, R"({"data": [{"attempt_id": 1}, {"attempt_id": 2}]})");
    }
    void cleanup()
    {
        // The handler set in legalLinks holds references to local variables of that test. Cleanup
        // runs even after a failed check, so the handler cannot be called once they are gone.
        UrlOpener::setHandler({});
        m_server.reset();
        m_env.reset();
    }

    void loginFailureTexts_data()
    {
        // The route that gets the scripted answer; it decides whether the login itself or the
        // profile request after it fails.
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("tokenStored");
        QTest::newRow("401 message") << QByteArray("/api/login") << 401 << QByteArray(R"({"message": "Invalid credentials"})") << QByteArray("application/json") << "Invalid credentials" << false;
        // A message that is a number is shown as its text, while null, as in the next row, counts
        // as no message.
        QTest::newRow("422 number message") << QByteArray("/api/login") << 422 << QByteArray(R"({"message": 42})") << QByteArray("application/json") << "42" << false;
        QTest::newRow("null message") << QByteArray("/api/login") << 401 << QByteArray(R"({"message": null})") << QByteArray("application/json") << "Login failed" << false;
        QTest::newRow("html") << QByteArray("/api/login") << 500 << QByteArray("<html>oops</html>") << QByteArray("text/html") << "Login failed" << false;
        QTest::newRow("array") << QByteArray("/api/login") << 400 << QByteArray(R"(["x"])") << QByteArray("application/json") << "Login failed" << false;
        QTest::newRow("token null") << QByteArray("/api/login") << 200 << QByteArray(R"({"token": null})") << QByteArray("application/json") << "No token returned from server." << false;
        QTest::newRow("token empty") << QByteArray("/api/login") << 200 << QByteArray(R"({"token": ""})") << QByteArray("application/json") << "No token returned from server." << false;
        // The token is trimmed before the check, so blanks alone are no token, although the status
        // is 200.
        QTest::newRow("token spaces") << QByteArray("/api/login") << 200 << QByteArray(R"({"token": "   "})") << QByteArray("application/json") << "No token returned from server." << false;
        QTest::newRow("token absent") << QByteArray("/api/login") << 200 << QByteArray(R"({})") << QByteArray("application/json") << "No token returned from server." << false;
        // The token is stored before the profile is requested, and a failing profile does not
        // remove it. The user still stays on the login screen with an error.
        QTest::newRow("profile 500") << QByteArray("/api/me") << 500 << QByteArray("<html>") << QByteArray("text/html") << "Failed to load profile" << true;
        QTest::newRow("profile message") << QByteArray("/api/me") << 503 << QByteArray(R"({"message": "Down for maintenance"})") << QByteArray("application/json") << "Down for maintenance" << true;
    }
    void loginFailureTexts()
    {
        QFETCH(QByteArray, route);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        QFETCH(bool, tokenStored);
        // When a later request is the one to fail, the login before it has to succeed.
        if (route != "/api/login")
            m_server->onJson("POST", "/api/login", 200, R"({"token": "tok"})");
        m_server->onJson(route == "/api/login" ? "POST" : "GET", route, status, body, contentType);
        LoginScreenState state;
        test::await(state.loginTask("a@b.ng", "pw"));
        QCOMPARE(state.error(), expected);
        QVERIFY(!state.busy());
        QCOMPARE(test::await(TokenStore::read()).has_value(), tokenStored);
        // No failure navigates, not even one that comes after the token was stored.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate"}));
    }

    // The wording comes from the network layer and can differ between platforms, so the test asks
    // only for some text without a raw "Exception: " prefix.
    void loginNetworkFailureShowsClientText()
    {
        ApiService::setOrigin("http://127.0.0.1:1");
        LoginScreenState state;
        test::await(state.loginTask("a@b.ng", "pw"));
        QVERIFY(!state.error().isEmpty());
        QVERIFY(!state.error().startsWith("Exception: "));
        QVERIFY(!state.busy());
    }

    void loginSendsTrimmedEmailAndExactPasswordThenReplacesItself()
    {
        m_server->onJson("POST", "/api/login", 200, R"({"token": "  tok-1  "})");
        LoginScreenState state;
        QSignalSpy busy(&state, &LoginScreenState::busyChanged);
        test::await(state.loginTask("  ada@x.ng \t", "  pass word "));
        // Two signals are expected, one when the work starts and one when it ends. A third would
        // mean that the state flickers between the requests.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(state.error(), QString());
        // Profile and history requests follow, so the login is the first one, not the last.
        const auto login = m_server->requests().first();
        QCOMPARE(login.path, QByteArray("/api/login"));
        QCOMPARE(login.header("content-type"), QByteArray("application/json"));
        // There is no token yet, so the login must go out without this header.
        QCOMPARE(login.header("authorization"), QByteArray());
        // Compared byte for byte, including field order. Blanks and the tab around the email are
        // removed; those in the password are part of it and stay.
        QCOMPARE(login.body, QByteArray(R"({"email":"ada@x.ng","password":"  pass word "})"));
        // The reply had blanks around the token. They must not be stored, since the token is sent
        // on in a header.
        QCOMPARE(test::await(TokenStore::read()), std::optional<QString>("tok-1"));
        QCOMPARE(AppSession::userId(), std::optional<qint64>(42));
        // The service's records replaced the local history, newest first.
        QCOMPARE(AttemptHistoryStore::readAll(42).size(), size_t(2));
        // The default reply lists 1 and then 2 without times, so the last received comes first,
        // with its id turned into text.
        QCOMPARE(AttemptHistoryStore::readAll(42).front()["attempt_id"], Json("2"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
    }

    // The history is an extra: once the token and the profile are there, trouble with the attempts
    // must not keep the user out.
    void loginSurvivesFailingHistory_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("attemptsStatus");
        QTest::newRow("attempts 500") << QByteArray(R"({"id": 42})") << 500;
        // Without an id there is no user to file the attempts under, so the local list stays even
        // though the attempts route would answer with 200.
        QTest::newRow("profile without id") << QByteArray(R"({"name": "No Id"})") << 200;
    }
    void loginSurvivesFailingHistory()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, attemptsStatus);
        // Stored before the login to show that neither case wipes what the device already has.
        AttemptHistoryStore::add(Json{{"attempt_id", "local"}}, 42);
        m_server->onJson("POST", "/api/login", 200, R"({"token": "tok"})");
        m_server->onJson("GET", "/api/me", 200, profile);
        m_server->onJson("GET", "/api/student/attempts", attemptsStatus, R"({"data": []})");
        LoginScreenState state;
        test::await(state.loginTask("a@b.ng", "pw"));
        QCOMPARE(state.error(), QString());
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
        const auto list = AttemptHistoryStore::readAll(42);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list.front()["attempt_id"], Json("local"));
    }

    void registerFailureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message") << 422 << QByteArray(R"({"message": "The email has already been taken."})") << QByteArray("application/json") << "The email has already been taken.";
        // An object without a usable message gives the plain text. The rows below with HTML or an
        // array have no object to read, and there the status is added.
        QTest::newRow("object without message") << 422 << QByteArray(R"({"errors": {}})") << QByteArray("application/json") << "Registration failed";
        QTest::newRow("null message") << 422 << QByteArray(R"({"message": null})") << QByteArray("application/json") << "Registration failed";
        QTest::newRow("html") << 500 << QByteArray("<html>boom</html>") << QByteArray("text/html") << "Registration failed (500)";
        QTest::newRow("array") << 400 << QByteArray("[]") << QByteArray("application/json") << "Registration failed (400)";
    }
    void registerFailureTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        // Gives the stack a registration screen on top, so the check at the end can tell staying
        // there from going back to "gate".
        Navigator::instance()->push("register");
        m_server->onJson("POST", "/api/register", status, body, contentType);
        RegisterScreenState state;
        // Without agreement the submit stops on the device and the scripted refusal would never be
        // reached.
        state.setAgreed(true);
        test::await(state.submitTask("Ada", "08012345678", "a@b.ng", "pw"));
        QCOMPARE(state.error(), expected);
        QVERIFY(!state.busy());
        QCOMPARE(m_server->requestCount(), 1); // no sign-in after a refusal
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate", "register"}));
    }

    void registerClientChecks_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expected"); // empty: sent
        // Both inputs are wrong here, which fixes the order of the checks: the terms come first.
        QTest::newRow("terms before phone") << false << "" << "Please agree to the Terms and Conditions to continue.";
        QTest::newRow("terms, good phone") << false << "08012345678" << "Please agree to the Terms and Conditions to continue.";
        QTest::newRow("7 characters") << true << "0801234" << "Please enter a valid phone number.";
        // The length is taken after trimming: 11 characters come down to 7, one short of the 8
        // required.
        QTest::newRow("7 after trimming") << true << "  0801234  " << "Please enter a valid phone number.";
        // Only the length is checked, so eight letters pass and the request is sent.
        QTest::newRow("8 characters of any kind") << true << "abcdefgh" << "";
    }
    void registerClientChecks()
    {
        QFETCH(bool, agreed);
        QFETCH(QString, phone);
        QFETCH(QString, expected);
        // Both routes answer so that the accepted row can run through to the end; the refused rows
        // must not reach them.
        m_server->onJson("POST", "/api/register", 201, R"({"message": "ok"})");
        m_server->onJson("POST", "/api/login", 200, R"({"token": "tok"})");
        RegisterScreenState state;
        state.setAgreed(agreed);
        test::await(state.submitTask("Ada", phone, "a@b.ng", "pw"));
        QCOMPARE(state.error(), expected);
        // An input refused on the device sends nothing at all.
        QCOMPARE(m_server->requestCount() > 0, expected.isEmpty());
    }

    // Registration signs the user in with the same data, so one submit leads to two POSTs and the
    // user does not type the password again.
    void registerSendsTrimmedFieldsSignsInAndClearsStack()
    {
        Navigator::instance()->push("register");
        m_server->onJson("POST", "/api/register", 201, R"({"message": "Registered"})");
        m_server->onJson("POST", "/api/login", 200, R"({"token": "tok"})");
        RegisterScreenState state;
        state.setAgreed(true);
        test::await(state.submitTask(" Ada Obi ", " 08012345678 ", " ada@x.ng ", " pw "));
        QCOMPARE(state.error(), QString());
        const auto reqs = m_server->requests();
        QCOMPARE(reqs[0].body, QByteArray(R"({"name":"Ada Obi","email":"ada@x.ng","password":" pw ","phone":"08012345678"})"));
        // The sign-in uses the trimmed email and the untouched password, just as they were
        // registered. Trimming the password in one of the two requests would lock the new user
        // out.
        QCOMPARE(reqs[1].body, QByteArray(R"({"email":"ada@x.ng","password":" pw "})"));
        QCOMPARE(test::await(TokenStore::read()), std::optional<QString>("tok"));
        // The whole stack is replaced, so going back cannot lead to the registration or the gate.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
    }

    // The account exists by now but the sign-in was refused. The user sees the login's message and
    // stays on the registration screen.
    void registeredButSignInFailsStaysOnRegistration()
    {
        Navigator::instance()->push("register");
        m_server->onJson("POST", "/api/register", 201, "{}");
        m_server->onJson("POST", "/api/login", 429, R"({"message": "Too many attempts"})");
        RegisterScreenState state;
        state.setAgreed(true);
        test::await(state.submitTask("Ada", "08012345678", "a@b.ng", "pw"));
        QCOMPARE(state.error(), QString("Too many attempts"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate", "register"}));
    }

    void closingScreenMidRequestIsSafe()
    {
        m_server->onJson("POST", "/api/login", 200, R"({"token": "tok"})");
        // Held by a plain pointer so that the test can decide the moment at which the screen goes
        // away.
        auto *state = new LoginScreenState;
        auto task = state->loginTask("a@b.ng", "pw");
        // The task has started and is not awaited yet. From here on it must not touch the screen's
        // members, which is why it has to notice that its owner is gone before it reports or
        // navigates.
        delete state;
        test::await(std::move(task));
        // The sign-in itself completes; the closed screen navigates nowhere.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate"}));
    }

    void legalLinks_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("path");
        QTest::newRow("terms") << "terms" << true << "/tandc";
        QTest::newRow("privacy") << "privacy" << true << "/privacy_policy";
        // The handler returns false, as when the system has nothing to open the link with. The
        // link asked for is the same as in the first row.
        QTest::newRow("refused") << "terms" << false << "/tandc";
    }
    void legalLinks()
    {
        QFETCH(QString, page);
        QFETCH(bool, opens);
        QFETCH(QString, path);
        QUrl asked;
        // Takes the place of the system's browser: it records the address and answers as the row
        // says.
        UrlOpener::setHandler([&](const QUrl &url) {
            asked = url;
            return opens;
        });
        RegisterScreenState state;
        QSignalSpy notice(Notices::instance(), &Notices::posted);
        QCOMPARE(state.openLegal(page), opens);
        // The legal pages are on the same origin as the service, so the address follows the
        // scripted server.
        QCOMPARE(asked, QUrl(m_server->origin() + path));
        QCOMPARE(notice.count(), opens ? 0 : 1);
        // The list of notices is empty when the link opened, and first() must not be called on an
        // empty list.
        if (!opens)
            QCOMPARE(notice.first().first().toString(), QString("Could not open the link"));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    // Declared after the environment and therefore destroyed before it, as in cleanup.
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstAuthFlow)
#include "tst_auth_flow.moc"
