#pragma once

#include "qml_find.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>

namespace zorvane::test {

// The first item of that name that is shown: closed popups and pages left
// under the stack keep items of the same name around.
inline QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findVisible(child, name))
            return found;
    return nullptr;
}

// Scrolls every Flickable around ITEM so that the item sits in the middle of
// it, clear of bars pinned over the flickable's top.
inline void bringIntoView(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        if (r.top() >= view->height() * 0.2 && r.bottom() <= view->height() * 0.9)
            continue;
        const qreal originY = view->property("originY").toReal();
        const qreal minY = originY - view->property("topMargin").toReal();
        const qreal maxY = originY + view->property("contentHeight").toReal() + view->property("bottomMargin").toReal()
                           - view->height();
        const qreal wanted = view->property("contentY").toReal() + r.center().y() - view->height() / 2;
        view->setProperty("contentY", std::clamp(wanted, minY, std::max(minY, maxY)));
    }
}

inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A page pushed on the stack takes clicks where it is drawn once it has slid
// in and the stack has finished every transition.
inline bool settled(QQuickItem *page)
{
    if (!page || !page->isVisible() || !qFuzzyIsNull(page->mapToScene(QPointF(0, 0)).x()))
        return false;
    for (QQuickItem *p = page->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickStackView"))
            return !p->property("busy").toBool();
    return true;
}

// The StackView the app's pages are pushed on, found under ITEM.
inline QQuickItem *stackViewIn(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (item->inherits("QQuickStackView"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = stackViewIn(child))
            return found;
    return nullptr;
}

// Typed key by key into whatever has the focus in WINDOW.
inline void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace zorvane::test

// A left click by the mouse at the middle of ITEM, shown and enabled, brought
// into view first; fails the running test otherwise.
#define ZORVANE_CLICK(window, item)                                                                                \
    do {                                                                                                           \
        QQuickItem *clicked_ = (item);                                                                             \
        QVERIFY2(clicked_, #item " not found");                                                                    \
        QVERIFY2(clicked_->isVisible(), #item " not shown");                                                       \
        QVERIFY2(clicked_->isEnabled(), #item " not enabled");                                                     \
        zorvane::test::bringIntoView(clicked_);                                                                    \
        const QPoint at_ = zorvane::test::centreOf(clicked_);                                                      \
        QVERIFY2(QRect(QPoint(0, 0), (window)->size()).contains(at_), #item " outside the window");                \
        QTest::mouseClick((window), Qt::LeftButton, Qt::NoModifier, at_);                                          \
    } while (false)
