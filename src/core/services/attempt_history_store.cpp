/*
 * Keeps a user's attempts as one JSON array in a preference string and combines them with rows
 * fetched from the service. Adding, numbering and syncing follow one path: readAllUnlocked loads
 * the list, the change is made on a vector, and the whole array is written back under the current
 * key, all within one Preferences::transaction. Attempt ids are compared by their text form, so a
 * number and the same digits held as text count as one id. Both add and merged cut the list to
 * kMaxEntries.
 */
#include "attempt_history_store.h"

#include "api_service.h"
#include "preferences.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

const QString kCurrentPrefix = QStringLiteral("attempt_history_v1_user_");
const QString kSharedKey = QStringLiteral("attempt_history");

// Text of nothing but spaces counts as missing, so readAllUnlocked goes on to the next key instead
// of decoding it.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

// Must run inside a Preferences::transaction, which it does not open itself. Even a plain read
// needs one, because the copy forward below writes.
std::vector<Json> readAllUnlocked(qint64 userId)
{
    const QString current = AttemptHistoryStore::key(userId);
    const std::optional<QString> stored = Preferences::getString(current);
    // Text under the current key ends the search even when it decodes to nothing: a stored "[]" is
    // an empty history, not a reason to try the earlier keys.
    if (hasText(stored))
        return AttemptHistoryStore::decodeList(*stored);

    // Earlier formats are read, copied forward and left in place.
    const QString id = QString::number(userId);
    const QStringList earlier{QStringLiteral("attempt_history_user_") + id,
                              QStringLiteral("attempt_history_v0_user_") + id, kSharedKey};
    // The first earlier key with text wins, the per-user ones before the shared one; the contents
    // of several keys are not joined.
    for (const QString &oldKey : earlier) {
        const std::optional<QString> old = Preferences::getString(oldKey);
        if (!hasText(old))
            continue;
        // Copied as raw text, before decoding, so the next read stops at the current key.
        Preferences::setString(current, *old);
        return AttemptHistoryStore::decodeList(*old);
    }
    return {};
}

// "" for an entry without an attempt id.
std::string attemptIdOf(const Json &entry)
{
    const Json &id = json::at(entry, "attempt_id");
    return id.is_null() ? std::string() : json::textForm(id);
}

// Brings a score to a whole number from 0 to 100, whatever JSON type it has: 87.9 becomes 87, 140
// becomes 100, and text that parseInt rejects becomes 0.
int topicPercent(const Json &value)
{
    qint64 whole = 0;
    if (value.is_number_integer()) {
        whole = value.get<std::int64_t>();
    } else if (value.is_number()) {
        const double d = value.get<double>();
        // Clamped before the cast, because converting a double beyond the range of qint64 is
        // undefined behaviour. For example, 1e300 becomes 101 here and 100 in the final clamp; NaN
        // and infinity become 0.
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

// Text that does not parse, or is not an array, gives an empty list instead of an exception.
// Elements that are not objects are dropped, so callers can look up members in whatever is
// returned.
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
        // An entry whose id is null or empty replaces nothing, so several sittings without a
        // number can stand side by side until setAttemptId gives them one.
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
        // The new entry is already in front, so the cut falls on the back: with 200 stored, adding
        // another drops the last.
        if (list.size() > size_t(kMaxEntries))
            list.resize(kMaxEntries);
        Json array = Json::array();
        for (Json &e : list)
            array.push_back(std::move(e));
        // The replace handler puts U+FFFD where a string holds invalid UTF-8; with the default
        // handler dump would throw and the list would not be written.
        Preferences::setString(key(userId), QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace)));
    });
}

bool AttemptHistoryStore::setAttemptId(qint64 userId, const QString &sittingId, qint64 attemptId)
{
    if (sittingId.isEmpty())
        return false;
    bool taken = false;
    Preferences::transaction([&] {
        std::vector<Json> list = readAllUnlocked(userId);
        const std::string wanted = sittingId.toStdString();
        const std::string idText = std::to_string(attemptId);
        // The service's row for that attempt may have arrived meanwhile: the
        // sitting's own entry takes its number, and the row's copy goes.
        std::erase_if(list, [&](const Json &e) {
            const Json &other = json::at(e, "attempt_id");
            const Json &sitting = json::at(e, "sitting_id");
            // The sitting's own entry is spared even if it already has this number. Repeating a
            // call that succeeded therefore erases nothing of the sitting, finds no unnumbered
            // entry below and returns false.
            return !other.is_null() && json::textForm(other) == idText && !(sitting.is_string() && sitting.get<std::string>() == wanted);
        });
        for (Json &e : list) {
            const Json &sitting = json::at(e, "sitting_id");
            if (sitting.is_string() && sitting.get<std::string>() == wanted && json::at(e, "attempt_id").is_null()) {
                // Kept as text, as entryFromRow does, so a later merge finds this entry under the
                // same id.
                e["attempt_id"] = idText;
                taken = true;
                break;
            }
        }
        // Without an entry to take the number, the edited list is not written, so a row's copy
        // erased above stays in the store.
        if (!taken)
            return;
        Json array = Json::array();
        for (Json &e : list)
            array.push_back(std::move(e));
        Preferences::setString(key(userId), QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace)));
    });
    return taken;
}

