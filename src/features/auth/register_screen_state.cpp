/*
 * Registers an account, signs in to it and leaves the student in the shell, with the terms and the
 * phone checked before anything is sent. submit() turns away a second call while one is running,
 * then submitTask() does the work and reports through the busy and error properties. The legal
 * pages open outside this flow and report a failure as a notice instead.
 */
#include "register_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/services/url_opener.h"
#include "core/widgets/notices.h"

#include <QPointer>

namespace zorvane {

RegisterScreenState::RegisterScreenState(QObject *parent) : QObject(parent) {}

void RegisterScreenState::setAgreed(bool agreed)
{
    if (m_agreed == agreed)
        return;
    m_agreed = agreed;
    emit agreedChanged();
}

void RegisterScreenState::submit(const QString &name, const QString &phone, const QString &email,
                                 const QString &password)
{
    if (m_busy)
        return;
    submitTask(name, phone, email, password);
}

QCoro::Task<void> RegisterScreenState::submitTask(QString name, QString phone, QString email, QString password)
{
    // The screen can go away during either await below, so each resumption tests this guard before
    // using a member.
    QPointer<RegisterScreenState> guard(this);
    setBusy(true);
    setError(QString());
    // Busy is already set here, so each early return has to clear it, or submit() would refuse the
    // next try.
    if (!m_agreed) {
        setError(QStringLiteral("Please agree to the Terms and Conditions to continue."));
        setBusy(false);
        co_return;
    }
    const QString trimmedPhone = phone.trimmed();
    // The length counts characters, not digits, after the outer spaces are gone: "0801 234" has 8
    // and passes, "0801234" has 7 and does not.
    if (trimmedPhone.size() < 8) {
        setError(QStringLiteral("Please enter a valid phone number."));
        setBusy(false);
        co_return;
    }
    const QString trimmedEmail = email.trimmed();
    try {
        // The account has to exist before the sign-in, which uses the same trimmed address and the
        // password as typed. A throw from either step skips the navigation and ends in the one
        // handler below.
        co_await ApiService::registerAccount(trimmedEmail, name.trimmed(), password, trimmedPhone);
        if (!guard)
            co_return;
        co_await AppSession::signIn(trimmedEmail, password);
        if (!guard)
            co_return;
        Navigator::instance()->pushAndRemoveAll(routes::shell);
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        setError(displayText(e));
    }
    if (guard)
        setBusy(false);
}

bool RegisterScreenState::openLegal(const QString &page)
{
    // Only "privacy" picks the privacy page; any other value opens the terms.
    const QString path = page == QLatin1String("privacy") ? QStringLiteral("privacy_policy") : QStringLiteral("tandc");
    // While the bundled service is still starting there is no address to open yet.
    const bool opened = !ApiService::originPending() && UrlOpener::open(ApiService::originUrl({path}));
    // A pending address and a refused opening end in the same notice; while the address is
    // pending, the opener is not called at all.
    if (!opened)
        Notices::instance()->show(QStringLiteral("Could not open the link"), 4000);
    return opened;
}

void RegisterScreenState::back()
{
    Navigator::instance()->pop();
}

void RegisterScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RegisterScreenState::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace zorvane
