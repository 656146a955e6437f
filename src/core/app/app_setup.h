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
// What the choice of renderer looks at.
struct RendererFacts
{
    QString platform;                 // the windowing platform's name ("xcb", "wayland", "offscreen")
    bool toolkitChoice = false;       // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set
    bool softwareForced = false;      // LIBGL_ALWAYS_SOFTWARE asks Mesa for software drawing
    bool renderNodeReachable = false; // a /dev/dri/renderD* node this user may open
};
// Whether the windows should be drawn by Qt's software renderer: on a desktop
// platform whose OpenGL could only be emulated on the processor, unless the
// toolkit's own settings have chosen.
bool wantsSoftwareRenderer(const RendererFacts &facts);
// Decides it for this machine before the first window and applies it. Returns
// whether the software renderer was chosen.
bool chooseRenderer();
// Material style, import path of the app's QML module.
void prepareEngine(QQmlEngine &engine);
QString rootQmlUrl();
// While the service does not answer, ask it again now and then; when it
// answers again, send the submissions waiting on the device.
void watchServiceLink(int probeIntervalMs = 5000);

} // namespace app
} // namespace zorvane
