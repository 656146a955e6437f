// The least a Qt Quick Controls Material window costs to show its first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1100; height: 760; visible: true
    title: "floor"
    Page {
        anchors.fill: parent
        BusyIndicator { anchors.centerIn: parent; running: true }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    // With the window as context object, the lambda runs on the window's thread even when the swap
    // is signalled from a render thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static bool once = false;
        if (once)
            return;
        once = true;
        fprintf(stdout, "first-frame\n");
        // Piped output is block-buffered and the process keeps running, so a reader would
        // otherwise wait for this line.
        fflush(stdout);
    });
    return app.exec();
}
