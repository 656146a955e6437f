#pragma once

#include <QString>

class QQmlEngine;

namespace zorvane {

// Start-up pieces shared by the app and the interface tests.
namespace app {

// Registers the fonts compiled into the binary and makes Inter the default.
void loadFonts();
// The emoji font is large; it is registered once the first frame is up.
void loadDeferredFonts();
// Material style, import path of the app's QML module.
void prepareEngine(QQmlEngine &engine);
QString rootQmlUrl();
// While the service does not answer, ask it again now and then; when it
// answers again, send the submissions waiting on the device.
void watchServiceLink(int probeIntervalMs = 5000);

} // namespace app
} // namespace zorvane
