#pragma once

#include <QString>

class QQmlEngine;

namespace zorvane {

// Start-up pieces shared by the app and the interface tests.
namespace app {

// The folder holding the app's font files: ZORVANE_FONT_DIR, else the installed
// share folder, else a fonts folder beside the binary, else the build tree's.
QString fontDirectory();
// Starts registering the app's fonts on a worker thread (the font database is
// safe to use from any thread), so the work overlaps the start-up that needs no
// text. loadFonts() waits for it.
void startLoadingFonts();
// Registers the app's fonts and makes Inter the default; false when one of them
// could not be registered (named on stderr). Later calls repeat the first answer.
bool loadFonts();
// The emoji font is large; it is registered once the first frame is up.
bool loadDeferredFonts();
// Draws with Qt's own software renderer on a machine whose windows can reach no
// GPU, where OpenGL would be emulated on the processor. Call before the first
// window; the toolkit's QT_QUICK_BACKEND and QSG_RHI_BACKEND still choose first.
// Returns whether the software renderer was chosen.
bool chooseRenderer();
// Material style, import path of the app's QML module.
void prepareEngine(QQmlEngine &engine);
QString rootQmlUrl();
// While the service does not answer, ask it again now and then; when it
// answers again, send the submissions waiting on the device.
void watchServiceLink(int probeIntervalMs = 5000);

} // namespace app
} // namespace zorvane
