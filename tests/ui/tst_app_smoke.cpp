/*
 * Starts the app's real window under several start-up conditions and checks which screen appears.
 * Each test gets a fresh data directory from init, sets what start-up will read, calls load, then
 * looks items up by object name. The navigator and theme controller are singletons that outlast a
 * test, while the engine and the data directory are replaced each time.
 */
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/token_store.h"
#include "core/theme/theme_controller.h"
#include "core/theme/zorvane_theme.h"
#include "support/qml_find.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A statically linked QML module is found by the engine only when its plugin is imported like
// this.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;

// Loads the real root of the interface offscreen and follows the start-up road.
class TstAppSmoke : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    void init()
    {
        // Any QML warning (a missing property, a failed binding) fails the test.
        test::failOnQmlWarnings();
        m_env = std::make_unique<test::TestEnv>();
    }
    void cleanup()
    {
        // The engine goes first, so no QML is left running when the preference store closes.
        m_engine.reset();
        m_env.reset();
    }

    void firstRunShowsIntroductionThenGate()
    {
        QQuickWindow *window = load({{"showOnboarding", true}});
        QVERIFY(window);
        QCOMPARE(window->title(), QString("Zorvane CBT"));
        // The route list is checked at once, while the screen itself is waited for, as it may
        // appear later.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"onboarding"}));
        QTRY_VERIFY(find(window, "onboardingScreen"));
        Navigator::instance()->pushAndRemoveAll("gate");
        QTRY_VERIFY(find(window, "loginScreen"));
    }

    // Both rows start at the "gate" route; the stored token alone decides between shell and login.
    void storedTokenOpensShell_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("screen");
        QTest::newRow("token") << "abc" << "appShell";
        QTest::newRow("no token") << "" << "loginScreen";
    }
    void storedTokenOpensShell()
    {
        QFETCH(QString, token);
        QFETCH(QString, screen);
        // Awaited before load, so the token is already stored when start-up looks for it.
        if (!token.isEmpty())
            test::await(TokenStore::save(token));
        QQuickWindow *window = load({{"showOnboarding", false}});
        QVERIFY(window);
        QCOMPARE(Navigator::instance()->routes(), QStringList({"gate"}));
        QTRY_VERIFY(find(window, screen));
    }

    void startupErrorIsShown()
    {
        QQuickWindow *window = load({{"showOnboarding", false}, {"startupError", "The service origin must use https."}});
        QVERIFY(window);
        // Looked up once without waiting, so the error text must be in the visual tree as soon as
        // load returns.
        QObject *text = find(window, "startupErrorText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QString("The service origin must use https."));
        QVERIFY(text->property("visible").toBool());
    }

    void darkModeRepaintsWindow()
    {
        // Set explicitly, so the first colour check does not depend on the mode the controller
        // held before.
        ThemeController::instance()->setMode(ThemeController::Light);
        QQuickWindow *window = load({{"showOnboarding", false}});
        QVERIFY(window);
        QTRY_COMPARE(window->color(), QColor(0xFFF8F9FEu));
        ThemeController::instance()->setMode(ThemeController::Dark);
        // Compared with the theme's own value, whereas the light check above pins a literal
        // colour.
        QTRY_COMPARE(window->color(), ZorvaneTheme::darkTheme().pageBackground);
        ThemeController::instance()->setMode(ThemeController::Light);
    }

private:
    QQuickWindow *load(const QVariantMap &props)
    {
        return test::openAppWindow(m_engine, props);
    }
    // Screens pushed on the StackView are not QObject children of the window, so
    // walk the visual tree.
    static QObject *find(QQuickWindow *window, const QString &name)
    {
        // Gives the first match in depth-first order, shown or not, so a test that cares about
        // visibility must check it.
        return findItem(window->contentItem(), name);
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstAppSmoke)
#include "tst_app_smoke.moc"
