/*
 * Keeps one notice object for the application and turns each show() into a signal; nothing is
 * queued, so a text posted with no listener connected is lost.
 */
#include "notices.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace zorvane {

Notices::Notices(QObject *parent) : QObject(parent) {}

Notices *Notices::instance()
{
    static Notices *notices = new Notices(QCoreApplication::instance());
    return notices;
}

Notices *Notices::create(QQmlEngine *, QJSEngine *)
{
    Notices *n = instance();
    QQmlEngine::setObjectOwnership(n, QQmlEngine::CppOwnership);
    return n;
}

void Notices::show(const QString &text, int durationMs)
{
    emit posted(text, durationMs);
}

} // namespace zorvane
