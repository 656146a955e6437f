#pragma once

#include <QObject>
#include <QString>

class QProcess;

namespace zorvane {

// The bundled demo service, started on a free loopback port when no service
// origin is configured. It is stopped with the app, and the kernel stops it
// too if the app is killed. Its accounts, tokens and attempts live in a
// database file in the app's data folder, so a student who signed in stays
// signed in at the next start.
class EmbeddedService : public QObject
{
    Q_OBJECT

public:
    explicit EmbeddedService(QObject *parent = nullptr);
    ~EmbeddedService() override;

    // Starts the service and waits until it accepts connections (at most
    // timeoutMs). Gives the origin, or an empty text with error() set.
    QString start(int timeoutMs = 15000);
    // Starts the service without waiting: listening() follows with the origin,
    // or failed() with the reason (also when it stops or stays silent for
    // timeoutMs before it listens).
    void launch(int timeoutMs = 15000);
    // The database the service keeps; empty gives the service a temporary one
    // that goes with it.
    void setDatabasePath(const QString &path) { m_databasePath = path; }
    QString databasePath() const { return m_databasePath; }
    // demo-service.sqlite in the given folder.
    static QString databasePathIn(const QString &dataDirectory);
    void stop();
    QString error() const { return m_error; }
    qint64 processId() const;

    static QString serviceBinary();
    static QString contentDir();

signals:
    void listening(const QString &origin);
    void failed(const QString &error);

private:
    // The process, started; false with m_error set when it could not be.
    bool startProcess(int timeoutMs);
    // The origin a "listening on …" line names, or an empty text.
    static QString originIn(const QByteArray &line);
    void fail(const QString &error);

    QProcess *m_process = nullptr;
    QString m_error;
    QString m_databasePath;
};

} // namespace zorvane
