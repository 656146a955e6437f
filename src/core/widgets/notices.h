#pragma once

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

public:
    static Notices *instance();
    static Notices *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, int durationMs = 4000);
    QString last() const { return m_last; }

signals:
    void posted(const QString &text, int durationMs);

private:
    explicit Notices(QObject *parent = nullptr);
    QString m_last;
};

} // namespace zorvane
