/*
 * Works out the figures of the analytics screen from a user's stored attempts. A refresh updates
 * the profile, reads the attempts for the resulting user id and passes them to show(), which sorts
 * them newest first, derives the average, series, weakest topic, recent tiles and pace rows, and
 * emits changed once. Clearing the history ends in the same refresh, while reloadFromDevice()
 * skips the profile step and goes straight to the store. Request tickets make sure that, of
 * overlapping refreshes, only the latest one shows its result.
 */
#include "analytics_screen_state.h"

#include "core/json/ordered_map.h"
#include "core/logic/question_times.h"
#include "core/models/percent.h"
#include "core/services/attempt_history_store.h"
#include "core/session/app_session.h"
#include "core/theme/zorvane_theme.h"

#include <QColor>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

// The stamps are compared as text, so the order is by time only where their text form sorts that
// way. An entry without a stamp reads as "" and goes last in the newest-first order.
std::string tsOf(const Json &entry)
{
    const Json &ts = json::at(entry, "ts");
    return ts.is_null() ? std::string() : json::textForm(ts);
}

// A topic's score as recorded: numbers truncated toward zero, text read as a
// whole number, anything else 0. Out-of-range values are kept as they are.
qint64 topicValue(const Json &value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return 0;
        // Casting a double outside the range of qint64 is undefined, so it is clamped first to
        // bounds just inside that range. Within them only the fraction goes: -3.7 gives -3.
        return static_cast<qint64>(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
    }
    return json::parseInt(json::textForm(value)).value_or(0);
}

} // namespace

AnalyticsScreenState::AnalyticsScreenState(QObject *parent) : QObject(parent) {}

QString AnalyticsScreenState::averageText() const
{
    return QString::number(wholePercent(m_average)) + QLatin1Char('%');
}

double AnalyticsScreenState::ringFraction() const
{
    // Keeps the ring between empty and full even when the recorded percentages average below 0 or
    // above 100.
    return std::clamp(m_average / 100.0, 0.0, 1.0);
}

QVariantList AnalyticsScreenState::seriesForView() const
{
    QVariantList out;
    for (double v : m_series)
        out << v;
    return out;
}

std::vector<Json> AnalyticsScreenState::sortedByTs(std::vector<Json> entries)
{
    // Stable, so entries stamped alike keep their stored order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json &a, const Json &b) { return tsOf(a) > tsOf(b); });
    return entries;
}

