#pragma once

#include "core/json/json_text.h"

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace zorvane {

// The signed-in user's finished attempts on this device, most recently added
// first, at most 200, one per service attempt id. Nothing is held in memory:
// every call reads and writes the preference store.
class AttemptHistoryStore
{
public:
    static constexpr int kMaxEntries = 200;

    // The user's entries in stored order. When the current key is missing or
    // blank, an earlier key's contents are copied under it and returned.
    static std::vector<Json> readAll(qint64 userId);
    // Puts the entry first, dropping any entry with the same attempt id (by
    // text form) and the oldest beyond 200. One transaction, so a concurrent
    // writer cannot lose an entry.
    static void add(const Json &entry, qint64 userId);
    // The service attempt a sitting recorded without one came to have: written
    // into the entry of that sitting id, unless it has an attempt id already.
    // Gives whether an entry took it.
    static bool setAttemptId(qint64 userId, const QString &sittingId, qint64 attemptId);
    // Removes the current key only; earlier keys stay.
    static void clear(qint64 userId);
    // Whether the user's list holds the entry of a sitting: one with that
    // attempt id (by text form) or, when given, that sitting id.
    static bool find(qint64 userId, const std::optional<QString> &attemptId, const QString &sittingId);
    // Brings the service's records into the user's list by attempt id: a row
    // updates the score of the entry it matches and keeps what only the device
    // knows (the mock group, the sitting id); entries only on the device stay;
    // rows only at the service are added. A failed fetch changes nothing.
    static QCoro::Task<void> syncFromServer(qint64 userId);
    // The merge itself, newest first by "ts", at most 200.
    static std::vector<Json> merged(std::vector<Json> local, const std::vector<Json> &rows);

    static QString key(qint64 userId);
    static std::vector<Json> decodeList(const QString &text);
    // One service attempt row as a history entry.
    static Json entryFromRow(const Json &row);
    // "2026-03-01T14:05:09.123": local time, no zone, fractional seconds.
    static QString timestampNow();
    // A new id for one sitting, kept in its entry as "sitting_id".
    static QString newSittingId();
};

} // namespace zorvane
