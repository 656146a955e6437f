#pragma once

#include <QProcess>
#include <QString>

namespace zorvane::test {

// The stand-in service with the demo account on a free loopback port, for the
// app's end-to-end tests. The app's requests are pointed at it; it is stopped
// with SIGTERM (then killed) when the test is done with it.
class DemoService
{
public:
    ~DemoService() { stop(); }
    // Empty when the service announced itself, else why not.
    QString start(const QString &executable, const QString &contentDir, const QStringList &extraArguments = {});
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

// Signs the demo account in with the service's login request and stores its
// token. Empty on success, else why not.
QString signInDemoAccount();

} // namespace zorvane::test
