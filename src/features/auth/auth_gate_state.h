#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Decides between the shell and the sign-in screen from the stored token. It
// never asks the service whether the token is still good.
class AuthGateState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Pending, Shell, SignIn };
    Q_ENUM(Status)

    explicit AuthGateState(QObject *parent = nullptr);
    Status status() const { return m_status; }

    // Reads the token afresh; the view calls it each time the gate is built.
    Q_INVOKABLE void start();
    QCoro::Task<void> startTask();

signals:
    void statusChanged();

private:
    void setStatus(Status s);
    Status m_status = Pending;
};

} // namespace zorvane
