#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

// Transient notices at the bottom of the window. States post them; the one
// notice host in the root window shows them, so a notice outlives the screen
// that posted it and looks the same whichever screen posted it.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Notices *instance();
    static Notices *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, int durationMs = 4000);

signals:
    void posted(const QString &text, int durationMs);

private:
    explicit Notices(QObject *parent = nullptr);
};

} // namespace zorvane