// None for a percent that is missing, not a number or not finite. Callers can then leave the entry
// out instead of counting it as 0.
std::optional<double> AnalyticsScreenState::percentOf(const Json &entry)
{
    const Json &p = json::at(entry, "percent");
    if (!p.is_number())
        return std::nullopt;
    const double d = p.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Divides by the entries that have a percent, not by all of them: 60, none and 80 average to 70.
// With no percent at all the result is 0.
double AnalyticsScreenState::averageOf(const std::vector<Json> &sorted)
{
    double sum = 0;
    int count = 0;
    for (const Json &e : sorted) {
        if (const auto p = percentOf(e)) {
            sum += *p;
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

std::vector<double> AnalyticsScreenState::seriesOf(const std::vector<Json> &sorted)
{
    std::vector<double> out;
    // Walks the newest-first list backwards so that the series runs from oldest to newest.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (const auto p = percentOf(*it))
            out.push_back(*p);
    return out;
}

QString AnalyticsScreenState::weakestTopicAcrossAttempts(const std::vector<Json> &sorted)
{
    OrderedMap<std::string, std::vector<qint64>> scores;
    for (const Json &entry : sorted) {
        const Json &topics = json::at(entry, "topic_scores");
        if (!topics.is_object())
            continue;
        for (auto it = topics.begin(); it != topics.end(); ++it)
            scores[it.key()].push_back(topicValue(it.value()));
    }
    if (scores.empty())
        return QStringLiteral("No data yet");
    std::string weakest = scores.begin()->first;
    // Starts above 100 so that a topic with a perfect average can still be chosen. The strict
    // comparison below lets the earlier topic keep a tie. With Algebra at 40 and 60 and Optics at
    // 45, the averages are 50 and 45, so Optics is returned.
    double bound = 101.0;
    for (const auto &[topic, values] : scores) {
        double sum = 0;
        for (qint64 v : values)
            sum += double(v);
        const double avg = sum / double(values.size());
        if (avg < bound) {
            bound = avg;
            weakest = topic;
        }
    }
    return QString::fromStdString(weakest);
}

QVariantMap AnalyticsScreenState::tileOf(const Json &entry)
{
    QVariantMap tile;
    const std::optional<double> p = percentOf(entry);
    if (p) {
        tile[QStringLiteral("badge")] = QString::number(wholePercent(*p));
        // The status hues are the same in both modes, so the tile need not follow a switch.
        const Palette &palette = ZorvaneTheme::lightTheme();
        // Uses the unrounded percent, and exactly 50 takes the danger colour.
        tile[QStringLiteral("badgeColor")] = *p > 50 ? palette.success : palette.danger;
    } else {
        tile[QStringLiteral("badge")] = QStringLiteral("—");
        tile[QStringLiteral("badgeColor")] = ZorvaneTheme::lightTheme().neutral;
    }
    tile[QStringLiteral("title")] = QString::fromStdString(json::readText(entry, "subject", "")) + QStringLiteral(" - ")
                                    + QString::fromStdString(json::readText(entry, "exam_body", ""));
    tile[QStringLiteral("subtitle")] = QStringLiteral("Year ") + QString::fromStdString(json::readText(entry, "year", ""));
    return tile;
}

void AnalyticsScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    refreshTask();
}

void AnalyticsScreenState::refresh()
{
    m_started = true;
    refreshTask();
}

void AnalyticsScreenState::reloadFromDevice()
{
    // Before the first start there is nothing to update, and a refresh under way will read the
    // store itself.
    if (!m_started || m_loading)
        return;
    const std::optional<qint64> id = AppSession::userId();
    if (!id)
        return;
    try {
        show(AttemptHistoryStore::readAll(*id));
    } catch (const std::exception &) {
        // Unreadable now: what is shown stays.
    }
}

void AnalyticsScreenState::clearHistory()
{
    clearHistoryTask();
}

namespace {

// The user id after a profile refresh; a failed refresh leaves the last profile.
QCoro::Task<std::optional<qint64>> refreshedUserId()
{
    try {
        co_await AppSession::refreshMe();
    } catch (const std::exception &) {
    }
    co_return AppSession::userId();
}

} // namespace

QCoro::Task<void> AnalyticsScreenState::refreshTask()
{
    QPointer<AnalyticsScreenState> guard(this);
    // Taken before the first co_await, so that a refresh begun during the wait makes this one
    // stale.
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    emit changed();
    std::vector<Json> entries;
    try {
        const std::optional<qint64> id = co_await refreshedUserId();
        // The object may have been destroyed during the wait. The ticket check further down can
        // still run then, because the ticket is a local holding only a weak pointer.
        if (!guard)
            co_return;
        if (id)
            entries = AttemptHistoryStore::readAll(*id);
    } catch (const std::exception &) {
        // A store that cannot be read shows as an empty history.
    }
    // Returns with m_loading still set when a newer refresh has begun; that one clears it in its
    // own show().
    if (!ticket)
        co_return;
    show(std::move(entries));
}

QCoro::Task<void> AnalyticsScreenState::clearHistoryTask()
{
    QPointer<AnalyticsScreenState> guard(this);
    std::optional<qint64> id;
    try {
        id = co_await refreshedUserId();
    } catch (const std::exception &) {
    }
    // Without a user id there is no history to pick, so nothing is cleared and the screen stays as
    // it is.
    if (!guard || !id)
        co_return;
    try {
        AttemptHistoryStore::clear(*id);
    } catch (const std::exception &) {
        // Not reported: the reload shows what the store holds.
    }
    // Takes a new ticket, so an older refresh still waiting cannot put its result over this one.
    co_await refreshTask();
}

std::vector<AnalyticsScreenState::SubjectPace> AnalyticsScreenState::paceBySubject(const std::vector<Json> &sorted)
{
    std::vector<SubjectPace> out;
    for (const Json &entry : sorted) {
        const Json &seconds = json::at(entry, "seconds_per_question");
        const Json &pace = json::at(entry, "pace_seconds");
        // Only sittings with both a positive time and a positive target count, so the two means
        // cover the same sittings.
        if (!seconds.is_number() || !pace.is_number() || seconds.get<double>() <= 0 || pace.get<double>() <= 0)
            continue;
        const QString subject = QString::fromStdString(json::readText(entry, "subject", ""));
        if (subject.isEmpty())
            continue;
        // Subjects keep the order in which they are first met, which puts the one sat most
        // recently first.
        auto it = std::find_if(out.begin(), out.end(), [&](const SubjectPace &p) { return p.subject == subject; });
        if (it == out.end())
            it = out.insert(out.end(), SubjectPace{subject});
        // Running means, so each sitting weighs the same.
        ++it->sittings;
        // The count must already include this sitting. After one sitting at 40 seconds, a second
        // at 60 gives 40 + (60 - 40) / 2 = 50.
        it->seconds += (seconds.get<double>() - it->seconds) / it->sittings;
        it->pace += (pace.get<double>() - it->pace) / it->sittings;
    }
    return out;
}

void AnalyticsScreenState::show(std::vector<Json> entries)
{
    // Sorting comes first because the series, the recent tiles and the subject order all rely on
    // newest first.
    m_entries = sortedByTs(std::move(entries));
    m_average = averageOf(m_entries);
    m_series = seriesOf(m_entries);
    m_weakestTopic = weakestTopicAcrossAttempts(m_entries);
    m_recent.clear();
    for (size_t i = 0; i < m_entries.size() && i < size_t(kRecentCount); ++i)
        m_recent << tileOf(m_entries[i]);
    m_subjectPace.clear();
    const std::vector<SubjectPace> paces = paceBySubject(m_entries);
    // One maximum over times and targets puts all bars on the same scale. With 90 against 60 in
    // one subject and 45 against 60 in another, it is 90, and the time bars fill 1.0 and 0.5.
    double widest = 0;
    for (const SubjectPace &p : paces)
        widest = std::max({widest, p.seconds, p.pace});
    for (const SubjectPace &p : paces)
        m_subjectPace << QVariantMap{{QStringLiteral("subject"), p.subject},
                                     {QStringLiteral("seconds"), p.seconds},
                                     {QStringLiteral("pace"), p.pace},
                                     {QStringLiteral("secondsText"), question_times::durationText(std::llround(p.seconds))},
                                     {QStringLiteral("paceText"), question_times::durationText(std::llround(p.pace))},
                                     {QStringLiteral("fraction"), widest > 0 ? p.seconds / widest : 0},
                                     {QStringLiteral("paceFraction"), widest > 0 ? p.pace / widest : 0},
                                     {QStringLiteral("over"), p.seconds > p.pace}};
    // Cleared before the signal, so that bindings reading the state on changed see the new figures
    // and the end of loading together.
    m_loading = false;
    emit changed();
}

} // namespace zorvane
