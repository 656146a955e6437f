/*
 * Opens the app's QML window on a scripted server, sends it keys and clicks, and checks both what
 * the items show and what the navigator, preferences and token store hold. Replies and a stored
 * token that decide the first screen are set up before load(), which opens the window and leaves
 * it in m_window for the helpers. Most effects arrive through the event loop, so they are polled
 * with the QTRY macros, while a short fixed wait is used to show that something did not happen.
 */
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "support/scripted_server.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Pulls the statically linked QML module into the program; without a reference to it the linker
// may drop the plugin and its types would not be found.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;
using zorvane::test::ScriptedServer;

// The real screens, loaded offscreen and driven from the keyboard: Tab moves
// in reading order and every button works with Space or Enter. With
// ZORVANE_SHOT_DIR set, each state is also saved as a picture, light and dark.
class TstAuthUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style has to be chosen before the first Quick Controls type is loaded; later calls
        // have no effect.
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    void init()
    {
        test::failOnQmlWarnings();
        // Fills both m_env and m_server. If it fails, the test function is not run, so load() can
        // use m_server without a check.
        QVERIFY(test::startScriptedService(m_env, m_server));
        AppSession::reset();
        // The controller is one object for the whole process, so a dark theme left by a test that
        // stopped halfway would otherwise carry over.
        ThemeController::instance()->setMode(ThemeController::Light);
    }
    void cleanup()
    {
        // The engine goes first, so the QML objects are destroyed while the server and the
        // environment they may still use exist.
        m_engine.reset();
        m_server.reset();
        m_env.reset();
    }

    void onboardingButtonSwipeAndSkip()
    {
        QQuickWindow *w = load(true);
        QVERIFY(w);
        QTRY_VERIFY(find("mainButton"));
        QQuickItem *button = find("mainButton");
        QCOMPARE(button->property("text").toString(), QString("NEXT"));
        QCOMPARE(button->width(), 180.0);
        shoot("onboarding-1");
        // The button gets focus by itself, with no click or Tab, so Space works as soon as the
        // page is shown.
        QTRY_VERIFY(button->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_COMPARE(find("pager")->property("currentIndex").toInt(), 1);
        shoot("onboarding-2");
        // A swipe to the last page changes the button as the button itself would.
        find("pager")->setProperty("currentIndex", 2);
        QTRY_COMPARE(button->property("text").toString(), QString("GET STARTED"));
        shoot("onboarding-3");
        // Reaching the last page does not count as finishing: nothing has been written yet, which
        // nullopt tells apart from a stored false.
        QCOMPARE(Preferences::getBool("onboarding_done_v1"), std::nullopt);
        click(find("skipButton"));
        QTRY_VERIFY(find("loginScreen"));
        // The sign-in screen replaces the onboarding inside the "gate" route; no route is pushed
        // for it.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate"}));
        QCOMPARE(Preferences::getBool("onboarding_done_v1"), std::optional<bool>(true));
        // With one route left pop() refuses, so going back cannot return to the onboarding.
        QVERIFY(!Navigator::instance()->pop());
    }

    // Leaves by the main button instead of Skip and must end in the same place, with the same
    // preference written.
    void lastPageButtonFinishes()
    {
        QQuickWindow *w = load(true);
        QTRY_VERIFY(find("pager"));
        find("pager")->setProperty("currentIndex", 2);
        QTRY_COMPARE(find("mainButton")->property("text").toString(), QString("GET STARTED"));
        click(find("mainButton"));
        QTRY_VERIFY(find("loginScreen"));
        QCOMPARE(Preferences::getBool("onboarding_done_v1"), std::optional<bool>(true));
        Q_UNUSED(w);
    }

    void loginByKeyboardShowsError()
    {
        // Scripted before the window opens, so the refusal is in place whenever the request comes.
        m_server->onJson("POST", "/api/login", 401, R"({"message": "These credentials do not match our records."})");
        QQuickWindow *w = load(false);
        QTRY_VERIFY(find("loginScreen"));
        QQuickItem *email = input("emailField");
        // Focus goes to the inner input, not to the field item around it, because the input is
        // what takes the keys.
        email->forceActiveFocus();
        type("ada@example.ng");
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(input("passwordField")->hasActiveFocus());
        type("secret");
        // Six letters typed, six bullets shown.
        QCOMPARE(input("passwordField")->property("displayText").toString(), QString("••••••"));
        // Enter in a field submits nothing.
        QTest::keyClick(w, Qt::Key_Return);
        // Gives a request wrongly sent by Enter time to reach the server. The count of 0 also
        // shows that opening the sign-in screen without a token asks the service for nothing.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(find("loginButton")->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_COMPARE(find("loginError")->property("text").toString(), QString("These credentials do not match our records."));
        QVERIFY(find("loginError")->isVisible());
        // After a refusal the button must work again, or the student could not make a second
        // attempt.
        QVERIFY(find("loginButton")->isEnabled());
        shoot("login-error");
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(find("createAccountButton")->hasActiveFocus());
        // Return is used here where the sign-in button took Space, so both keys are covered.
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(find("registerScreen"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate", "register"}));
    }

    void registerTabOrderAndTerms()
    {
        QQuickWindow *w = load(false);
        QTRY_VERIFY(find("loginScreen"));
        Navigator::instance()->push("register");
        // Waits until the screen has come to rest, since focus set during the transition could be
        // lost.
        QQuickItem *screen = test::waitForScreen(w, QStringLiteral("registerScreen"));
        QVERIFY(screen);
        // Looks only inside the register screen: the sign-in screen below it on the stack also has
        // an "emailField" and a "passwordField", which a search of the whole window could return.
        // Names ending in "Field" give the inner input that takes the focus; the others give the
        // item itself.
        auto inScreen = [&](const QString &name) {
            QQuickItem *item = findItem(screen, name);
            return name.endsWith("Field") ? qvariant_cast<QQuickItem *>(item->property("input")) : item;
        };
        inScreen("nameField")->forceActiveFocus();
        const QStringList order{"phoneField", "emailField", "passwordField", "termsBox", "termsLink",
                                "privacyLink", "registerButton", "haveAccountButton"};
        // Focus starts on the name field, so the first Tab must reach the phone field. On a
        // failure the message gives the object name and class of the item that has the focus
        // instead.
        for (const QString &name : order) {
            QTest::keyClick(w, Qt::Key_Tab);
            QQuickItem *expected = inScreen(name);
            QVERIFY2(expected && expected->hasActiveFocus(),
                     qPrintable(name + " expected, focus on " + (w->activeFocusItem() ? w->activeFocusItem()->objectName() + "/" + w->activeFocusItem()->metaObject()->className() : QString("nothing"))));
        }
        // Back to the button and submit with the box unticked: the terms message first.
        QTest::keyClick(w, Qt::Key_Backtab);
        // Nothing has been typed in any field, so this also shows that the terms are checked
        // before the empty fields are reported.
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_COMPARE(find("registerError")->property("text").toString(),
                     QString("Please agree to the Terms and Conditions to continue."));
        shoot("register-error");
        find("termsBox")->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_Space);
        QVERIFY(find("termsBox")->property("checked").toBool());
        shoot("register-agreed");
        click(find("backButton"));
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList({"gate"}));
    }

    void shellKeepsTabsAndSettingsFlows()
    {
        // The token must be stored before the window opens, because it is what makes the app start
        // in the shell instead of on the sign-in screen.
        test::await(TokenStore::save("tok"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 7, "name": "Ada"})");
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics","Mathematics"])");
        QQuickWindow *w = load(false);
        QTRY_VERIFY(find("appShell"));
        // Home comes with the shell; the tabs behind it follow its first frame
        // unasked, and Settings loads while Home is shown.
        QVERIFY(find("homeTab"));
        for (const char *tab : {"practiceTab", "analyticsTab", "settingsTab"})
            QTRY_VERIFY2(find(tab), tab);
        // The Practice tab loads its catalogue too; the profile is asked for once.
        auto profileRequests = [this] {
            // Counts by path alone, over all requests since the server started.
            int n = 0;
            for (const auto &r : m_server->requests())
                n += r.path == "/api/me";
            return n;
        };
        // This passes as soon as the count reaches 1, so it cannot notice a later second request;
        // the same check after the tab switch does.
        QTRY_COMPARE(profileRequests(), 1);
        QVERIFY(find("subjectGrid"));
        QTRY_COMPARE(find("subjectGrid")->childItems().size(), 3); // two tiles and the repeater
        QVERIFY(find("homeTab")->isVisible());
        QVERIFY(!find("settingsTab")->isVisible());
        shoot("shell-home");

        // Three Tabs from the Home button pass Practice and Analytics and end on Settings.
        find("homeTabButton")->forceActiveFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(find("settingsTabButton")->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_VERIFY(find("settingsTab")->isVisible());
        QTRY_VERIFY(find("logoutTile")->isVisible());
        QVERIFY(!find("accountCard")->isVisible());
        // The count is taken after the tab is shown, and the wait lets a late request arrive
        // before it is compared.
        const int before = m_server->requestCount();
        QTest::qWait(200);
        QCOMPARE(m_server->requestCount(), before); // switching tabs loads nothing
        QCOMPARE(profileRequests(), 1);
        shoot("settings");

        click(find("themeTile"));
        // The sheet may not exist yet at the first polls, hence the test for null before its
        // property is read.
        QTRY_VERIFY(sheet("themeSheet") && sheet("themeSheet")->property("opened").toBool());
        shoot("settings-theme-sheet", false);
        click(find("mode_dark"));
        QCOMPARE(ThemeController::instance()->currentMode(), ThemeController::Dark);
        // The choice must reach the stored preference as well as the running controller, or it
        // would be lost at the next start.
        QCOMPARE(Preferences::getString("theme_mode"), std::optional<QString>("dark"));
        // Waits on "visible" and not on "opened": a popup stops being opened when its closing
        // transition starts, but stays visible until that ends, and till then it could take the
        // next click.
        QTRY_VERIFY(!sheet("themeSheet")->property("visible").toBool());
        QTest::qWait(300);
        // grab() takes the window as it is, in the dark theme just chosen by the click.
        grab("settings-dark");
        click(find("themeTile"));
        QTRY_VERIFY(sheet("themeSheet")->property("opened").toBool());
        grab("settings-theme-sheet-dark");
        click(find("mode_light"));
        QTRY_VERIFY(!sheet("themeSheet")->property("visible").toBool());

        click(find("logoutTile"));
        QTRY_VERIFY(sheet("logoutSheet")->property("opened").toBool());
        shoot("settings-logout-sheet", false);
        click(find("cancelLogout"));
        QTRY_VERIFY(!sheet("logoutSheet")->property("visible").toBool());
        // Cancelling must leave the student signed in, so the token is still there.
        QVERIFY(test::await(TokenStore::read()).has_value());
        click(find("logoutTile"));
        QTRY_VERIFY(sheet("logoutSheet")->property("opened").toBool());
        click(find("confirmLogout"));
        QTRY_VERIFY(find("loginScreen"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"login"}));
        QCOMPARE(test::await(TokenStore::read()), std::nullopt);
    }

    // A student whose account cannot be loaded can still retry, and still leave.
    void settingsFailureOffersRetryAndLogout()
    {
        test::await(TokenStore::save("tok"));
        // The body is not JSON, so the screen has to cope with an error reply that carries no
        // message.
        m_server->onJson("GET", "/api/me", 500, "<html>");
        QQuickWindow *w = load(false);
        // Pressed only once the shell, then the tab, have come to rest: a click
        // during a transition lands on what is leaving.
        click(test::waitForScreen(w, QStringLiteral("settingsTabButton")));
        QVERIFY(test::waitForScreen(w, QStringLiteral("retryButton")));
        QVERIFY(find("logoutTile")->isVisible());
        shoot("settings-failed");
        // Takes the place of the 500 for the same path, so the retry succeeds.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 7})");
        // Read before the click, so that the request made by the retry is certain to raise it.
        const int before = m_server->requestCount();
        click(test::waitForScreen(w, QStringLiteral("retryButton")));
        QTRY_VERIFY(m_server->requestCount() > before);
        // The card is there for the failure only; it goes once the profile has loaded.
        QTRY_VERIFY(!find("accountCard")->isVisible());
        QVERIFY(find("logoutTile")->isVisible());
    }