void AttemptHistoryStore::clear(qint64 userId)
{
    Preferences::remove(key(userId));
}

// The fields run from year to milliseconds at fixed width, so comparing two of these texts as
// strings, as merged does, orders them by time.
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
    // Takes a number or numeric text and leaves 0 for anything else. Unlike a topic's score, the
    // value is neither rounded nor limited to 100.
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

// One matching id is enough. An absent or empty argument is not compared at all, so it cannot
// match entries that lack that id.
bool AttemptHistoryStore::find(qint64 userId, const std::optional<QString> &attemptId, const QString &sittingId)
{
    const std::string attempt = attemptId ? attemptId->toStdString() : std::string();
    const std::string sitting = sittingId.toStdString();
    for (const Json &e : readAll(userId)) {
        if (!attempt.empty() && attemptIdOf(e) == attempt)
            return true;
        if (!sitting.empty() && json::readText(e, "sitting_id", "") == sitting)
            return true;
    }
    return false;
}

QString AttemptHistoryStore::newSittingId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Works on its own copy of the list and stores nothing; the caller has to write the result.
std::vector<Json> AttemptHistoryStore::merged(std::vector<Json> local, const std::vector<Json> &rows)
{
    for (const Json &row : rows) {
        const Json fromRow = entryFromRow(row);
        const std::string id = attemptIdOf(fromRow);
        auto same = id.empty() ? local.end()
                               : std::find_if(local.begin(), local.end(),
                                              [&](const Json &e) { return attemptIdOf(e) == id; });
        if (same == local.end()) {
            // In front, as add puts it: rows recorded at the same moment end
            // up last received first.
            local.insert(local.begin(), fromRow);
            continue;
        }
        // The service's figures for what it holds; the rest is the device's.
        Json &entry = *same;
        // These tests look at the row, not at fromRow, because entryFromRow fills gaps with
        // defaults: 0, an empty object, the current time. Copying those blindly would turn a local
        // score of 72 into 0 when the row has no percent.
        if (!json::at(row, "percent").is_null())
            entry["percent"] = fromRow["percent"];
        if (json::at(row, "topic_percent").is_object())
            entry["topic_scores"] = fromRow["topic_scores"];
        if (!json::at(row, "ts").is_null())
            entry["ts"] = fromRow["ts"];
        // Here the device's text wins, and the row only fills in what is blank.
        for (const char *key : {"subject", "exam_body", "year"}) {
            if (json::readText(entry, key, "").empty())
                entry[key] = fromRow[key];
        }
    }
    // Newest first by time of record, whichever side wrote the entry; ties keep
    // their order.
    std::stable_sort(local.begin(), local.end(), [](const Json &a, const Json &b) {
        // Compared as strings; an entry without a time reads as "" and goes to the end.
        return json::readText(a, "ts", "") > json::readText(b, "ts", "");
    });
    // Cut after sorting, so the entries lost are the oldest by time, whichever side they came
    // from.
    if (local.size() > size_t(kMaxEntries))
        local.resize(kMaxEntries);
    return local;
}

QCoro::Task<void> AttemptHistoryStore::syncFromServer(qint64 userId)
{
    // Fetched before the transaction opens, so the store is not held during the network wait, and
    // an exception from the fetch leaves before anything is written.
    const std::vector<Json> rows = co_await ApiService::studentAttempts();
    // Read, merged and written in one transaction: an entry added meanwhile is
    // neither lost nor half merged.
    Preferences::transaction([&] {
        const std::vector<Json> list = merged(readAllUnlocked(userId), rows);
        Json array = Json::array();
        for (const Json &e : list)
            array.push_back(e);
        Preferences::setString(key(userId), QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace)));
    });
}

} // namespace zorvane
