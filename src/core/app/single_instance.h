#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace zorvane {

// One app per data folder. The first process to start holds a lock file in
// the folder for its whole life and listens on a local socket named after
// the folder; a later start finds the lock taken, asks the running app over
// the socket to bring its window to the front, and ends. A lock or socket
// left behind by a crashed app is recognised (its process is gone) and
// taken over, so it never blocks the next start.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataDirectory, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,          // this process is the app for the folder
        AlreadyRunning, // another one runs and was asked to come to the front
        Unknown,        // the folder cannot be locked; carry on as if first
    };
    Claim claim();

    // The socket name for a folder: the same folder (however it is written)
    // gives the same name, different folders different ones.
    static QString serverName(const QString &dataDirectory);

signals:
    // Another start asked this app to show its window.
    void activationRequested();

private:
    bool askRunningToActivate(int timeoutMs);
    QString m_dataDirectory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace zorvane
