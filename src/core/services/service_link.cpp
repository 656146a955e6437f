/*
 * Keeps one process-wide view of whether the service answers, fed by noteAnswer and
 * noteUnreachable. Both go through setOffline, which emits signals only on a change and runs the
 * probe timer while probing is enabled and the link is offline. A 401 additionally hands the
 * refused bearer token to the installed handler.
 */
#include "service_link.h"

#include <QCoreApplication>
#include <QPointer>

namespace zorvane {

namespace {

constexpr int kProbeTimeoutMs = 4000;

// The bearer token an exchange carried; empty when it carried none ("Bearer
// null" is what a request sent without a stored token says).
QString bearerOf(const HeaderMap &headers)
{
    for (const auto &[name, value] : headers) {
        if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
            continue;
        if (!value.startsWith(QLatin1String("Bearer ")))
            return {};
        // "Bearer " is seven characters, so "Bearer abc" yields "abc".
        const QString token = value.mid(7).trimmed();
        return token == QLatin1String("null") ? QString() : token;
    }
    return {};
}

} // namespace

ServiceLink::ServiceLink(QObject *parent) : QObject(parent)
{
    connect(&m_probeTimer, &QTimer::timeout, this, [] { probe(); });
}

ServiceLink *ServiceLink::instance()
{
    static ServiceLink *link = new ServiceLink(QCoreApplication::instance());
    return link;
}

bool ServiceLink::offline()
{
    return instance()->m_offline;
}

void ServiceLink::setOffline(bool offline)
{
    // Repeated reports of the same state end here, so each failed probe neither emits again nor
    // restarts the timer's interval.
    if (m_offline == offline)
        return;
    m_offline = offline;
    if (m_probing) {
        if (offline)
            m_probeTimer.start();
        else
            m_probeTimer.stop();
    }
    emit offlineChanged(offline);
    if (!offline)
        emit backOnline();
}

void ServiceLink::noteAnswer(const HeaderMap &sentHeaders, int statusCode)
{
    ServiceLink *self = instance();
    // Even a 401 proves the service reachable, so the link goes online before the refusal is
    // handled.
    self->setOffline(false);
    if (statusCode != 401 || !self->m_refused)
        return;
    const QString token = bearerOf(sentHeaders);
    if (!token.isEmpty())
        self->m_refused(token);
}

void ServiceLink::noteUnreachable()
{
    instance()->setOffline(true);
}

void ServiceLink::setSessionRefusedHandler(RefusedHandler handler)
{
    instance()->m_refused = std::move(handler);
}

void ServiceLink::startProbing(int intervalMs)
{
    m_probing = true;
    m_probeTimer.setInterval(intervalMs);
    // If the link is still online, setOffline starts the timer later, once m_probing is set.
    if (m_offline)
        m_probeTimer.start();
}

void ServiceLink::stopProbing()
{
    m_probing = false;
    m_probeTimer.stop();
}

QCoro::Task<void> ServiceLink::probe()
{
    ServiceLink *self = instance();
    // A tick that arrives while a probe is still waiting is dropped, so probes never overlap.
    if (self->m_probeRunning || ApiService::origin().isEmpty())
        co_return;
    self->m_probeRunning = true;
    // Any HTTP answer at all, even 404 for the bare origin, means the service is back.
    const QUrl url = ApiService::originUrl({});
    // A failure is swallowed so that m_probeRunning is still cleared below; otherwise no later
    // probe could run.
    try {
        co_await ApiService::send(HttpMethod::Get, url, ApiService::headers(), std::nullopt, kProbeTimeoutMs);
    } catch (const std::exception &) {
    }
    self->m_probeRunning = false;
}

void ServiceLink::resetForTest()
{
    ServiceLink *self = instance();
    // The field is written directly, bypassing setOffline; probing mode and the handler stay as
    // they were.
    const QSignalBlocker block(self);
    self->m_offline = false;
    self->m_probeTimer.stop();
}

} // namespace zorvane
