#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The shell's offline banner: shown while the service does not answer, with
// how many finished exams wait on the device to be sent. It goes by itself
// when the service answers again (the outbox is flushed then).
class ConnectionBannerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)

public:
    explicit ConnectionBannerState(QObject *parent = nullptr);
    bool offline() const { return m_offline; }
    int waitingCount() const { return m_waiting; }
    QString text() const;
    QString waitingText() const;
    static QString waitingTextFor(int count);

    // Ask the service now instead of at the next probe.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void update();
    bool m_offline = false;
    int m_waiting = 0;
    QTimer m_countTimer;
};

} // namespace zorvane
