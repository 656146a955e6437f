// A service that refuses the stored token, whichever authorised request it
// refuses, ends the session one way: token gone, sign-in screen with the
// notice, history and outbox kept. Against a scripted service.
#include "support/app_window.h"
#include "support/qml_warnings.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/auth/session_end.h"
#include "features/settings/settings_screen_state.h"
#include "support/qml_find.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <functional>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;
using zorvane::test::ScriptedServer;

namespace {

const QString kToken = QStringLiteral("stored-token-of-ada");
// Must equal the id in the profile that signedInWithLocalData() scripts, since history and outbox
// entries are filed under it.
constexpr qint64 kUserId = 42;

// One kind of authorised request. The method and path tell the server what to refuse, and the
// path, written without a query, is later looked up among the recorded requests. The call is kept
// as a function, not as a task, so that nothing is sent until a test runs it.
struct AuthorisedCall
{
    const char *name;
    QByteArray method;
    QByteArray path;
    std::function<QCoro::Task<void>()> run;
};

// Turns a task of any result type into one that gives nothing, so that calls with different
// results fit one table. The task is taken by value because the coroutine frame must own it until
// it finishes; a reference to the temporary passed in would dangle after the first suspension.
template<typename T>
QCoro::Task<void> ignoring(QCoro::Task<T> task)
{
    try {
        // The result is dropped, and an exception derived from std::exception ends here instead of
        // in the waiting test.
        co_await std::move(task);
    } catch (const std::exception &) {
        // Whether the call fails or falls back is the call's own business here.
    }
}

// The table is built at the first call and then stays unchanged, so the indexes handed out as test
// data remain valid. To cover another authorised request, add a row here; the data function picks
// it up.
const std::vector<AuthorisedCall> &authorisedCalls()
{
    // The numbers in a path must match the arguments of its call, as in "/api/paper/7" and
    // fetchPaper(7). If they differ, the refusal is scripted for a path that is never asked for,
    // and the session does not end.
    static const std::vector<AuthorisedCall> calls{
        {"profile", "GET", "/api/me", [] { return ignoring(AppSession::refreshMe()); }},
        {"dashboard summary", "GET", "/api/student/analytics/summary", [] { return ignoring(ApiService::analyticsSummary()); }},
        {"student attempts", "GET", "/api/student/attempts", [] { return ignoring(ApiService::studentAttempts()); }},
        {"mastery", "GET", "/api/student/analytics/mastery",
         [] { return ignoring(AnalyticService::fetchSubjectMastery("Physics", "UTME")); }},
        {"paper", "GET", "/api/paper/7", [] { return ignoring(ApiService::fetchPaper(7)); }},
        {"paper assets", "GET", "/api/paper/7/paper_assets", [] { return ignoring(ApiService::fetchPaperAssets(7)); }},
        {"exam body", "GET", "/api/papers/7/exam-body", [] { return ignoring(ApiService::getExamBody(7)); }},
        {"start attempt", "POST", "/api/papers/7/start", [] { return ignoring(ApiService::startAttempt(7)); }},
        {"submit attempt", "POST", "/api/attempts/9/submit", [] {
             AnswerMap answers;
             answers.set(1, "A");
             return ignoring(ApiService::submitAttempt(answers, 9, 60));
         }},
        {"review", "GET", "/api/attempts/9/review", [] { return ignoring(ApiService::reviewAttempt(9)); }},
        {"explanation", "GET", "/api/papers/7/questions/1/explain", [] { return ignoring(ApiService::fetchAiExplanation(7, 1)); }},
        {"theory attempts", "GET", "/api/theory/attempts", [] { return ignoring(ApiService::getTheoryAttempts(7)); }},
        {"model answers", "GET", "/api/theory/model-answers", [] { return ignoring(ApiService::getTheoryModelAnswers(7)); }},
    };
    return calls;
}

// A complete, dated entry. The tests check only that it is still counted after the session has
// ended, not its values.
Json historyEntry()
{
    return Json{{"attempt_id", "5001"}, {"percent", 60.0}, {"subject", "Physics"}, {"exam_body", "UTME"},
                {"year", "2020"}, {"ts", "2026-03-01T10:00:00.000"}, {"topic_scores", Json::object()}};
}

} // namespace

