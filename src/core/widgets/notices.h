#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

// Transient notices at the bottom of the window. States post them; a notice
// host in the view shows them, so a notice outlives the screen that posted it.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString last READ last NOTIFY posted)
    Q_PROPERTY(int lastDuration READ lastDuration NOTIFY posted)

public:
    static Notices *instance();
    static Notices *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, int durationMs = 4000);
    QString last() const { return m_last; }
    int lastDuration() const { return m_lastDuration; }
    // A host takes the newest notice to show it, once. A notice posted just as
    // screens change waits briefly for the screen coming to the front.
    Q_INVOKABLE bool claim();

signals:
    void posted(const QString &text, int durationMs);

private:
    explicit Notices(QObject *parent = nullptr);
    QString m_last;
    int m_lastDuration = 4000;
    bool m_pending = false;
    QElapsedTimer m_postedAt;
};

} // namespace zorvane
