#pragma once

#include <QQuickItem>
#include <QString>

namespace zorvane::test {

// Screens pushed on a StackView are not QObject children of the window, so
// interface tests find items by walking the visual tree.
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// The state object a screen exposes as PROPERTY ("setupState"), or null when
// the item is missing or holds another type.
template <typename T>
T *stateOf(QQuickItem *item, const char *property)
{
    return item ? qobject_cast<T *>(item->property(property).value<QObject *>()) : nullptr;
}

} // namespace zorvane::test