private:
    // Opens the window on this test's server and returns null if that fails. Must be called before
    // any other helper, since they use m_window unchecked.
    QQuickWindow *load(bool onboarding)
    {
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", onboarding},
                                                  {"serviceOrigin", m_server->origin()},
                                                  {"communityGroupUrl", "https://chat.example.test/invite/abc"}});
        if (!m_window)
            return nullptr;
        // Items get active focus only in an active window, and the keyboard tests depend on that.
        m_window->requestActivate();
        return m_window;
    }
    QQuickItem *find(const QString &name) { return findItem(m_window->contentItem(), name); }
    // Popups are not items; they hang off their page as QObject children.
    QObject *sheet(const QString &name)
    {
        // A popup may hang below the window object or below its content item, so both trees are
        // searched; null means it has not been created yet.
        if (QObject *o = m_window->findChild<QObject *>(name))
            return o;
        return m_window->contentItem()->findChild<QObject *>(name);
    }
    // The field items expose the control that takes the typing as their "input" property. Gives
    // null if the field is missing or the property holds no item.
    QQuickItem *input(const QString &field)
    {
        QQuickItem *f = find(field);
        return f ? qvariant_cast<QQuickItem *>(f->property("input")) : nullptr;
    }
    void type(const char *text)
    {
        // Keys go to the window and from there to the focused item, so the caller sets the focus
        // first. One char is sent per key, which limits the text to ASCII.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window, *c);
    }
    void click(QQuickItem *item)
    {
        // On null this records a failure and leaves click() only; the calling test runs on to its
        // next check.
        QVERIFY(item);
        // The window takes scene coordinates. An item of 180 by 48 at scene position (20, 100) is
        // clicked at (110, 124).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }
    void grab(const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZORVANE_SHOT_DIR");
        // Returns before the wait, so runs without pictures lose no time.
        if (dir.isEmpty())
            return;
        // Lets running transitions finish before the picture is taken; shoot() passes the same
        // 350.
        QTest::qWait(350);
        m_window->grabWindow().save(dir + "/" + name + ".png");
    }
    void shoot(const QString &name, bool bothThemes = true) { test::shoot(m_window, name, bothThemes, 350); }

    // Members are destroyed in reverse order, so the engine goes before the server and the server
    // before the environment, as in cleanup().
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Never deleted here; load() sets it anew for each test.
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstAuthUi)
#include "tst_auth_ui.moc"
