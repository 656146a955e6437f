/*
 * Fetches the learning track of a topic and exposes it to QML as a summary and a list of
 * resources. load() starts a request under a ticket, fetchTrack() turns the response or a failure
 * into a JSON track, and setTrack() stores it and ends the loading state. Changing the topic
 * doesn't fetch; load() has to be called afterwards.
 */
#include "topic_deep_dive.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/url_opener.h"

#include <QUrl>
#include <QVariantMap>

namespace zorvane {

Json TopicDeepDive::errorTrack()
{
    // Has the two fields that summary() and resources() read, so neither needs an error path.
    return Json{{"summary", "Error connecting to server."}, {"resources", Json::array()}};
}

// The topic is taken by value: the copy lives in the coroutine frame, so it survives the
// suspension whatever the caller does.
QCoro::Task<Json> TopicDeepDive::fetchTrack(QString topic)
{
    try {
        // The topic is a query value of its own: "&" or "#" in it stays part of it.
        const QUrl url = ApiService::apiUrl({QStringLiteral("learning-track")}, {{QStringLiteral("topic"), topic}});
        const HttpResponse response = co_await ApiService::send(HttpMethod::Get, url, HeaderMap());
        if (response.statusCode != 200)
            throw AppError(QStringLiteral("Failed to load track"));
        co_return ApiService::decodeObject(response);
    } catch (const std::exception &) {
    }
    co_return errorTrack();
}

void TopicDeepDive::setTopic(const QString &topic)
{
    if (m_topic == topic)
        return;
    m_topic = topic;
    emit topicChanged();
}

QString TopicDeepDive::summary() const
{
    const Json &s = json::at(m_track, "summary");
    return s.is_null() ? QStringLiteral("No summary available.") : json::qTextForm(s);
}

QVariantList TopicDeepDive::resources() const
{
    QVariantList out;
    const Json &list = json::at(m_track, "resources");
    if (!list.is_array())
        return out;
    for (const Json &r : list) {
        const Json &type = json::at(r, "type");
        const Json &url = json::at(r, "url");
        // Missing texts get defaults, so an incomplete resource still gives a row.
        out << QVariantMap{{QStringLiteral("title"), QString::fromStdString(json::readText(r, "title", "Untitled"))},
                           {QStringLiteral("platform"), QString::fromStdString(json::readText(r, "platform", "Web Resource"))},
                           {QStringLiteral("url"), url.is_null() ? QString() : json::qTextForm(url)},
                           {QStringLiteral("video"), type.is_string() && type.get<std::string>() == "video"}};
    }
    return out;
}

void TopicDeepDive::setTrack(const Json &track)
{
    m_track = track;
    m_failed = !track.is_object();
    m_loading = false;
    emit trackChanged();
}

void TopicDeepDive::load()
{
    loadTask();
}

QCoro::Task<void> TopicDeepDive::loadTask()
{
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    m_failed = false;
    emit trackChanged();
    const QString topic = m_topic;
    Json track = co_await fetchTrack(topic);
    // Tested after the await and before any member is touched, so a reply whose ticket no longer
    // holds can't replace the track.
    if (!ticket)
        co_return;
    setTrack(track);
}

bool TopicDeepDive::openResource(const QString &url)
{
    if (url.isEmpty())
        return false;
    return UrlOpener::open(QUrl(url));
}

} // namespace zorvane
