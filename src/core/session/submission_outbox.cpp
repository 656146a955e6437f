/*
 * Keeps submissions as a JSON list under one preference key and sends them to the service. add
 * appends an entry; flush picks the due entries of the signed-in student and hands them one at a
 * time to deliver, which reads the entry again and passes it to send. send starts an attempt if
 * there is none, submits it and writes the outcome back. Changes to the list read and rewrite it
 * inside one store transaction. m_flushing and m_inFlight hold off overlapping sends, since other
 * calls can run while a coroutine waits for the service.
 */
#include "submission_outbox.h"

#include "core/services/attempt_history_store.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace zorvane {

namespace {

// Both the due check in flush and the next retry time in send read this clock, so moving it in a
// test moves them together.
std::function<qint64()> g_now = [] { return QDateTime::currentMSecsSinceEpoch(); };

Json readList()
{
    const auto text = Preferences::getString(QString::fromLatin1(SubmissionOutbox::kKey));
    if (!text || text->trimmed().isEmpty())
        return Json::array();
    try {
        Json list = json::parse(text->toStdString());
        return list.is_array() ? list : Json::array();
    } catch (const std::exception &e) {
        // Damaged text is kept aside rather than written over, so nothing in it
        // is lost for good; the outbox starts again empty.
        qCWarning(log::outbox, "Unsent submissions cannot be read: %s", e.what());
        Preferences::setString(QString::fromLatin1(SubmissionOutbox::kKey) + QStringLiteral("_unreadable"), *text);
        return Json::array();
    }
}

void writeList(const Json &list)
{
    Preferences::setString(QString::fromLatin1(SubmissionOutbox::kKey), QString::fromStdString(list.dump()));
}

// Gives nullopt for a null value, so an unknown user or attempt stays distinct from id 0.
std::optional<qint64> optionalInt(const Json &j, std::string_view key)
{
    const Json &v = json::at(j, key);
    return v.is_null() ? std::nullopt : json::intOf(v);
}

// Reads leniently: a missing or odd field takes a default instead of failing the whole list.
// Answers whose key is not a number are skipped, and a state other than "parked" counts as
// pending.
SubmissionOutbox::Entry entryOf(const Json &j)
{
    SubmissionOutbox::Entry e;
    e.id = json::qTextForm(json::at(j, "id"));
    e.userId = optionalInt(j, "user_id");
    e.tokenDigest = QString::fromStdString(json::readText(j, "token_digest"));
    e.paperId = json::readInt(json::at(j, "paper_id"), 0);
    e.attemptId = optionalInt(j, "attempt_id");
    const Json &answers = json::at(j, "answers");
    if (answers.is_object())
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (auto n = json::parseInt(it.key()))
                e.answers.set(*n, json::qTextForm(it.value()));
    // Left unset when the entry has no list, which is not the same as an empty list; add writes
    // the field only when the submission carried one.
    const Json &numbers = json::at(j, "question_numbers");
    if (numbers.is_array()) {
        QList<qint64> list;
        for (const Json &n : numbers)
            if (auto v = json::intOf(n))
                list << *v;
        e.questionNumbers = list;
    }
    e.timeSpentSeconds = json::readInt(json::at(j, "time_spent_seconds"), 0);
    e.subject = QString::fromStdString(json::readText(j, "subject"));
    e.sittingId = QString::fromStdString(json::readText(j, "sitting_id"));
    e.parked = json::at(j, "state").is_string() && json::at(j, "state").get<std::string>() == "parked";
    e.status = int(json::readInt(json::at(j, "status"), 0));
    e.message = QString::fromStdString(json::readText(j, "message"));
    e.tries = int(json::readInt(json::at(j, "tries"), 0));
    e.nextTryMs = json::readInt(json::at(j, "next_try_ms"), 0);
    return e;
}

// Changes one entry in place, inside one transaction; false when it is gone.
bool update(const QString &id, const std::function<void(Json &)> &change)
{
    // The entry is looked up inside the transaction, so the change applies to what is stored now
    // and not to a copy read before a network wait. When the entry is gone, nothing is written and
    // a discarded submission does not come back.
    bool found = false;
    Preferences::transaction([&] {
        Json list = readList();
        for (Json &j : list)
            if (json::qTextForm(json::at(j, "id")) == id) {
                change(j);
                found = true;
            }
        if (found)
            writeList(list);
    });
    return found;
}

void removeEntry(const QString &id)
{
    Preferences::transaction([&] {
        Json list = readList();
        Json kept = Json::array();
        for (const Json &j : list)
            if (json::qTextForm(json::at(j, "id")) != id)
                kept.push_back(j);
        writeList(kept);
    });
}

bool belongsTo(const SubmissionOutbox::Entry &e, std::optional<qint64> user, const QString &digest)
{
    // Either match is enough. An entry kept before the profile was known has no user id and
    // matches through the digest of the same token; an entry with a known user id still matches
    // after a new sign-in has changed the token. Two missing digests do not count as a match.
    return (e.userId && user && *e.userId == *user) || (!e.tokenDigest.isEmpty() && e.tokenDigest == digest);
}

// Without the token at hand, the profile alone tells whose entries are shown.
bool belongsToSignedIn(const SubmissionOutbox::Entry &e)
{
    const std::optional<qint64> user = AppSession::userId();
    return e.userId && user && *e.userId == *user;
}

} // namespace

