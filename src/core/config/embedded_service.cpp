/*
 * Runs the demo service as a child process and learns its address from the line it prints on
 * standard output. start() blocks until that line comes, while launch() returns at once and needs
 * a running event loop to deliver its signals. Both go through startProcess(), which first ends
 * any process still held. m_process is null when none is held; stop() ends the process and waits
 * for it, whereas fail() lets go of it without waiting, because it runs inside the process's own
 * signals.
 */
#include "embedded_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace zorvane {

EmbeddedService::EmbeddedService(QObject *parent) : QObject(parent) {}

EmbeddedService::~EmbeddedService()
{
    stop();
}

QString EmbeddedService::serviceBinary()
{
    const QString fromEnv = qEnvironmentVariable("ZORVANE_SERVICE_BINARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zorvane-service");
}

QString EmbeddedService::contentDir()
{
    const QString fromEnv = qEnvironmentVariable("ZORVANE_CONTENT_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // A content folder installed beside the program comes before the path fixed at build time. The
    // environment's folder is returned without checking that it exists.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zorvane-cbt/content");
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(ZORVANE_CONTENT_DIR);
}

qint64 EmbeddedService::processId() const
{
    return m_process ? m_process->processId() : 0;
}

QString EmbeddedService::databasePathIn(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("demo-service.sqlite"));
}

bool EmbeddedService::startProcess(int timeoutMs)
{
    // A repeated call replaces the earlier process, and may first block for as long as stop()
    // does.
    stop();
    const QString binary = serviceBinary();
    if (!QFileInfo(binary).isExecutable()) {
        m_error = QStringLiteral("The demo service was not found at %1.").arg(binary);
        return false;
    }
    // Port 0 lets the system pick a free port, so the real one is known only from the line
    // originIn() reads.
    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--content"), contentDir()};
    if (!m_databasePath.isEmpty()) {
        const QString folder = QFileInfo(m_databasePath).absolutePath();
        if (!QDir().mkpath(folder)) {
            m_error = QStringLiteral("The demo service's data folder %1 could not be created.").arg(folder);
            return false;
        }
        arguments << QStringLiteral("--db") << m_databasePath;
    }
    m_process = new QProcess(this);
    // The service's errors go straight to the app's stderr; standard output stays readable here
    // for the origin line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Taken before the fork: inside the child, getpid() would give the child's own id.
    const pid_t parent = getpid();
    // This runs between fork and exec, so it may make only calls that are allowed there, with no
    // allocation or Qt. The kernel ties the death signal to the thread that started the child, so
    // that thread has to live as long as the service is wanted.
    m_process->setChildProcessModifier([parent] {
        // Ends the service when the app dies, however it dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the app died before prctl() took effect, no signal would ever come; a changed parent
        // id reveals that. _exit() skips the cleanup handlers copied from the app.
        if (getppid() != parent)
            _exit(0);
    });
    m_process->start(binary, arguments);
    if (!m_process->waitForStarted(timeoutMs)) {
        // The error text is read before stop() deletes the process that holds it.
        m_error = QStringLiteral("The demo service could not be started: %1").arg(m_process->errorString());
        stop();
        return false;
    }
    return true;
}

// Read by hand: a pattern engine compiled for one line would be the only one
// the start of the app loads.
QString EmbeddedService::originIn(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    const QLatin1String lead("listening on ");
    const QLatin1String scheme("http://");
    if (!text.startsWith(lead) || !QStringView(text).mid(lead.size()).startsWith(scheme))
        return {};
    // The two prefixes are 13 and 7 characters long, so the host starts at index 20. The origin
    // runs from index 13 to the next space, and any words after it are dropped.
    qsizetype end = lead.size() + scheme.size();
    if (end >= text.size() || text.at(end).isSpace())
        return {}; // no host
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(lead.size(), end - lead.size());
}

QString EmbeddedService::start(int timeoutMs)
{
    if (!startProcess(timeoutMs))
        return {};
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are read before waiting, since no new data may follow them. qMax
        // keeps the wait at 1 ms or more, because a negative time would mean no limit.
        if (m_process->canReadLine() || m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            while (m_process->canReadLine()) {
                const QString origin = originIn(m_process->readLine());
                if (!origin.isEmpty())
                    return origin;
            }
        }
        // Checked after the output is drained, so an origin that has already been read wins over
        // an exit.
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("The demo service stopped at start-up (exit code %1).").arg(m_process->exitCode());
            stop();
            return {};
        }
    }
    m_error = QStringLiteral("The demo service did not answer within %1 seconds.").arg(timeoutMs / 1000);
    stop();
    return {};
}

void EmbeddedService::launch(int timeoutMs)
{
    if (!startProcess(timeoutMs)) {
        emit failed(m_error);
        return;
    }
    QProcess *process = m_process;
    // As a child of the process the timer is deleted with it, so it cannot fire for a process that
    // is gone.
    auto *silence = new QTimer(process);
    silence->setSingleShot(true);
    // Until it listens, the service's silence, its end or its output decide;
    // afterwards only stop() ends it.
    auto settled = std::make_shared<bool>(false);
    // The three handlers share settled, and the first to set it decides the outcome. After
    // listening() the timer still fires but does nothing, and a later exit of the service is not
    // reported as a failure.
    connect(silence, &QTimer::timeout, this, [this, settled, timeoutMs] {
        if (!std::exchange(*settled, true))
            fail(QStringLiteral("The demo service did not answer within %1 seconds.").arg(timeoutMs / 1000));
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, settled] {
        while (!*settled && process->canReadLine()) {
            const QString origin = originIn(process->readLine());
            if (!origin.isEmpty()) {
                *settled = true;
                emit listening(origin);
            }
        }
    });
    connect(process, &QProcess::finished, this, [this, process, settled] {
        if (!std::exchange(*settled, true))
            fail(QStringLiteral("The demo service stopped at start-up (exit code %1).").arg(process->exitCode()));
    });
    silence->start(timeoutMs);
}

void EmbeddedService::fail(const QString &error)
{
    m_error = error;
    // The process goes later: this runs inside one of its own signals.
    if (m_process) {
        // m_process is cleared and the signals cut before the kill, so the end of this process
        // cannot call fail() again. failed() comes last, when error() is set and a receiver may
        // already call launch() anew.
        QProcess *process = std::exchange(m_process, nullptr);
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning)
            process->kill();
        process->deleteLater();
    }
    emit failed(error);
}

void EmbeddedService::stop()
{
    if (!m_process)
        return;
    // Asks politely first, giving the service 3 seconds to close its database, then kills it and
    // waits up to 1 second more. The caller is blocked meanwhile.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    delete m_process;
    m_process = nullptr;
}

} // namespace zorvane
