#pragma once

#include "qml_find.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdlib>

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
// it, clear of bars pinned over the flickable's top. Gives whether it scrolled.
inline bool bringIntoView(QQuickItem *item)
{
    bool scrolled = false;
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
        scrolled = true;
    }
    return scrolled;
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

// Whether ITEM is shown on a page that has come to rest: at every stack it
// sits in, its page is the current one, slid fully into place, and the stack
// has finished its transitions. Until then a click may land on the page
// leaving, or nowhere.
inline bool atRest(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    for (QQuickItem *child = item, *p = item->parentItem(); p; child = p, p = p->parentItem()) {
        if (!p->inherits("QQuickStackView"))
            continue;
        if (p->property("busy").toBool() || qvariant_cast<QQuickItem *>(p->property("currentItem")) != child)
            return false;
        if (!qFuzzyCompare(1.0 + child->mapToScene(QPointF(0, 0)).x(), 1.0 + p->mapToScene(QPointF(0, 0)).x()))
            return false;
    }
    return true;
}

// The shown item called NAME once its page has come to rest, or null when that
// does not happen within TIMEOUT_MS.
inline QQuickItem *waitForScreen(QQuickWindow *window, const QString &name, int timeoutMs = 10000)
{
    QQuickItem *found = nullptr;
    QTest::qWaitFor([&] { return atRest(found = findVisible(window->contentItem(), name)); }, timeoutMs);
    return atRest(found) ? found : nullptr;
}

// FG at OPACITY (times its own alpha) painted over the opaque BG.
inline QRgb over(const QColor &fg, qreal opacity, QRgb bg)
{
    const double a = fg.alphaF() * opacity;
    const auto mix = [a](int f, int b) { return int(std::lround(f * a + b * (1 - a))); };
    return qRgb(mix(fg.red(), qRed(bg)), mix(fg.green(), qGreen(bg)), mix(fg.blue(), qBlue(bg)));
}

// Whether a pixel read from a grabbed window shows COLOUR, opaque, within a
// step of rounding per channel; failing, it says what was drawn instead.
inline bool samePaint(const QColor &drawn, const QColor &colour)
{
    const QColor a = drawn.toRgb(), b = colour.toRgb();
    const bool same = std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                      && std::abs(a.blue() - b.blue()) <= 2 && a.alpha() == 255;
    if (!same)
        qInfo("drawn %s where %s was expected", qPrintable(a.name(QColor::HexArgb)), qPrintable(b.name(QColor::HexArgb)));
    return same;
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

namespace zorvane::test {

// The stack takes no input while a page moves in: waits for it to come to rest.
inline void waitForStack(QQuickWindow *window)
{
    QQuickItem *stack = stackViewIn(window->contentItem());
    QVERIFY(stack);
    QTRY_VERIFY(!stack->property("busy").toBool());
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
        /* A scroll may resize bars that positioners lay out only at the next polish, and a list still */          \
        /* growing may not scroll far enough at once: scroll until it stays put with the item inside. */            \
        for (int tries_ = 0; tries_ < 20; ++tries_) {                                                              \
            if (!zorvane::test::bringIntoView(clicked_)                                                            \
                && QRect(QPoint(0, 0), (window)->size()).contains(zorvane::test::centreOf(clicked_)))              \
                break;                                                                                             \
            QTest::qWait(100);                                                                                     \
        }                                                                                                          \
        const QPoint at_ = zorvane::test::centreOf(clicked_);                                                      \
        QVERIFY2(QRect(QPoint(0, 0), (window)->size()).contains(at_), #item " outside the window");                \
        QTest::mouseClick((window), Qt::LeftButton, Qt::NoModifier, at_);                                          \
    } while (false)

// Waits until ITEM is shown and enabled, then clicks it like ZORVANE_CLICK.
#define ZORVANE_PRESS(window, item)                                                                                \
    do {                                                                                                           \
        QQuickItem *pressed_ = (item);                                                                             \
        QVERIFY2(pressed_, #item " not found");                                                                    \
        QTRY_VERIFY(pressed_->isVisible() && pressed_->isEnabled());                                               \
        ZORVANE_CLICK(window, pressed_);                                                                           \
    } while (false)
