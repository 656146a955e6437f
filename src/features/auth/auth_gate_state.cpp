#include "auth_gate_state.h"

#include "core/services/token_store.h"

#include <QPointer>

namespace zorvane {

AuthGateState::AuthGateState(QObject *parent) : QObject(parent) {}

void AuthGateState::start()
{
    startTask();
}

QCoro::Task<void> AuthGateState::startTask()
{
    QPointer<AuthGateState> guard(this);
    setStatus(Pending);
    std::optional<QString> token;
    try {
        token = co_await TokenStore::read();
    } catch (const std::exception &) {
        // An unreadable store counts as signed out; the sign-in screen says nothing more.
        token.reset();
    }
    if (!guard)
        co_return;
    setStatus(token && !token->isEmpty() ? Shell : SignIn);
}

void AuthGateState::setStatus(Status s)
{
    if (m_status == s)
        return;
    m_status = s;
    emit statusChanged();
}

} // namespace zorvane
