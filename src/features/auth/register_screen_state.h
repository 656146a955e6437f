#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The registration screen: terms, then the phone, checked here; everything else
// is the service's to decide. Success signs in and leaves only the shell.
class RegisterScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)

public:
    explicit RegisterScreenState(QObject *parent = nullptr);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    bool agreed() const { return m_agreed; }
    void setAgreed(bool agreed);

    Q_INVOKABLE void submit(const QString &name, const QString &phone, const QString &email, const QString &password);
    QCoro::Task<void> submitTask(QString name, QString phone, QString email, QString password);
    // "terms" or "privacy"; false (and the notice) when the link could not be opened.
    Q_INVOKABLE bool openLegal(const QString &page);
    Q_INVOKABLE void back();

signals:
    void busyChanged();
    void errorChanged();
    void agreedChanged();

private:
    void setBusy(bool busy);
    void setError(const QString &error);
    bool m_busy = false;
    bool m_agreed = false;
    QString m_error;
};

} // namespace zorvane