SubmissionOutbox::SubmissionOutbox(QObject *parent) : QObject(parent)
{
    // The timer only starts a pass when none is running; flush makes the same check for its other
    // callers.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_flushing)
            flush();
    });
}

SubmissionOutbox *SubmissionOutbox::instance()
{
    // Parented to the application object, so the first call belongs after QCoreApplication has
    // been created.
    static SubmissionOutbox *o = new SubmissionOutbox(QCoreApplication::instance());
    return o;
}

void SubmissionOutbox::setClock(std::function<qint64()> nowMs)
{
    // An empty function puts the system clock back.
    g_now = nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString SubmissionOutbox::tokenDigest(const QString &token)
{
    // Equal tokens give equal digests, so flush can compare owners without the token being stored
    // in the entry.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

SubmissionOutbox::Outcome SubmissionOutbox::outcomeOfStatus(int status)
{
    // The order of the tests matters, because the last line takes whatever is left. 409 must be
    // caught here and 408 and 429 below, or they would be parked with the other 4xx codes. Status
    // 0, which send uses when there was no usable answer, means retry; 404 or 422 ends up parked.
    if ((status >= 200 && status <= 299) || status == 409)
        return Outcome::Delivered; // 409: an earlier send got through, its answer did not
    if (status == 401)
        return Outcome::SignInAgain;
    if (status == 408 || status == 429 || status >= 500 || status <= 0)
        return Outcome::RetryLater;
    return Outcome::Parked;
}

qint64 SubmissionOutbox::retryDelayMs(int tries)
{
    const qint64 minute = 60 * 1000;
    // Tries 1 to 5 wait 1, 2, 4, 8 and 16 minutes; try 6 would give 32 and is cut to 30. The clamp
    // keeps the shift between 0 and 5 for a count of zero or a very large one.
    const int doublings = std::clamp(tries - 1, 0, 5);
    return std::min<qint64>(minute << doublings, 30 * minute);
}

QString SubmissionOutbox::add(const Submission &s)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json entry = Json::object();
    entry["id"] = id.toStdString();
    entry["user_id"] = s.userId ? Json(*s.userId) : Json(nullptr);
    // Only a digest: the token itself never enters the preference store.
    entry["token_digest"] = s.tokenDigest.toStdString();
    entry["paper_id"] = s.paperId;
    entry["attempt_id"] = s.attemptId ? Json(*s.attemptId) : Json(nullptr);
    // Taking the answers from the request body keeps them in the form the service is sent. The 0
    // is only a filler for the time spent, since nothing but "answers" is used from that body.
    entry["answers"] = json::parse(ApiService::submitBody(s.answers, 0).toStdString())["answers"];
    if (s.questionNumbers) {
        Json numbers = Json::array();
        for (qint64 n : *s.questionNumbers)
            numbers.push_back(n);
        entry["question_numbers"] = std::move(numbers);
    }
    entry["time_spent_seconds"] = s.timeSpentSeconds;
    entry["subject"] = s.subject.toStdString();
    if (!s.sittingId.isEmpty())
        entry["sitting_id"] = s.sittingId.toStdString();
    entry["state"] = "pending";
    entry["tries"] = 0;
    // Zero lies before the current time, so the entry is due at the next flush.
    entry["next_try_ms"] = 0;
    Preferences::transaction([&] {
        Json list = readList();
        list.push_back(entry);
        writeList(list);
    });
    emit instance()->changed();
    return id;
}

std::vector<SubmissionOutbox::Entry> SubmissionOutbox::entries()
{
    std::vector<Entry> out;
    for (const Json &j : readList())
        out.push_back(entryOf(j));
    return out;
}

int SubmissionOutbox::waitingCount()
{
    // A count for display: a store that cannot be read shows as 0, whereas parked lets the error
    // through.
    try {
        const auto all = entries();
        return int(std::count_if(all.begin(), all.end(), belongsToSignedIn));
    } catch (const std::exception &) {
        return 0;
    }
}

std::vector<SubmissionOutbox::Entry> SubmissionOutbox::parked()
{
    std::vector<Entry> out;
    for (Entry &e : entries())
        if (e.parked && belongsToSignedIn(e))
            out.push_back(std::move(e));
    return out;
}

void SubmissionOutbox::discard(const QString &id)
{
    removeEntry(id);
    emit instance()->changed();
}

// The id is taken by value because the coroutine still needs it after the wait, when a caller's
// string may be gone.
QCoro::Task<SubmissionOutbox::Delivery> SubmissionOutbox::deliver(QString id, std::optional<int> timeoutMs)
{
    SubmissionOutbox *self = instance();
    // There is no suspension between this check and the insert below, so two callers on the same
    // thread cannot both send one entry.
    if (self->m_inFlight.contains(id))
        co_return Delivery{Outcome::Busy, std::nullopt, QString()};
    std::optional<Entry> entry;
    try {
        // Reading the entry afresh picks up an attempt id stored by an earlier try, and notices
        // one removed since flush took its list.
        for (Entry &e : entries())
            if (e.id == id)
                entry = std::move(e);
    } catch (const std::exception &e) {
        co_return Delivery{Outcome::RetryLater, std::nullopt, displayText(e)};
    }
    if (!entry)
        co_return Delivery{Outcome::Busy, std::nullopt, QString()}; // delivered or discarded meanwhile
    self->m_inFlight.insert(id);
    const Delivery d = co_await send(std::move(*entry), timeoutMs);
    // send turns its failures into a Delivery, so this line is reached after a failed send too; an
    // id left in the set would make later calls answer Busy.
    instance()->m_inFlight.remove(id);
    emit instance()->changed();
    co_return d;
}

QCoro::Task<SubmissionOutbox::Delivery> SubmissionOutbox::send(Entry e, std::optional<int> timeoutMs)
{
    Delivery d;
    d.attemptId = e.attemptId;
    int status = 0;
    try {
        if (!d.attemptId) {
            const qint64 started = co_await ApiService::startAttempt(e.paperId, timeoutMs);
            d.attemptId = started;
            // Kept at once, so a later try submits this attempt rather than starting another.
            update(e.id, [&](Json &j) { j["attempt_id"] = started; });
        }
        co_await ApiService::submitAttempt(e.answers, *d.attemptId, e.timeSpentSeconds, e.questionNumbers, timeoutMs);
        status = 200;
    } catch (const ApiException &ex) {
        status = ex.statusCode();
        d.message = displayText(ex);
    } catch (const AppError &ex) {
        // Raised before anything is sent: no token stored, or the credential store is silent.
        d.message = displayText(ex);
        // Only the start of the message tells a missing token from other local errors, so it must
        // keep matching the text raised there. A missing token is handled like a 401; the others
        // get 0 and are retried.
        status = ex.text().startsWith(QLatin1String("No auth token")) ? 401 : 0;
    } catch (const std::exception &ex) {
        d.message = displayText(ex);
        status = 0;
    }
    d.outcome = outcomeOfStatus(status);
    try {
        switch (d.outcome) {
        case Outcome::Delivered:
            // The sitting's history entry, written before the service had an
            // attempt for it, takes its number as the entry goes: the history
            // then names this attempt once, however its record comes back.
            Preferences::transaction([&] {
                removeEntry(e.id);
                if (e.userId && d.attemptId && !e.sittingId.isEmpty())
                    AttemptHistoryStore::setAttemptId(*e.userId, e.sittingId, *d.attemptId);
            });
            break;
        case Outcome::Parked:
            qCWarning(log::outbox, "Submission refused by the service (%d): %s", status, qPrintable(d.message));
            update(e.id, [&](Json &j) {
                j["state"] = "parked";
                j["status"] = status;
                j["message"] = d.message.toStdString();
            });
            break;
        case Outcome::RetryLater:
            qCInfo(log::outbox, "Unsent submission kept for later: %s", qPrintable(d.message));
            update(e.id, [&](Json &j) {
                // The count comes from the stored entry. A first failure stores tries 1 and a time
                // 60000 ms ahead; a second stores 2 and 120000 ms.
                const int tries = int(json::readInt(json::at(j, "tries"), 0)) + 1;
                j["tries"] = tries;
                j["next_try_ms"] = g_now() + retryDelayMs(tries);
                j["status"] = status;
                j["message"] = d.message.toStdString();
            });
            break;
        case Outcome::SignInAgain:
        // Nothing is written for a refused token: tries and retry time stay as they were, so the
        // entry is not held back by a wait after the next sign-in.
        case Outcome::Busy:
            break;
        }
    } catch (const std::exception &ex) {
        // The entry stays as it was; a delivered one is sent again later and the
        // service answers that it has it already.
        qCWarning(log::outbox, "Unsent submissions could not be updated: %s", qPrintable(displayText(ex)));
    }
    co_return d;
}

QCoro::Task<int> SubmissionOutbox::flush()
{
    SubmissionOutbox *self = instance();
    if (self->m_flushing)
        co_return 0;
    self->m_flushing = true;
    int delivered = 0;
    try {
        const std::vector<Entry> all = entries();
        // Nothing waiting: the credential store is not even asked.
        if (!all.empty()) {
            // The token is read once per pass, and its digest decides ownership for the entries
            // below. Without a token the digest is empty and the loop skips them all.
            const std::optional<QString> token = co_await TokenStore::read();
            const std::optional<qint64> user = AppSession::userId();
            const QString digest = token && !token->isEmpty() ? tokenDigest(*token) : QString();
            for (const Entry &e : all) {
                if (digest.isEmpty() || e.parked || !belongsTo(e, user, digest) || e.nextTryMs > g_now())
                    continue;
                const Delivery d = co_await deliver(e.id);
                if (d.outcome == Outcome::Delivered)
                    ++delivered;
                if (d.outcome == Outcome::SignInAgain)
                    break; // the same token is refused for every one of them
            }
        }
    } catch (const std::exception &ex) {
        qCWarning(log::outbox, "Unsent submissions not sent: %s", qPrintable(displayText(ex)));
    }
    // Outside the try block, so the flag is cleared after an error as well; left set, it would
    // stop later passes.
    instance()->m_flushing = false;
    co_return delivered;
}

void SubmissionOutbox::startRetrying(int intervalMs)
{
    m_timer.start(intervalMs);
    // A repeated call restarts the timer with the new interval but must not connect again, or each
    // profile change would trigger several handlers.
    if (!m_watchingSession) {
        m_watchingSession = true;
        connect(AppSession::instance(), &AppSession::meChanged, this, [this] {
            if (!m_flushing)
                flush();
        });
    }
    // The returned task is dropped on purpose: a QCoro task starts running when called and needs
    // no one to await it.
    flush();
}

} // namespace zorvane
