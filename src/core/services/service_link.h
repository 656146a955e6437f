#pragma once

#include "api_service.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace zorvane {

// What the app has learnt from its last exchanges with the service, for the
// whole process: whether the service answers at all, and which bearer token it
// refused. ApiService::send reports every exchange here; the session and the
// shell listen, so no screen has to tell a refused session or a missing
// network apart on its own.
class ServiceLink : public QObject
{
    Q_OBJECT

public:
    static ServiceLink *instance();

    // True from the first exchange that got no HTTP answer at all until the
    // next one that did.
    static bool offline();

    // Called for every exchange: an HTTP answer with its status, or none.
    static void noteAnswer(const HeaderMap &sentHeaders, int statusCode);
    static void noteUnreachable();

    // Called with the token of an authorised request the service answered 401.
    // One handler for the process, installed at start-up by the part that can
    // end a session (the services know nothing of screens).
    using RefusedHandler = std::function<void(const QString &refusedToken)>;
    static void setSessionRefusedHandler(RefusedHandler handler);

    // While offline, asks the service every intervalMs whether it answers
    // again, so the app notices without waiting for a screen to try.
    void startProbing(int intervalMs = 5000);
    void stopProbing();
    // One probe now; the outcome arrives through noteAnswer/noteUnreachable.
    static QCoro::Task<void> probe();

    // For tests: back to "online" without signals.
    static void resetForTest();

signals:
    void offlineChanged(bool offline);
    // The service answered after a time it did not.
    void backOnline();

private:
    explicit ServiceLink(QObject *parent = nullptr);
    void setOffline(bool offline);

    bool m_offline = false;
    bool m_probing = false;
    bool m_probeRunning = false;
    QTimer m_probeTimer;
    RefusedHandler m_refused;
};

} // namespace zorvane
