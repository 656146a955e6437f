#include "app_setup.h"

#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace zorvane::app {

void loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                             "Inter-ExtraBold.otf", "MaterialIcons-Regular.ttf"}) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file)) < 0)
            fprintf(stderr, "Font %s could not be loaded\n", file);
    }
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

void loadDeferredFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoColorEmoji.ttf"));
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
    static QMetaObject::Connection connection;
    if (!connection)
        connection = QObject::connect(link, &ServiceLink::backOnline, link, [] { SubmissionOutbox::flush(); });
}

} // namespace zorvane::app
