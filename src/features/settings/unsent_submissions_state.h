#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The signed-in student's submissions the service refused for good: each with
// the service's reason, to send again or to discard.
class UnsentSubmissionsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY itemsChanged)

public:
    explicit UnsentSubmissionsState(QObject *parent = nullptr);

    QVariantList items() const { return m_items; }
    bool sending() const { return m_sending; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void discard(const QString &id);
    Q_INVOKABLE void sendAgain(const QString &id);
    QCoro::Task<void> sendAgainTask(QString id);

signals:
    void itemsChanged();

private:
    QVariantList m_items;
    bool m_sending = false;
};

} // namespace zorvane
