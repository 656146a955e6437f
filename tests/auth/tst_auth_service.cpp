/*
 * Drives the register, sign-in and settings screen states against a live service process, with no
 * window, and compares what they leave in the session, token store, navigator and local history
 * with what the service reports. One process serves the whole run, while the environment, the
 * session and the route stack are renewed before each test. Each task is awaited to its end, so
 * results are read straight after it.
 */
#include "support/await.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/auth/login_screen_state.h"
#include "features/auth/register_screen_state.h"
#include "features/settings/settings_screen_state.h"
#include "integration/service/service_process.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;

// The whole road against the real stand-in service: register into the shell,
// log out to the sign-in screen, sign in again and find the local history
// equal to the service's records.
class TstAuthService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here skips all the tests. The origin below needs the host and port of the
        // started process, so the start comes first.
        QVERIFY2(m_service.start({"--demo"}), m_service.error.constData());
        ApiService::setOrigin(QStringLiteral("http://%1:%2").arg(QString::fromStdString(m_service.host)).arg(m_service.port));
    }
    void init()
    {
        // cleanup() has already emptied m_env, so the old environment is gone before this one is
        // built.
        m_env = std::make_unique<test::TestEnv>();
        AppSession::reset();
        Navigator::instance()->pushAndRemoveAll("gate");
    }
    void cleanup() { m_env.reset(); }

    void registerLogoutSignIn()
    {
        Navigator::instance()->push("register");
        RegisterScreenState reg;
        reg.setAgreed(true);
        // The spaces around the address are deliberate: the profile read back below must hold it
        // without them.
        test::await(reg.submitTask("Ngozi Eze", "08031234567", " ngozi@example.ng ", "exam-grind-2026"));
        QCOMPARE(reg.error(), QString());
        // Both "gate" and "register" are gone from the stack, so going back cannot reopen the
        // form.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
        QVERIFY(AppSession::userId().has_value());
        QCOMPARE(zorvane::json::readText(*AppSession::me(), "email"), std::string("ngozi@example.ng"));

        SettingsScreenState settings;
        test::await(settings.refreshTask());
        QCOMPARE(settings.account(), LoadStatus::Ready);
        test::await(settings.logoutTask());
        QCOMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        QCOMPARE(test::await(TokenStore::read()), std::nullopt);

        // The same address cannot be registered twice; the service says why.
        RegisterScreenState again;
        again.setAgreed(true);
        test::await(again.submitTask("Ngozi Eze", "08031234567", "ngozi@example.ng", "exam-grind-2026"));
        QCOMPARE(again.error(), QStringLiteral("The email has already been taken."));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"login"}));

        LoginScreenState login;
        // The failed attempt comes first on the same object: it must store no token, and its error
        // must be cleared by the good attempt after it.
        test::await(login.loginTask("ngozi@example.ng", "wrong-password"));
        QCOMPARE(login.error(), QStringLiteral("Invalid email or password."));
        QCOMPARE(test::await(TokenStore::read()), std::nullopt);
        test::await(login.loginTask("ngozi@example.ng", "exam-grind-2026"));
        QCOMPARE(login.error(), QString());
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
    }

    void signInMergesServiceRecordsIntoHistory()
    {
        // An entry only the device holds, under the demo user's key: the sync keeps it.
        const std::string token = m_service.signIn("demo@zorvane.test", "demo-pass-2026");
        QVERIFY(!token.empty());
        const Reply me = m_service.get("/api/me", token);
        // The fallback of -1 makes an unreadable id fail the next check.
        const qint64 id = zorvane::json::readInt(me.body["id"], -1);
        QVERIFY(id > 0);
        const Json deviceOnly{{"attempt_id", "device-only"}, {"percent", 1.0}};
        AttemptHistoryStore::add(deviceOnly, id);

        const Reply rows = m_service.get("/api/student/attempts?limit=200", token);
        QCOMPARE(rows.status, 200);
        // With no rows the loop below would compare nothing and still pass.
        QVERIFY(rows.body["data"].size() > 0);

        LoginScreenState login;
        test::await(login.loginTask("demo@zorvane.test", "demo-pass-2026"));
        QCOMPARE(login.error(), QString());
        QCOMPARE(AppSession::userId(), std::optional<qint64>(id));

        const std::vector<Json> local = AttemptHistoryStore::readAll(id);
        const Json &data = rows.body["data"];
        QCOMPARE(local.size(), data.size() + 1);
        // Newest first by time of record: the service's rows (sent oldest
        // first) in reverse, then the undated device entry.
        for (size_t i = 0; i < data.size(); ++i) {
            // With three rows, i = 0 reads data[2] and i = 2 reads data[0]; local[3] is then the
            // device entry.
            const Json &row = data[data.size() - 1 - i];
            QCOMPARE(local[i], AttemptHistoryStore::entryFromRow(row));
        }
        QCOMPARE(local.back(), deviceOnly);
    }

private:
    ServiceProcess m_service;
    std::unique_ptr<test::TestEnv> m_env;
};

// No GUI application is created, so nothing tested here may need a window.
QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
