/*
 * Links a refused request to the sign-in screen in two steps: the service link's handler hands the
 * refused token to the session, and the session's sessionEnded signal then opens the screen. The
 * handler itself never navigates.
 */
#include "session_end.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/services/service_link.h"
#include "core/session/app_session.h"

#include <QObject>

namespace zorvane {

void showSessionEnded()
{
    Navigator *nav = Navigator::instance();
    // Only the first navigation entry is compared with these routes; with no entries at all the
    // sign-in screen is opened.
    static const QStringList signedOutRoutes{routes::login, routes::registration, routes::onboarding};
    // Later refusals of the same round find the sign-in screen already shown.
    if (!nav->entries().empty() && signedOutRoutes.contains(nav->entries().front().route))
        return;
    nav->pushAndRemoveAll(routes::login,
                          {{QStringLiteral("notice"), QString::fromLatin1(kSessionEndedNotice)}});
}

void installSessionEnd()
{
    ServiceLink::setSessionRefusedHandler([](const QString &refusedToken) {
        AppSession::endRefusedSession(refusedToken);
    });
    // Being static, the connection is made once however often this runs; a second one would call
    // showSessionEnded() twice per signal.
    static QMetaObject::Connection connection;
    if (!connection)
        connection = QObject::connect(AppSession::instance(), &AppSession::sessionEnded, Navigator::instance(),
                                      [] { showSessionEnded(); });
}

} // namespace zorvane
