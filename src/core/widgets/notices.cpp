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
    m_last = text;
    m_lastDuration = durationMs;
    m_pending = true;
    m_postedAt.start();
    emit posted(text, durationMs);
}

bool Notices::claim()
{
    if (!m_pending || m_postedAt.elapsed() > 1500)
        return false;
    m_pending = false;
    return true;
}

} // namespace zorvane
