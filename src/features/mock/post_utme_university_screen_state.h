#pragma once

#include "core/json/json_text.h"
#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The searchable list of universities and their Post-UTME patterns.
class PostUtmeUniversityScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::LoadStatus::Value status READ status NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList universities READ universities NOTIFY changed)

public:

    explicit PostUtmeUniversityScreenState(QObject *parent = nullptr);

    LoadStatus::Value status() const { return m_status; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    // The tiles that pass the search, in the service's order.
    QVariantList universities() const;

    // Starts a patterns request; "Try Again" starts a new one.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE void open(const QString &key);

    // One tile's lines, exposed for tests.
    static QVariantMap tileOf(const std::string &key, const Json &pattern);

signals:
    void changed();

private:
    LoadStatus::Value m_status = LoadStatus::Loading;
    QString m_query;
    Json m_patterns = Json::object();
    RequestScope m_requests;
};

} // namespace zorvane
