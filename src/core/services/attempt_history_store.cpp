#include "attempt_history_store.h"

#include "api_service.h"
#include "preferences.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

const QString kCurrentPrefix = QStringLiteral("attempt_history_v1_user_");
const QString kSharedKey = QStringLiteral("attempt_history");

bool hasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

std::vector<Json> readAllUnlocked(qint64 userId)
{
    const QString current = AttemptHistoryStore::key(userId);
    const std::optional<QString> stored = Preferences::getString(current);
    if (hasText(stored))
        return AttemptHistoryStore::decodeList(*stored);

    // Earlier formats are read, copied forward and left in place.
    const QString id = QString::number(userId);
    const QStringList earlier{QStringLiteral("attempt_history_user_") + id,
                              QStringLiteral("attempt_history_v0_user_") + id, kSharedKey};
    for (const QString &oldKey : earlier) {
        const std::optional<QString> old = Preferences::getString(oldKey);
        if (!hasText(old))
            continue;
        Preferences::setString(current, *old);
        return AttemptHistoryStore::decodeList(*old);
    }
    return {};
}

int topicPercent(const Json &value)
{
    qint64 whole = 0;
    if (value.is_number_integer()) {
        whole = value.get<std::int64_t>();
    } else if (value.is_number()) {
        const double d = value.get<double>();
        whole = std::isfinite(d) ? static_cast<qint64>(std::clamp(std::trunc(d), -1.0, 101.0)) : 0;
    } else {
        whole = json::parseInt(json::textForm(value)).value_or(0);
    }
    return static_cast<int>(std::clamp<qint64>(whole, 0, 100));
}

} // namespace

QString AttemptHistoryStore::key(qint64 userId)
{
    return kCurrentPrefix + QString::number(userId);
}

std::vector<Json> AttemptHistoryStore::decodeList(const QString &text)
{
    std::vector<Json> out;
    Json value;
    try {
        value = json::parse(text.toStdString());
    } catch (const std::exception &) {
        return out;
    }
    if (!value.is_array())
        return out;
    for (const Json &element : value) {
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

std::vector<Json> AttemptHistoryStore::readAll(qint64 userId)
{
    std::vector<Json> out;
    Preferences::transaction([&] { out = readAllUnlocked(userId); });
    return out;
}

void AttemptHistoryStore::add(const Json &entry, qint64 userId)
{
    Preferences::transaction([&] {
        std::vector<Json> list = readAllUnlocked(userId);
        const Json &id = json::at(entry, "attempt_id");
        if (!id.is_null()) {
            const std::string idText = json::textForm(id);
            if (!idText.empty()) {
                std::erase_if(list, [&](const Json &e) {
                    const Json &other = json::at(e, "attempt_id");
                    return !other.is_null() && json::textForm(other) == idText;
                });
            }
        }
        list.insert(list.begin(), entry);
        if (list.size() > size_t(kMaxEntries))
            list.resize(kMaxEntries);
        Json array = Json::array();
        for (Json &e : list)
            array.push_back(std::move(e));
        Preferences::setString(key(userId), QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace)));
    });
}

void AttemptHistoryStore::clear(qint64 userId)
{
    Preferences::remove(key(userId));
}

QString AttemptHistoryStore::timestampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json AttemptHistoryStore::entryFromRow(const Json &row)
{
    Json entry = Json::object();
    const Json &id = json::at(row, "attempt_id");
    entry["attempt_id"] = id.is_null() ? Json(nullptr) : Json(json::textForm(id));

    const Json &percent = json::at(row, "percent");
    double p = 0;
    if (percent.is_number())
        p = percent.get<double>();
    else if (percent.is_string())
        p = json::parseDouble(percent.get_ref<const std::string &>()).value_or(0);
    // JSON cannot carry NaN or infinity; such a score is no score.
    entry["percent"] = std::isfinite(p) ? p : 0.0;

    entry["subject"] = json::readText(row, "subject", "");
    entry["exam_body"] = json::readText(row, "exam_body", "");
    entry["year"] = json::readText(row, "year", "");
    const Json &ts = json::at(row, "ts");
    entry["ts"] = ts.is_null() ? timestampNow().toStdString() : json::textForm(ts);

    Json topics = Json::object();
    const Json &topicPercents = json::at(row, "topic_percent");
    if (topicPercents.is_object()) {
        for (auto it = topicPercents.begin(); it != topicPercents.end(); ++it)
            topics[it.key()] = topicPercent(it.value());
    }
    entry["topic_scores"] = std::move(topics);
    return entry;
}

QCoro::Task<void> AttemptHistoryStore::syncFromServer(qint64 userId)
{
    const std::vector<Json> rows = co_await ApiService::studentAttempts();
    // Built before anything is touched, then written in one transaction: the
    // list is either the old one or the service's, never half of each.
    std::vector<Json> entries;
    entries.reserve(rows.size());
    for (const Json &row : rows)
        entries.push_back(entryFromRow(row));
    Preferences::transaction([&] {
        clear(userId);
        for (const Json &entry : entries)
            add(entry, userId);
    });
}

} // namespace zorvane
