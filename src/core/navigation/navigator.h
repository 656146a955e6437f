#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

// The navigation stack as a model: route names with their arguments. The QML
// StackView follows its signals; tests assert the stack after a flow.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(QStringList routes READ routes NOTIFY stackChanged)

public:
    struct Entry
    {
        QString route;
        QVariantMap args;
    };

    static Navigator *instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    int depth() const { return int(m_stack.size()); }
    QString currentRoute() const { return m_stack.empty() ? QString() : m_stack.back().route; }
    QStringList routes() const;
    const std::vector<Entry> &entries() const { return m_stack; }

    Q_INVOKABLE void push(const QString &route, const QVariantMap &args = {});
    Q_INVOKABLE void replace(const QString &route, const QVariantMap &args = {});
    Q_INVOKABLE void pushAndRemoveAll(const QString &route, const QVariantMap &args = {});
    // Returns false when only the first screen is left (nothing to pop).
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void popToFirst();
    // The QML file of ROUTE, relative to the module; empty (and a warning) for
    // a name the route table does not hold.
    Q_INVOKABLE QString fileOf(const QString &route) const;

signals:
    void pushed(const QString &route, const QVariantMap &args);
    void replaced(const QString &route, const QVariantMap &args);
    void resetTo(const QString &route, const QVariantMap &args);
    void popped();
    void poppedToFirst();
    void stackChanged();

private:
    explicit Navigator(QObject *parent = nullptr);
    std::vector<Entry> m_stack;
};

} // namespace zorvane
