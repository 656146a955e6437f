#pragma once

#include "core/app/app_setup.h"

#include <QProcess>
#include <QQuickStyle>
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
// token, then with loadProfile fetches the profile as the app does after a
// sign-in. Empty on success, else why not.
QString signInDemoAccount(bool loadProfile = false);

#ifdef ZORVANE_SERVICE_EXE
// For interface tests: the Material style and the app's fonts as main() sets
// them, and the stand-in service built beside the tests. Empty on success,
// else why not.
inline QString startInterfaceTests(DemoService &service)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    app::loadFonts();
    return service.start(QStringLiteral(ZORVANE_SERVICE_EXE), QStringLiteral(ZORVANE_CONTENT_DIR));
}
#endif

} // namespace zorvane::test
