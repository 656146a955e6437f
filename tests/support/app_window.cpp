/*
 * Opens, closes and photographs the app's window for interface tests. The caller owns the engine,
 * and the engine owns the window, so a window pointer is dead after the next open or close. Theme
 * and route live in singletons that outlast the engine, so closing resets them explicitly.
 */
#include "app_window.h"

#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_controller.h"
#include "features/auth/session_end.h"

#include <QTest>

namespace zorvane::test {

QQuickWindow *openAppWindow(std::unique_ptr<QQmlApplicationEngine> &engine, const QVariantMap &properties)
{
    // The old engine goes first; assigning over it would build the new window while the old one
    // still existed.
    engine.reset();
    // As main() does: a refused session leads back to sign-in from any screen.
    installSessionEnd();
    engine = std::make_unique<QQmlApplicationEngine>();
    app::prepareEngine(*engine);
    engine->setInitialProperties(properties);
    engine->load(QUrl(app::rootQmlUrl()));
    if (engine->rootObjects().isEmpty())
        return nullptr;
    // Also null when the root object is not a QQuickWindow.
    return qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
}

void closeAppWindow(std::unique_ptr<QQmlApplicationEngine> &engine, bool toGate)
{
    ThemeController::instance()->setMode(ThemeController::Light);
    if (toGate) {
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("gate"));
        // Runs the event loop while the window still exists to follow the route change.
        QTest::qWait(100);
    }
    engine.reset();
    QTest::qWait(50);
}

void shoot(QQuickWindow *window, const QString &name, bool bothThemes, int settleMs)
{
    const QString dir = qEnvironmentVariable("ZORVANE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(settleMs);
    window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral("-light.png"));
    if (!bothThemes)
        return;
    ThemeController::instance()->setMode(ThemeController::Dark);
    QTest::qWait(settleMs);
    window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral("-dark.png"));
    ThemeController::instance()->setMode(ThemeController::Light);
    QTest::qWait(300);
}

} // namespace zorvane::test
