/*
 * Runs the demo server as a child process, points ApiService at it and signs in over HTTP. A
 * successful start comes before signing in, which needs the server to answer. Both report failure
 * as text and success as an empty string.
 */
#include "demo_service.h"

#include "await.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/services/token_store.h"

#include <QRegularExpression>
#include <csignal>

namespace zorvane::test {

QString DemoService::start(const QString &executable, const QString &contentDir, const QStringList &extraArguments)
{
    m_process.start(executable, QStringList{"--demo", "--port", "0", "--host", "127.0.0.1", "--content", contentDir} + extraArguments);
    if (!m_process.waitForStarted())
        return QStringLiteral("could not start ") + executable;
    // Waits in steps of up to 500 ms, so a server that exits before printing a line is noticed and
    // its error output returned.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running)
            return QString::fromUtf8(m_process.readAllStandardError());
        m_process.waitForReadyRead(500);
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const auto m = QRegularExpression(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$")).match(line);
    if (!m.hasMatch())
        return QStringLiteral("unexpected first line: ") + line;
    ApiService::setOrigin(m.captured(1));
    return {};
}

void DemoService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // SIGTERM leaves the server 30 seconds to end by itself before it is killed.
    if (!m_process.waitForFinished(30000))
        m_process.kill();
    m_process.waitForFinished();
}

QString signInDemoAccount(bool loadProfile)
{
    const QUrl url = ApiService::apiUrl({QStringLiteral("login")});
    const HttpResponse r = await(ApiService::send(HttpMethod::Post, url, ApiService::headers(),
                                                  QByteArray(R"({"email":"demo@zorvane.test","password":"demo-pass-2026"})")));
    if (r.statusCode != 200)
        return QStringLiteral("sign-in answered %1").arg(r.statusCode);
    // The save is awaited, so it has ended before the profile refresh starts.
    await(TokenStore::save(QString::fromStdString(json::parse(r.body.toStdString())["token"].get<std::string>())));
    if (loadProfile) {
        await(AppSession::refreshMe());
        // Success is judged by the user id being set.
        if (!AppSession::userId())
            return QStringLiteral("the profile did not load after sign-in");
    }
    return {};
}

} // namespace zorvane::test
