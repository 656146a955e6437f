/*
 * Signs the student in and, on success, replaces the current route with the shell. login() refuses
 * a second request while one is running; loginTask() has no such check, so a direct caller must
 * make it. The outcome reaches the view through the busy and error properties.
 */
#include "login_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"

#include <QPointer>

namespace zorvane {

LoginScreenState::LoginScreenState(QObject *parent) : QObject(parent) {}

void LoginScreenState::login(const QString &email, const QString &password)
{
    if (m_busy)
        return;
    loginTask(email, password);
}

QCoro::Task<void> LoginScreenState::loginTask(QString email, QString password)
{
    // The screen can be destroyed while the coroutine is suspended, so the guard is tested after
    // the await before a member is touched. The texts are taken by value because references could
    // dangle by then.
    QPointer<LoginScreenState> guard(this);
    setBusy(true);
    setError(QString());
    try {
        co_await AppSession::signIn(email.trimmed(), password);
        if (!guard)
            co_return;
        Navigator::instance()->replace(routes::shell);
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        setError(displayText(e));
    }
    // Tested once more, because the navigation above runs code outside this class.
    if (guard)
        setBusy(false);
}

void LoginScreenState::openRegister()
{
    Navigator::instance()->push(routes::registration);
}

void LoginScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginScreenState::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace zorvane
