#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The sign-in screen: one request at a time, its failure shown under the fields.
class LoginScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit LoginScreenState(QObject *parent = nullptr);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // The "LOGIN" button: the e-mail is sent trimmed, the password as typed.
    Q_INVOKABLE void login(const QString &email, const QString &password);
    QCoro::Task<void> loginTask(QString email, QString password);
    Q_INVOKABLE void openRegister();

signals:
    void busyChanged();
    void errorChanged();

private:
    void setBusy(bool busy);
    void setError(const QString &error);
    bool m_busy = false;
    QString m_error;
};

} // namespace zorvane
