/*
 * Backs the settings page: account status, theme choice, sign-out and links opened outside the
 * app. The account request and the sign-out run as coroutines that the plain invokable methods
 * start without waiting for them. Either may resume after the page has changed or gone, so each
 * checks a ticket or a guarded pointer before going on. Status and error text change together
 * through one setter, which keeps them consistent for QML.
 */
#include "settings_screen_state.h"

#include "core/errors/log.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/config/app_config.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/services/token_store.h"
#include "core/theme/theme_controller.h"
#include "core/services/url_opener.h"
#include "core/widgets/notices.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QUrl>

namespace zorvane {

SettingsScreenState::SettingsScreenState(QObject *parent) : QObject(parent) {}

QString SettingsScreenState::version() const
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(ZORVANE_VERSION) : v;
}

QString SettingsScreenState::serviceInUse()
{
    const QString origin = ApiService::origin();
    // No origin has two meanings: still pending while the local service starts, or none at all.
    if (origin.isEmpty())
        return ApiService::originPending() ? QStringLiteral("Service: starting on this computer")
                                           : QStringLiteral("Service: none");
    if (AppConfig::isLoopbackHost(QUrl(origin).host()))
        return QStringLiteral("Service: %1 (on this computer)").arg(origin);
    return QStringLiteral("Service: %1").arg(origin);
}

void SettingsScreenState::setCommunityUrl(const QString &url)
{
    if (m_communityUrl == url)
        return;
    m_communityUrl = url;
    emit communityUrlChanged();
}

void SettingsScreenState::refresh()
{
    refreshTask();
}

QCoro::Task<void> SettingsScreenState::refreshTask()
{
    // Taken before the first suspension, so that a later refresh outdates this one. If two
    // overlap, the first finds its ticket false on resuming and leaves the status to the second.
    const RequestScope::Ticket ticket = m_requests.begin();
    setAccount(LoadStatus::Loading);
    // Starts as Failed, so only a request that returns without throwing can report Ready.
    LoadStatus::Value outcome = LoadStatus::Failed;
    QString error;
    try {
        // Through the session, so the shell's tabs opening together ask once.
        co_await AppSession::refreshMe();
        outcome = LoadStatus::Ready;
    } catch (const std::exception &e) {
        error = accountErrorText(e);
    }
    // Must come before any use of members after the wait, since the result may no longer be
    // wanted.
    if (!ticket)
        co_return;
    // On success the error is still empty, which clears the text of an earlier failure.
    setAccount(outcome, error);
}

// Sorts failures from the most specific cause down: transport, then ended session, then everything
// else with its own text appended. The session case is recognised by comparing exact message
// strings, so rewording either message where it is thrown would send it to the general line.
QString SettingsScreenState::accountErrorText(const std::exception &e)
{
    if (dynamic_cast<const TransportError *>(&e))
        return QStringLiteral("Something went wrong - check internet connection");
    if (auto *app = dynamic_cast<const AppError *>(&e)) {
        // A refused or missing token: the session has ended, the network is fine.
        if (app->text() == QLatin1String("Session expired") || app->text() == QLatin1String("No token"))
            return QStringLiteral("Your session has ended. Please sign in again.");
    }
    return QStringLiteral("The service could not load your account: ") + displayText(e);
}

void SettingsScreenState::chooseMode(const QString &mode)
{
    ThemeController::instance()->setModeByName(mode);
    emit themeSheetDone();
}

void SettingsScreenState::logout()
{
    logoutTask();
}

QCoro::Task<void> SettingsScreenState::logoutTask()
{
    // The page may be destroyed while the token is being deleted; the pointer then reads null.
    QPointer<SettingsScreenState> guard(this);
    try {
        co_await TokenStore::clear();
    } catch (const std::exception &e) {
        // The token could not be deleted: staying signed in is the honest outcome.
        qCWarning(log::auth, "Logout failed: %s", e.what());
        co_return;
    }
    // The next sign-in must not see (or share a request for) this user's profile.
    AppSession::reset();
    AppSession::forgetLastKnownProfile();
    if (!guard)
        co_return;
    Navigator::instance()->pushAndRemoveAll(routes::login);
}

QUrl SettingsScreenState::communityLink(const QString &groupUrl)
{
    // With no group configured this is just "?mode=gi_t", which has no scheme, so the check below
    // turns it into an empty URL.
    const QUrl url(groupUrl + QStringLiteral("?mode=gi_t"), QUrl::StrictMode);
    // Only web links: a configured value must not launch another kind of handler.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return url;
}

bool SettingsScreenState::openCommunity()
{
    const bool opened = UrlOpener::open(communityLink(m_communityUrl));
    if (!opened)
        Notices::instance()->show(QStringLiteral("Could not open WhatsApp. Please ensure it is installed."), 4000);
    return opened;
}

bool SettingsScreenState::openLogFolder()
{
    const QString folder = AppConfig::dataDirectory();
    const bool opened = UrlOpener::openFolder(folder);
    if (!opened)
        Notices::instance()->show(QStringLiteral("The log folder could not be opened: %1").arg(QDir::toNativeSeparators(folder)), 4000);
    return opened;
}

void SettingsScreenState::setAccount(LoadStatus::Value account, const QString &error)
{
    // Both values are compared because they share one signal: a second failure with a different
    // reason must still reach QML.
    if (m_account == account && m_accountError == error)
        return;
    m_account = account;
    m_accountError = error;
    emit accountChanged();
}

} // namespace zorvane
