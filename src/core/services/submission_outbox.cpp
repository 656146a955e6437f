/*
 * Stores finished submissions as a JSON array under one preference key and delivers them when a
 * matching student is signed in. add appends an entry; flush reads the token and user, picks the
 * entries that belong to them, obtains an attempt where none is recorded, submits, and removes
 * each entry after success. A timer, a profile change and startRetrying itself all trigger flush,
 * and m_flushing keeps those runs from overlapping.
 */
#include "submission_outbox.h"

#include "api_exception.h"
#include "core/session/app_session.h"
#include "preferences.h"
#include "token_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QUuid>
#include <cstdio>

namespace zorvane {

namespace {

// Missing, blank, unparsable or non-array text all yield an empty array, so callers can iterate or
// append without checking.
Json readList()
{
    const auto text = Preferences::getString(QString::fromLatin1(SubmissionOutbox::kKey));
    if (!text || text->trimmed().isEmpty())
        return Json::array();
    try {
        Json list = json::parse(text->toStdString());
        return list.is_array() ? list : Json::array();
    } catch (const std::exception &e) {
        fprintf(stderr, "Unsent submissions cannot be read: %s\n", e.what());
        return Json::array();
    }
}

void writeList(const Json &list)
{
    Preferences::setString(QString::fromLatin1(SubmissionOutbox::kKey), QString::fromStdString(list.dump()));
}

SubmissionOutbox::Entry entryOf(const Json &j)
{
    SubmissionOutbox::Entry e;
    e.id = json::qTextForm(json::at(j, "id"));
    // A null id stays absent rather than becoming 0, so flush can tell an unknown user from a real
    // one.
    e.userId = json::at(j, "user_id").is_null() ? std::nullopt : json::intOf(json::at(j, "user_id"));
    e.tokenDigest = QString::fromStdString(json::readText(j, "token_digest"));
    e.paperId = json::readInt(json::at(j, "paper_id"), 0);
    e.attemptId = json::at(j, "attempt_id").is_null() ? std::nullopt : json::intOf(json::at(j, "attempt_id"));
    const Json &answers = json::at(j, "answers");
    // JSON object keys are text, so "12" is turned back into the number 12; a key that does not
    // parse as an integer is skipped.
    if (answers.is_object())
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (auto n = json::parseInt(it.key()))
                e.answers.set(*n, json::qTextForm(it.value()));
    e.timeSpentSeconds = json::readInt(json::at(j, "time_spent_seconds"), 0);
    return e;
}

} // namespace

SubmissionOutbox::SubmissionOutbox(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_flushing)
            flush();
    });
}

SubmissionOutbox *SubmissionOutbox::instance()
{
    static SubmissionOutbox *o = new SubmissionOutbox(QCoreApplication::instance());
    return o;
}

QString SubmissionOutbox::tokenDigest(const QString &token)
{
    // The hash is deterministic, so flush can recognise the same token later by comparing digests.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SubmissionOutbox::add(qint64 paperId, std::optional<qint64> attemptId, const AnswerMap &answers,
                              qint64 timeSpentSeconds, std::optional<qint64> userId, const QString &token)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json entry = Json::object();
    entry["id"] = id.toStdString();
    entry["user_id"] = userId ? Json(*userId) : Json(nullptr);
    // Only a digest: the token itself never enters the preference store.
    entry["token_digest"] = token.isEmpty() ? std::string() : tokenDigest(token).toStdString();
    entry["paper_id"] = paperId;
    entry["attempt_id"] = attemptId ? Json(*attemptId) : Json(nullptr);
    // The request body builder is reused so answers are kept in the form it produces. Only
    // "answers" is taken from it; the 0 passed as time is discarded and the real time is stored
    // separately below.
    entry["answers"] = json::parse(ApiService::submitBody(answers, 0).toStdString())["answers"];
    entry["time_spent_seconds"] = timeSpentSeconds;
    // The list is read inside the transaction, so the entry is appended to what is stored at that
    // moment and not to an earlier copy.
    Preferences::transaction([&] {
        Json list = readList();
        list.push_back(entry);
        writeList(list);
    });
    return id;
}

