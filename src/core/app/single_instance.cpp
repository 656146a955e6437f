#include "single_instance.h"
#include "core/errors/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace zorvane {

namespace {

constexpr char kActivate[] = "activate\n";

} // namespace

SingleInstance::SingleInstance(const QString &dataDirectory, QObject *parent)
    : QObject(parent), m_dataDirectory(dataDirectory)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &dataDirectory)
{
    const QFileInfo info(dataDirectory);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("zorvane-cbt-") + QString::fromLatin1(digest);
}

bool SingleInstance::askRunningToActivate(int timeoutMs)
{
    // The running app may still be starting: its socket appears a moment after its lock.
    const QDeadlineTimer deadline(timeoutMs);
    const QString name = serverName(m_dataDirectory);
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
            socket.flush();
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QDir().mkpath(m_dataDirectory))
        return Claim::Unknown;
    m_lock = std::make_unique<QLockFile>(QDir(m_dataDirectory).filePath(QStringLiteral("zorvane-cbt.lock")));
    // Held for the life of the app: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_lock.reset();
            return Claim::Unknown;
        }
        m_lock.reset();
        // Even when the running app does not answer in time, a second window
        // on the same store is what must not happen.
        askRunningToActivate(5000);
        return Claim::AlreadyRunning;
    }
    // Only the lock holder touches the socket, so removing a crashed app's
    // socket file cannot take away a live app's.
    const QString name = serverName(m_dataDirectory);
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(log::app, "Zorvane CBT: a second start will not find this window: %s", qPrintable(m_server->errorString()));
        return Claim::First;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray line = socket->readLine(64);
                if (line == kActivate)
                    emit activationRequested();
            });
        }
    });
    return Claim::First;
}

} // namespace zorvane