// Most tests begin with signedInWithLocalData(), then script a refusal on top of it and look at
// what is left of the session. Navigation is checked through the route stack alone, except in the
// last two tests, which open the real window.
class TstSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
        // Done once for the run. The tests need it in place before any request is refused, because
        // it is what they expect to bring up the sign-in screen.
        installSessionEnd();
    }
    void init()
    {
        test::failOnQmlWarnings();
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The session is static and would otherwise keep the profile of the test before.
        AppSession::reset();
        ServiceLink::resetForTest();
        ThemeController::instance()->setMode(ThemeController::Light);
    }
    void cleanup()
    {
        // The window's objects must go before the server and environment they talk to.
        m_engine.reset();
        m_server.reset();
        m_env.reset();
    }

    // Each row holds the index of a call, because a plain int can be a test data column without
    // registering a type. The row "paper", for example, holds 4.
    void refusedCallEndsSession_data()
    {
        QTest::addColumn<int>("call");
        for (size_t i = 0; i < authorisedCalls().size(); ++i)
            QTest::newRow(authorisedCalls()[i].name) << int(i);
    }
    // The student is in the shell with history and a waiting submission; the
    // service refuses one authorised request and answers nothing else badly.
    void refusedCallEndsSession()
    {
        QFETCH(int, call);
        const AuthorisedCall &c = authorisedCalls()[size_t(call)];
        signedInWithLocalData();
        // Has to come after the set-up, which scripts a good reply for "/api/me"; in the other
        // order the "profile" row would never be refused.
        m_server->onJson(c.method, c.path, 401, R"({"message": "Unauthenticated."})");

        // Returns whether the call failed or fell back, so the checks below run in both cases.
        await(c.run());

        // Polled, since the navigation may come after the call itself has finished.
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        // The check above has just shown that there is exactly one entry, so front() is valid.
        const QVariantMap args = Navigator::instance()->entries().front().args;
        QCOMPARE(args.value("notice").toString(), QString("Your session has ended. Please sign in again."));
        QCOMPARE(await(TokenStore::read()), std::optional<QString>());
        // Both copies of the profile must go: the one in use and the one remembered for when the
        // service cannot be reached.
        QVERIFY(!AppSession::me());
        QVERIFY(!AppSession::lastKnownProfile());
        // What the student did on this device waits for their next sign-in.
        QCOMPARE(AttemptHistoryStore::readAll(kUserId).size(), size_t(1));
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        // The request really carried the token it was refused for.
        bool sent = false;
        // The set-up cleared the recorded requests, so one found here was made by the call under
        // test. One match on path and token is enough.
        for (const ScriptedServer::Request &r : m_server->requests())
            sent |= r.path == c.path && r.header("authorization") == "Bearer " + kToken.toUtf8();
        QVERIFY(sent);
    }

    // Other refusals leave the student signed in.
    void otherFailuresKeepSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("500") << 500;
    }
    void otherFailuresKeepSession()
    {
        QFETCH(int, status);
        signedInWithLocalData();
        m_server->onJson("GET", "/api/student/analytics/summary", status, R"({"message": "No."})");
        await(ignoring(ApiService::analyticsSummary()));
        // The route is "shell" already, so polling would pass at once. The fixed wait gives a
        // wrong navigation time to show itself.
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
        QCOMPARE(await(TokenStore::read()), std::optional<QString>(kToken));
    }

    // A refusal that arrives after the student signed in again is about the
    // old token and must not end the new session.
    void olderTokenRefusalChangesNothing()
    {
        signedInWithLocalData();
        QSignalSpy ended(AppSession::instance(), &AppSession::sessionEnded);
        // Returns false when the refused token is not the one now stored. Nothing may then change:
        // no signal, and token, user and route as before.
        QVERIFY(!await(AppSession::endRefusedSession("a-token-from-before")));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(await(TokenStore::read()), std::optional<QString>(kToken));
        QCOMPARE(AppSession::userId(), std::optional<qint64>(kUserId));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell"}));
    }

    // Four tabs refused together: one sign-in screen, not four.
    void simultaneousRefusalsNavigateOnce()
    {
        signedInWithLocalData();
        for (const char *path : {"/api/me", "/api/student/analytics/summary", "/api/student/attempts"})
            m_server->onJson("GET", path, 401, R"({"message": "Unauthenticated."})");
        // Counts the navigations themselves; the route list would look the same after one reset or
        // three.
        QSignalSpy resets(Navigator::instance(), &Navigator::resetTo);
        // All three tasks are created before the first is awaited. A QCoro task starts running
        // when it is called, so the requests are under way together; awaiting each in turn would
        // let the first refusal end the session before the others were sent.
        auto a = ignoring(ApiService::analyticsSummary());
        auto b = ignoring(ApiService::studentAttempts());
        auto c = ignoring(AppSession::refreshMe());
        await(std::move(a));
        await(std::move(b));
        await(std::move(c));
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        // The route is right after the first reset, so a second one could still be on its way; the
        // wait lets it be counted.
        QTest::qWait(100);
        QCOMPARE(resets.count(), 1);
    }

    // A status of 0 stands for a service that cannot be reached. When the service does answer, its
    // own message must appear after the fixed words; without an answer the text speaks of the
    // connection.
    void settingsNamesTheCause_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("service error") << 500 << "The service could not load your account: Server on fire";
        QTest::newRow("unreachable") << 0 << "Something went wrong - check internet connection";
    }
    void settingsNamesTheCause()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        // Only the token is stored. No profile is loaded beforehand, so there is none to show in
        // place of the failure.
        await(TokenStore::save(kToken));
        // For status 0 the origin is moved to a local port where no service is expected to listen,
        // so the connection itself fails.
        if (status)
            m_server->onJson("GET", "/api/me", status, R"({"message": "Server on fire"})");
        else
            ApiService::setOrigin("http://127.0.0.1:1");
        SettingsScreenState settings;
        // refresh() gives no task to await, so the outcome is polled.
        settings.refresh();
        QTRY_COMPARE(settings.account(), LoadStatus::Failed);
        QCOMPARE(settings.accountError(), text);
    }

    // The real window: the shell opens on a token the service no longer
    // takes, and the student sees the sign-in screen with the notice.
    void shellLandsOnSignInWithNotice()
    {
        signedInWithLocalData();
        Navigator::instance()->pushAndRemoveAll("login");  // the window starts its own stack
        // Replaces the good profile reply from the set-up. All three paths are refused because any
        // of them may be asked for first as the shell opens.
        for (const char *path : {"/api/me", "/api/student/analytics/summary", "/api/student/attempts"})
            m_server->onJson("GET", path, 401, R"({"message": "Unauthenticated."})");
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"serviceOrigin", m_server->origin()}});
        QVERIFY(m_window);
        // The refusal may come back before the shell is ever seen by a poll, so the notice is
        // accepted as well.
        QTRY_VERIFY(find("appShell") || find("loginNotice"));
        QTRY_VERIFY(find("loginNotice") && find("loginNotice")->isVisible());
        // The shell has to be gone, not just covered: its items must no longer be found in the
        // window.
        QTRY_VERIFY(!find("appShell"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        QVERIFY(findText(find("loginNotice"), "Your session has ended. Please sign in again."));
        test::shoot(m_window, "session-ended", true, 500);
    }

    // Settings offers Logout even while the account cannot be loaded, and it works.
    void logoutWhileAccountFails()
    {
        // The token opens the shell even though no profile has ever been loaded.
        await(TokenStore::save(kToken));
        m_server->onJson("GET", "/api/me", 500, R"({"message": "Server on fire"})");
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"serviceOrigin", m_server->origin()}});
        QVERIFY(m_window);
        QTRY_VERIFY(find("appShell"));
        click(find("settingsTabButton"));
        QTRY_VERIFY(find("accountErrorText") && find("accountErrorText")->isVisible());
        QQuickItem *logout = find("logoutTile");
        QVERIFY(logout && logout->isVisible());
        click(logout);
        QObject *sheet = m_window->findChild<QObject *>("logoutSheet");
        if (!sheet)
            sheet = m_window->contentItem()->findChild<QObject *>("logoutSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *confirm = nullptr;
        // The button is looked for inside the sheet's own content first, then from the parent of
        // the window's content item, since an open popup is shown outside that item. The
        // assignment within the condition is repeated at each poll until one search succeeds.
        QTRY_VERIFY((confirm = findItem(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), "confirmLogout"))
                    || (confirm = findByName(m_window->contentItem()->parentItem(), "confirmLogout")));
        click(confirm);
        QTRY_VERIFY(find("loginScreen"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        QCOMPARE(await(TokenStore::read()), std::optional<QString>());
    }

private:
    // Brings about the state that the refusal tests start from: token stored, profile loaded, one
    // history entry, one waiting submission and the shell as the only route. Its own checks leave
    // only this helper when they fail.
    void signedInWithLocalData()
    {
        // Stored before the profile is fetched, because that request is sent with this token.
        await(TokenStore::save(kToken));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada Obi", "email": "ada@example.ng"})");
        await(AppSession::refreshMe());
        QCOMPARE(AppSession::userId(), std::optional<qint64>(kUserId));
        QVERIFY(AppSession::lastKnownProfile());
        AttemptHistoryStore::add(historyEntry(), kUserId);
        AnswerMap answers;
        answers.set(1, "B");
        SubmissionOutbox::Submission waiting;
        waiting.paperId = 7;
        waiting.attemptId = 9;
        waiting.answers = answers;
        waiting.timeSpentSeconds = 120;
        waiting.userId = kUserId;
        // The submission is tied to its user by id and to the sign-in by a digest, so the entry
        // does not carry the token itself.
        waiting.tokenDigest = SubmissionOutbox::tokenDigest(kToken);
        SubmissionOutbox::add(waiting);
        Navigator::instance()->pushAndRemoveAll("shell");
        // Drops the profile request made above, so that later checks see only the requests of the
        // test itself.
        m_server->clearRequests();
    }
    // Gives null while no window is open, so it can be used in a condition at any time.
    QQuickItem *find(const QString &name) { return m_window ? findItem(m_window->contentItem(), name) : nullptr; }
    static QQuickItem *findByName(QQuickItem *item, const QString &name) { return findItem(item, name); }
    // Searches the item and then its children, depth first, for exactly this text. The notice is a
    // container whose words sit in an item below it, so its own "text" would not be enough. A null
    // item counts as not found.
    static bool findText(QQuickItem *item, const QString &text)
    {
        if (!item)
            return false;
        if (item->property("text").toString() == text)
            return true;
        for (QQuickItem *child : item->childItems())
            if (findText(child, text))
                return true;
        return false;
    }
    void click(QQuickItem *item)
    {
        // A null item fails the test but returns only from this helper.
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Stays null in the tests that open no window.
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstSessionEnd)
#include "tst_session_end.moc"
