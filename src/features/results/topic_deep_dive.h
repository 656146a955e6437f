#pragma once

#include "core/json/json_text.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The learning track section of one topic inside its study plan entry.
class TopicDeepDive : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY topicChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY trackChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY trackChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY trackChanged)
    // One map per resource: title, platform, url, video (bool).
    Q_PROPERTY(QVariantList resources READ resources NOTIFY trackChanged)

public:
    explicit TopicDeepDive(QObject *parent = nullptr) : QObject(parent) {}

    // GET /api/learning-track?topic=, without headers. Never fails: any
    // failure yields the "Error connecting to server." track.
    static QCoro::Task<Json> fetchTrack(QString topic);
    static Json errorTrack();

    QString topic() const { return m_topic; }
    void setTopic(const QString &topic);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QString summary() const;
    QVariantList resources() const;
    void setTrack(const Json &track);

    // Each showing of the section fetches afresh.
    Q_INVOKABLE void load();
    Q_INVOKABLE bool openResource(const QString &url);

signals:
    void topicChanged();
    void trackChanged();

private:
    QCoro::Task<void> loadTask();

    QString m_topic;
    bool m_loading = false;
    bool m_failed = false;
    Json m_track;
    RequestScope m_requests;
};

} // namespace zorvane
