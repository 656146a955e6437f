/*
 * Turns a MockRun into JSON text and back, and keeps that text in Preferences under a key made
 * from the user's name. Reading goes through decode, which refuses a run whose essential fields do
 * not fit together; load then moves the refused text to a side entry. The lookups for the current
 * user take their key from AppSession and turn a failed read into no run, while save, load and
 * clear let store errors reach the caller.
 */
#include "mock_run_store.h"

#include "core/errors/errors.h"
#include "core/errors/log.h"
#include "core/session/app_session.h"
#include "core/services/preferences.h"

namespace zorvane {

QString MockRunStore::key(const QString &user)
{
    return QStringLiteral("mock_run_v1_") + user;
}

Json MockRunStore::encode(const MockRun &run)
{
    Json j = Json::object();
    j["id"] = run.id.toStdString();
    j["plan"] = run.plan;
    j["subjectIndex"] = run.subjectIndex;
    j["globalRemaining"] = run.globalRemaining;
    j["current"] = run.current;
    j["results"] = run.results;
    return j;
}

std::optional<MockRun> MockRunStore::decode(const QString &text)
{
    Json j;
    try {
        j = json::parse(text.toStdString());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!j.is_object())
        return std::nullopt;
    MockRun run;
    const Json &id = json::at(j, "id");
    const Json &plan = json::at(j, "plan");
    const Json &subjects = json::at(plan, "subjects");
    // The index may be one past the last subject: with four subjects, 0 to 4 pass the check below
    // and 5 is refused. That bound also keeps the later narrowing to int harmless.
    const std::optional<qint64> index = json::intOf(json::at(j, "subjectIndex"));
    const std::optional<qint64> remaining = json::intOf(json::at(j, "globalRemaining"));
    // A run that cannot say what it sits, where it is or how long is left
    // cannot be resumed faithfully: none rather than a guess.
    if (!id.is_string() || id.get<std::string>().empty() || !plan.is_object() || !subjects.is_array()
        || !index || *index < 0 || *index > qint64(subjects.size()) || !remaining || *remaining < 0)
        return std::nullopt;
    run.id = QString::fromStdString(id.get<std::string>());
    run.plan = plan;
    run.subjectIndex = int(*index);
    run.globalRemaining = *remaining;
    // Damage here does not refuse the run: a current that is not an object becomes null, and
    // results that are not objects are dropped.
    const Json &current = json::at(j, "current");
    run.current = current.is_object() ? current : Json(nullptr);
    const Json &results = json::at(j, "results");
    if (results.is_array())
        for (const Json &r : results)
            if (r.is_object())
                run.results.push_back(r);
    return run;
}

void MockRunStore::save(const QString &user, const MockRun &run)
{
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw and the run would not be saved.
    Preferences::setString(key(user), QString::fromStdString(encode(run).dump(-1, ' ', false, Json::error_handler_t::replace)));
}

std::optional<MockRun> MockRunStore::load(const QString &user)
{
    const std::optional<QString> text = Preferences::getString(key(user));
    if (!text)
        return std::nullopt;
    std::optional<MockRun> run = decode(*text);
    if (!run) {
        qCWarning(log::store, "A saved mock run could not be read; it was set aside.");
        // The copy is written before the original is removed, so a failed write throws while the
        // original is still in place.
        Preferences::setString(key(user) + QStringLiteral("_unreadable"), *text);
        Preferences::remove(key(user));
    }
    return run;
}

QString MockRunStore::titleOf(const MockRun &run)
{
    const Json &subjects = json::at(run.plan, "subjects");
    const int count = subjects.is_array() ? int(subjects.size()) : 0;
    // The index counts from 0 and the title from 1: index 1 of four subjects shows 2/4. The
    // minimum keeps index 4 at 4/4 instead of 5/4.
    return json::qTextForm(json::at(run.plan, "examBody")) + QStringLiteral(" • ")
           + QString::number(qMin(run.subjectIndex + 1, count)) + QLatin1Char('/') + QString::number(count);
}

QString MockRunStore::currentUser()
{
    const std::optional<qint64> user = AppSession::userId();
    return user ? QString::number(*user) : QStringLiteral("guest");
}

std::optional<MockRun> MockRunStore::loadForCurrentUser()
{
    try {
        return load(currentUser());
    } catch (const std::exception &e) {
        qCWarning(log::store, "A saved mock run could not be read: %s", qPrintable(displayText(e)));
        return std::nullopt;
    }
}

QString MockRunStore::titleForCurrentUser()
{
    const std::optional<MockRun> run = loadForCurrentUser();
    return run ? titleOf(*run) : QString();
}

void MockRunStore::clear(const QString &user)
{
    Preferences::remove(key(user));
}

} // namespace zorvane
