#pragma once

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace zorvane::test {

// The app's root window built the way main() builds it, in a new engine that
// replaces whatever ENGINE held. Null when the root did not load.
QQuickWindow *openAppWindow(std::unique_ptr<QQmlApplicationEngine> &engine,
                            const QVariantMap &properties = {{QStringLiteral("showOnboarding"), false}});

// Closes the window ENGINE holds and puts back what a test may have changed
// in it: the light theme and, with toGate, the sign-in gate as the route, so
// the next window does not start on the last test's screen.
void closeAppWindow(std::unique_ptr<QQmlApplicationEngine> &engine, bool toGate = false);

// With ZORVANE_SHOT_DIR set, saves the window there as NAME-light.png and,
// unless the picture is of something a theme change would close, as
// NAME-dark.png too; SETTLE_MS lets animations and images finish first. Does
// nothing otherwise, so interface tests can take pictures on every run.
void shoot(QQuickWindow *window, const QString &name, bool bothThemes = true, int settleMs = 600);

} // namespace zorvane::test
