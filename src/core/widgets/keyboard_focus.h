#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickItem;

namespace zorvane {

// Whether the student is working the app by keyboard: the last key press came
// after the last press of a mouse button or finger. While so, the focus ring
// shows, and a control the focus moves to is scrolled into view in every list
// or page around it, so Tab never lands on a control out of sight.
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    static KeyboardFocus *instance();
    static KeyboardFocus *create(QQmlEngine *, QJSEngine *);

    bool active() const { return m_active; }
    // Scrolls every flickable around ITEM so the item is inside it, with a
    // small margin; nothing moves when it already is.
    static void bringIntoView(QQuickItem *item);

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardFocus(QObject *parent);
    void setActive(bool active);
    void focusMoved(QObject *focus);

    bool m_active = false;
};

} // namespace zorvane
