/*
 * Watches the application's input events to tell whether the keyboard is in use, and scrolls a
 * newly focused item into view while it is. The event filter sets or clears one flag, which
 * focusMoved reads when the application's focus object changes. The scrolling waits for the event
 * loop, then walks up the item's parents and adjusts the flickables among them, inner before
 * outer. One instance, parented to the application, serves C++ and QML, so the application object
 * must exist before the first call to instance().
 */
#include "keyboard_focus.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>

namespace zorvane {

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusObjectChanged, this, &KeyboardFocus::focusMoved);
}

KeyboardFocus *KeyboardFocus::instance()
{
    static KeyboardFocus *focus = new KeyboardFocus(QCoreApplication::instance());
    return focus;
}

KeyboardFocus *KeyboardFocus::create(QQmlEngine *, QJSEngine *)
{
    KeyboardFocus *f = instance();
    // Without this the QML engine could take the object as its own and delete it, leaving the
    // static pointer in instance() dangling.
    QQmlEngine::setObjectOwnership(f, QQmlEngine::CppOwnership);
    return f;
}

void KeyboardFocus::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Modifiers alone (a Ctrl held for a click) say nothing yet.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            setActive(true);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::focusMoved(QObject *focus)
{
    if (!m_active)
        return;
    // After the key press that moved it has been handled, and the focused
    // item's own list has laid it out.
    QTimer::singleShot(0, this, [item = QPointer<QQuickItem>(qobject_cast<QQuickItem *>(focus))] {
        if (item)
            bringIntoView(item);
    });
}

namespace {

// The scroll position along one axis that shows [start, start + length] with a
// margin around it, moving as little as possible and never past the content.
qreal scrolledTo(qreal pos, qreal origin, qreal extent, qreal view, qreal start, qreal length)
{
    constexpr qreal margin = 16;
    // With pos 0, view 400 and an item of length 40 at 500, the far edge decides: 500 + 40 + 16 -
    // 400 = 156. The near edge is tested first, so it wins when the item is too long to fit.
    qreal target = pos;
    if (start - margin < pos)
        target = start - margin;
    else if (start + length + margin > pos + view)
        target = start + length + margin - view;
    // The inner max keeps the upper bound from falling below origin, which std::clamp requires,
    // when the content is shorter than the view.
    return std::clamp(target, origin, std::max(origin, origin + extent - view));
}

} // namespace

void KeyboardFocus::bringIntoView(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal contentHeight = p->property("contentHeight").toReal();
        if (contentHeight > p->height()) {
            const qreal y = p->property("contentY").toReal();
            const qreal to = scrolledTo(y, p->property("originY").toReal(), contentHeight, p->height(), box.y(), box.height());
            // qFuzzyCompare does not work against 0, a common scroll position, so both sides are
            // shifted by 1.
            if (!qFuzzyCompare(to + 1, y + 1))
                p->setProperty("contentY", to);
        }
        const qreal contentWidth = p->property("contentWidth").toReal();
        if (contentWidth > p->width()) {
            const qreal x = p->property("contentX").toReal();
            const qreal to = scrolledTo(x, p->property("originX").toReal(), contentWidth, p->width(), box.x(), box.width());
            if (!qFuzzyCompare(to + 1, x + 1))
                p->setProperty("contentX", to);
        }
    }
}

} // namespace zorvane