std::vector<SubmissionOutbox::Entry> SubmissionOutbox::entries()
{
    std::vector<Entry> out;
    for (const Json &j : readList())
        out.push_back(entryOf(j));
    return out;
}

void SubmissionOutbox::remove(const QString &id)
{
    // Rewrites the list without the matching entry; an unknown id leaves the entries as they were.
    Preferences::transaction([&] {
        Json list = readList();
        Json kept = Json::array();
        for (const Json &j : list)
            if (json::qTextForm(json::at(j, "id")) != id)
                kept.push_back(j);
        writeList(kept);
    });
}

void SubmissionOutbox::setAttempt(const QString &id, qint64 attemptId)
{
    Preferences::transaction([&] {
        Json list = readList();
        for (Json &j : list)
            if (json::qTextForm(json::at(j, "id")) == id)
                j["attempt_id"] = attemptId;
        writeList(list);
    });
}

QCoro::Task<int> SubmissionOutbox::flush()
{
    SubmissionOutbox *self = instance();
    // The flag is set before the first co_await, so a second call made while this one is suspended
    // returns 0 at once.
    if (self->m_flushing)
        co_return 0;
    self->m_flushing = true;
    int delivered = 0;
    try {
        const std::optional<QString> token = co_await TokenStore::read();
        const std::optional<qint64> user = AppSession::userId();
        // Without a stored token the digest stays empty, and the check in the loop then skips
        // every entry, even one whose user id matches.
        const QString digest = token && !token->isEmpty() ? tokenDigest(*token) : QString();
        // entries() returns a separate copy, so setAttempt and remove can rewrite the stored list
        // during the loop without disturbing the iteration.
        for (const Entry &e : entries()) {
            // An entry kept for user 7 still matches user 7 after a new sign-in changed the token.
            // One kept without a user id can match only through its digest, and empty digests
            // never count as equal.
            const bool mine = (e.userId && user && *e.userId == *user) || (!e.tokenDigest.isEmpty() && e.tokenDigest == digest);
            if (!mine || digest.isEmpty())
                continue;
            try {
                qint64 attempt = 0;
                if (e.attemptId) {
                    attempt = *e.attemptId;
                } else {
                    attempt = co_await ApiService::startAttempt(e.paperId);
                    // Kept at once, so a retry submits this attempt rather than starting another.
                    setAttempt(e.id, attempt);
                }
                co_await ApiService::submitAttempt(e.answers, attempt, e.timeSpentSeconds);
                // Reached only when submitAttempt did not throw; after a failure the entry stays
                // stored for a later flush.
                remove(e.id);
                ++delivered;
            } catch (const std::exception &ex) {
                fprintf(stderr, "Unsent submission kept for later: %s\n", qPrintable(displayText(ex)));
                break; // the service is not taking submissions now; try again later
            }
        }
    } catch (const std::exception &ex) {
        fprintf(stderr, "Unsent submissions not sent: %s\n", qPrintable(displayText(ex)));
    }
    // Both outcomes reach this line because exceptions are caught above; a flag left set would
    // block every later flush.
    self->m_flushing = false;
    co_return delivered;
}

void SubmissionOutbox::startRetrying(int intervalMs)
{
    // Calling this again restarts the timer with the new interval, while m_watchingSession
    // prevents a second connection that would call flush twice per profile change.
    m_timer.start(intervalMs);
    if (!m_watchingSession) {
        m_watchingSession = true;
        connect(AppSession::instance(), &AppSession::meChanged, this, [this] {
            if (!m_flushing)
                flush();
        });
    }
    // Tries at once instead of waiting for the first interval to pass.
    flush();
}

} // namespace zorvane
