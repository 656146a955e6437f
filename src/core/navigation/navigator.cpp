/*
 * Keeps the stack of routes and announces changes to it through signals. A mutating method updates
 * the stack first, then emits the signal for that kind of change, then stackChanged, so handlers
 * already see the new stack. A view that follows the specific signals must apply them in order to
 * stay in step.
 */
#include "navigator.h"
#include "core/errors/log.h"

#include "core/navigation/routes.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtGlobal>

namespace zorvane {

Navigator::Navigator(QObject *parent) : QObject(parent) {}

Navigator *Navigator::instance()
{
    // Parented to the application, which deletes it at shutdown, so the first call must come after
    // the application object exists.
    static Navigator *nav = new Navigator(QCoreApplication::instance());
    return nav;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    Navigator *n = instance();
    // Without this the QML engine could take ownership and delete the instance that C++ still
    // uses.
    QQmlEngine::setObjectOwnership(n, QQmlEngine::CppOwnership);
    return n;
}

QString Navigator::fileOf(const QString &route) const
{
    const QString file = routes::fileOf(route);
    if (file.isEmpty())
        qCWarning(log::ui, "Unknown route %s", qPrintable(route));
    return file;
}

QStringList Navigator::routes() const
{
    QStringList out;
    for (const Entry &e : m_stack)
        out << e.route;
    return out;
}

void Navigator::push(const QString &route, const QVariantMap &args)
{
    m_stack.push_back({route, args});
    emit pushed(route, args);
    emit stackChanged();
}

void Navigator::replace(const QString &route, const QVariantMap &args)
{
    // With nothing to replace, this becomes a push, and listeners get pushed rather than replaced.
    if (m_stack.empty()) {
        push(route, args);
        return;
    }
    m_stack.back() = {route, args};
    emit replaced(route, args);
    emit stackChanged();
}

void Navigator::pushAndRemoveAll(const QString &route, const QVariantMap &args)
{
    m_stack.clear();
    m_stack.push_back({route, args});
    emit resetTo(route, args);
    emit stackChanged();
}

bool Navigator::pop()
{
    // The first screen is never popped; a refused pop emits no signals.
    if (m_stack.size() <= 1)
        return false;
    m_stack.pop_back();
    emit popped();
    emit stackChanged();
    return true;
}

void Navigator::popToFirst()
{
    if (m_stack.size() <= 1)
        return;
    m_stack.resize(1);
    emit poppedToFirst();
    emit stackChanged();
}

} // namespace zorvane
