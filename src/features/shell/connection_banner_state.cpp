/*
 * Combines the link's offline state with the number of outbox entries into what the banner shows.
 * Everything goes through one update, run at construction, when the link changes and on a timer
 * while offline. It signals only when either value differs from the last one.
 */
#include "connection_banner_state.h"

#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"

namespace zorvane {

ConnectionBannerState::ConnectionBannerState(QObject *parent) : QObject(parent)
{
    connect(ServiceLink::instance(), &ServiceLink::offlineChanged, this, &ConnectionBannerState::update);
    // A sitting finished offline adds to the count while the banner shows.
    m_countTimer.setInterval(2000);
    connect(&m_countTimer, &QTimer::timeout, this, &ConnectionBannerState::update);
    // Picks up a link that was already offline before this object connected, and starts the timer
    // if so.
    update();
}

QString ConnectionBannerState::text() const
{
    return QStringLiteral("You're offline. Downloaded papers and your history still work.");
}

QString ConnectionBannerState::waitingTextFor(int count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 submission waiting to be sent")
                      : QStringLiteral("%1 submissions waiting to be sent").arg(count);
}

QString ConnectionBannerState::waitingText() const
{
    return waitingTextFor(m_waiting);
}

void ConnectionBannerState::retry()
{
    // Changes nothing here: the banner follows only when the link reports a change.
    ServiceLink::probe();
}

void ConnectionBannerState::update()
{
    const bool offline = ServiceLink::offline();
    int waiting = 0;
    try {
        waiting = int(SubmissionOutbox::entries().size());
    } catch (const std::exception &) {
        // An unreadable store shows no count rather than a wrong one.
    }
    // The timer's own ticks come through here as well, so each one restarts the two seconds until
    // the link is back.
    if (offline)
        m_countTimer.start();
    else
        m_countTimer.stop();
    if (offline == m_offline && waiting == m_waiting)
        return;
    m_offline = offline;
    m_waiting = waiting;
    emit changed();
}

} // namespace zorvane
