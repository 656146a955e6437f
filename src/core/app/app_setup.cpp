/*
 * Gets the process ready for its first window: registers fonts, picks the renderer, gives the QML
 * engine its import path and ties the service link to the submission outbox. Font work runs on a
 * worker thread, and loadFonts() waits for its result before setting the default font.
 * chooseRenderer() gathers facts from the environment and /dev/dri, while wantsSoftwareRenderer()
 * decides from those facts alone. Function-level statics keep repeated calls from registering
 * fonts or connecting the link twice.
 */
#include "app_setup.h"
#include "core/errors/log.h"

#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <future>
#include <mutex>

#include <unistd.h>

namespace zorvane::app {

namespace {

bool addFont(const char *file)
{
    const QString path = fontDirectory() + QLatin1Char('/') + QLatin1String(file);
    if (QFontDatabase::addApplicationFont(path) >= 0)
        return true;
    qCWarning(log::app, "Font %s could not be loaded", qPrintable(QDir::toNativeSeparators(path)));
    return false;
}

} // namespace

QString fontDirectory()
{
    const QString fromEnv = qEnvironmentVariable("ZORVANE_FONT_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {appDir + QStringLiteral("/../share/zorvane-cbt/fonts"), appDir + QStringLiteral("/fonts")}) {
        // Inter-Regular.otf stands for the whole set: a candidate folder without it is passed
        // over, even if it holds the other fonts.
        if (QFileInfo::exists(candidate + QStringLiteral("/Inter-Regular.otf")))
            return QDir::cleanPath(candidate);
    }
    return QStringLiteral(ZORVANE_BUILD_FONT_DIR);
}

namespace {

// Shared between startLoadingFonts(), which fills it once, and loadFonts(), which reads it. It
// holds no result to wait for until the former has run.
std::shared_future<bool> &fontsRegistered()
{
    static std::shared_future<bool> registered;
    return registered;
}

} // namespace

void startLoadingFonts()
{
    static std::once_flag started;
    std::call_once(started, [] {
        fontsRegistered() = std::async(std::launch::async, [] {
            bool all = true;
            // addFont() stands before && so that a failed font does not stop the later ones from
            // being registered.
            for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                                     "Inter-ExtraBold.otf", "MaterialIcons-Regular.ttf"})
                all = addFont(file) && all;
            return all;
        }).share();
    });
}

bool loadFonts()
{
    static const bool loaded = [] {
        // Makes sure the future is filled when nobody started the loading earlier; otherwise
        // call_once makes this a no-op.
        startLoadingFonts();
        const bool all = fontsRegistered().get();
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
        return all;
    }();
    return loaded;
}

bool loadDeferredFonts()
{
    static const bool loaded = addFont("NotoColorEmoji.ttf");
    return loaded;
}

bool wantsSoftwareRenderer(const RendererFacts &facts)
{
    if (facts.toolkitChoice)
        return false;
    // Headless platforms draw in software already.
    if (facts.platform != QLatin1String("xcb") && !facts.platform.startsWith(QLatin1String("wayland")))
        return false;
    // Without a render node Mesa draws OpenGL with llvmpipe, a GPU emulated on the
    // processor: it keeps a compiler and every shader it compiled resident (about
    // 100 MB with an exam open) and draws no faster than Qt's software renderer,
    // the one every interface test already runs on.
    return facts.softwareForced || !facts.renderNodeReachable;
}

bool chooseRenderer()
{
    RendererFacts facts;
    facts.platform = QGuiApplication::platformName();
    facts.toolkitChoice = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    facts.softwareForced = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are listed only with QDir::System. With no renderD* entry the loop never runs
    // and the flag stays false, so on xcb without a toolkit choice the software renderer is
    // picked.
    for (const QString &node : dri.entryList({QStringLiteral("renderD*")}, QDir::System))
        facts.renderNodeReachable = facts.renderNodeReachable
                                    || ::access(QFile::encodeName(dri.filePath(node)).constData(), R_OK | W_OK) == 0;
    if (!wantsSoftwareRenderer(facts))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QString rootQmlUrl()
{
    return QStringLiteral("qrc:/qt/qml/Zorvane/ZorvaneCBTApp.qml");
}

void watchServiceLink(int probeIntervalMs)
{
    ServiceLink *link = ServiceLink::instance();
    link->startProbing(probeIntervalMs);
    // Outlives the call, so a second call restarts probing but adds no second connection, which
    // would flush the outbox twice per backOnline.
    static QMetaObject::Connection connection;
    if (!connection)
        connection = QObject::connect(link, &ServiceLink::backOnline, link, [] { SubmissionOutbox::flush(); });
}

} // namespace zorvane::app
