/*
 * Gathers the profile, the service's summary and the device's attempt history, and turns them into
 * the dashboard's greeting, average, rank, points and streak. start() and refresh() both check for
 * a saved mock run and launch refreshTask(), which awaits load() and passes its result to show().
 * Only a missing profile fails the load through the service calls; without a summary the average
 * comes from the history. The static helpers hold the parsing and arithmetic and touch no members.
 */
#include "dashboard_screen_state.h"

#include "core/models/percent.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/session/app_session.h"
#include "core/session/mock_run_store.h"
#include "core/theme/category_colors.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

// A row's position is the index openExamCard() takes, so reordering the table changes both the
// cards shown and what each index opens.
struct ExamCardSpec
{
    const char *title;
    const char *subtitle;
    const char *icon;
    QRgb color;
    const char *examBody;  // empty: the Post-UTME university list
};

// The titles are shown as written, spaces and all; the exam body is what is sent.
const ExamCardSpec kExamCards[] = {
    {"UTME", "JAMB Practice", "school", category::red, "UTME"},
    {"POST-UTME", "University Prep", "account_balance", category::orange, ""},
    {"WAEC", "SSCE Practice", "menu_book", category::blue, "WAEC"},
    {"NECO", "National Exams", "edit_note", category::green, "NECO"},
    {"JUPEB ", "JUPEB  Practice", "badge", category::purple, "JUPEB"},
    {"IJMB", "IJMB Practice", "menu_book", category::amber, "IJMB"},
    {"NABTEB", "NABTEB Practice", "engineering", category::grey, "NABTEB"},
};

constexpr qint64 kDayMs = 86400LL * 1000;

// Converting a double beyond the 64-bit range is undefined, so the value is first held within
// ±9.0e18, just under 2^63. The fraction is cut towards zero: 12.9 gives 12 and -12.9 gives -12.
// NaN would pass through the clamp, so callers must give a finite number, as pickNum() does.
qint64 truncated(double v)
{
    return static_cast<qint64>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

// Local midnight at the start of the moment's local calendar day.
qint64 localDayStart(const QDateTime &moment)
{
    // Moments of the same local day give the same value, which lets the streak use it as a key for
    // the day.
    return QDateTime(moment.toLocalTime().date(), QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

DashboardScreenState::DashboardScreenState(QObject *parent) : QObject(parent)
{
    // A run is kept per student: known once the profile is, which at a start
    // with a stored sign-in is after the tab is built.
    connect(AppSession::instance(), &AppSession::meChanged, this, &DashboardScreenState::checkMockRun);
}

QString DashboardScreenState::greeting() const
{
    return QStringLiteral("Hi, ") + m_displayName + QStringLiteral("! 👋");
}

QString DashboardScreenState::streakText() const
{
    return QString::number(m_streakDays) + QStringLiteral(" Day Streak!");
}

QVariantList DashboardScreenState::examCards() const
{
    QVariantList out;
    for (const ExamCardSpec &c : kExamCards) {
        QVariantMap card;
        card[QStringLiteral("title")] = QString::fromUtf8(c.title);
        card[QStringLiteral("subtitle")] = QString::fromUtf8(c.subtitle);
        card[QStringLiteral("icon")] = QString::fromLatin1(c.icon);
        // fromRgba keeps the alpha byte of the colour; the plain QRgb constructor of QColor would
        // ignore it.
        card[QStringLiteral("color")] = QColor::fromRgba(c.color);
        card[QStringLiteral("examBody")] = QString::fromLatin1(c.examBody);
        out << card;
    }
    return out;
}

void DashboardScreenState::openExamCard(int index)
{
    // An index outside the table is ignored, so the array access below stays in range.
    if (index < 0 || index >= int(std::size(kExamCards)))
        return;
    const ExamCardSpec &c = kExamCards[index];
    if (*c.examBody == '\0') {
        Navigator::instance()->push(routes::postUtmeUniversities);
        return;
    }
    Navigator::instance()->push(routes::examDashboard,
                                {{QStringLiteral("examBody"), QString::fromLatin1(c.examBody)}});
}

QString DashboardScreenState::displayNameOf(const Json &profile)
{
    const QString name = QString::fromStdString(json::readText(profile, "name", "")).trimmed();
    // The first word only: "Jane Doe" gives "Jane". The trim above matters, since a leading space
    // would make the first section empty.
    if (!name.isEmpty())
        return name.section(QLatin1Char(' '), 0, 0);
    const QString email = QString::fromStdString(json::readText(profile, "email", "")).trimmed();
    if (!email.isEmpty())
        return email;
    return QStringLiteral("Student");
}

// The order of the keys is their priority. A null, unreadable or non-finite value does not end the
// search but moves on to the next key: {"avg": null, "average": 61} gives 61 for the keys "avg",
// "average".
std::optional<double> DashboardScreenState::pickNum(const std::optional<Json> &map, const QStringList &keys)
{
    if (!map)
        return std::nullopt;
    for (const QString &key : keys) {
        const Json &value = json::at(*map, key.toStdString());
        if (value.is_null())
            continue;
        std::optional<double> number;
        if (value.is_number())
            number = value.get<double>();
        else
            number = json::parseDouble(json::textForm(value));
        // "NaN" and "Infinity" read as numbers but cannot be shown as a figure.
        if (number && std::isfinite(*number))
            return number;
    }
    return std::nullopt;
}

// An entry without a numeric percent counts in neither the sum nor the divisor: 40, null and 80
// average 60, not 40. With no numbers at all the result is 0 instead of a division by zero.
double DashboardScreenState::localAvg(const std::vector<Json> &history)
{
    double sum = 0;
    int count = 0;
    for (const Json &entry : history) {
        const Json &p = json::at(entry, "percent");
        if (!p.is_number())
            continue;
        sum += p.get<double>();
        ++count;
    }
    return count ? sum / count : 0.0;
}

// ISO 8601 as the service and older records write it: a date, then
// optionally a time ("T" or a space before it; seconds and a fraction of them
// optional), then optionally a zone ("Z", or an offset of hours with or
// without minutes). Read by hand: a pattern engine compiled for this alone
// would be the only one the start of the app loads.
std::optional<QDateTime> DashboardScreenState::parseTs(const QString &text)
{
    const QString s = text.trimmed();
    // The helpers below share this cursor; the text is accepted only if it ends exactly at the
    // end.
    qsizetype at = 0;
    // Reads exactly width ASCII digits. On failure neither the cursor nor out changes, so the
    // caller can try another reading from the same place.
    const auto number = [&](qsizetype width, int &out) {
        if (at + width > s.size())
            return false;
        int value = 0;
        for (qsizetype k = 0; k < width; ++k) {
            const char16_t c = s.at(at + k).unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        out = value;
        at += width;
        return true;
    };
    const auto take = [&](char16_t c) {
        if (at >= s.size() || s.at(at).unicode() != c)
            return false;
        ++at;
        return true;
    };
    const auto skipSpaces = [&] {
        while (at < s.size() && s.at(at).isSpace())
            ++at;
    };

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // The conditions run left to right, each moving the cursor past what it matched. Only the
    // number of digits is checked here; the ranges are checked once all parts are read.
    if (!number(4, year) || !take(u'-') || !number(2, month) || !take(u'-') || !number(2, day))
        return std::nullopt;
    // Kept for rewinding: in "2024-05-01 +01:00" the space is taken, no hour follows, and the
    // cursor returns to the space so that the zone can be read. After a failed "T" the rewind
    // leaves that letter unread, and the final check rejects the text.
    const qsizetype beforeTime = at;
    if (take(u'T') || take(u' ')) {
        if (number(2, hour) && take(u':') && number(2, minute)) {
            if (take(u':')) {
                if (!number(2, second))
                    return std::nullopt;
                if (take(u'.') || take(u',')) {
                    // Milliseconds from the first three digits; any beyond are dropped.
                    const qsizetype first = at;
                    while (at < s.size() && s.at(at).unicode() >= u'0' && s.at(at).unicode() <= u'9')
                        ++at;
                    if (at == first)
                        return std::nullopt;
                    // Padding before the cut gives short fractions their right weight: ".5"
                    // becomes "500", 500 ms, and ".123456" becomes "123".
                    const QString fraction = (s.mid(first, at - first) + QStringLiteral("000")).left(3);
                    msec = fraction.toInt();
                }
            }
        } else {
            at = beforeTime; // a space before the zone, not a time
            hour = minute = 0;
        }
    }
    skipSpaces();
    int offset = 0;
    bool zoned = false;
    if (take(u'Z') || take(u'z')) {
        zoned = true;
    } else if (at < s.size() && (s.at(at) == u'+' || s.at(at) == u'-')) {
        const int sign = s.at(at) == u'-' ? -1 : 1;
        ++at;
        int hours = 0, minutes = 0;
        if (!number(2, hours))
            return std::nullopt;
        // "+01", "+0130" and "+01:30" are all read. If no minutes follow, the cursor goes back
        // before the colon, so a dangling "+01:" fails the check at the end.
        const qsizetype beforeMinutes = at;
        take(u':');
        if (!number(2, minutes)) {
            at = beforeMinutes;
            minutes = 0;
        }
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC, with the sign applied to hours and minutes together: "+05:30" gives
        // 19800 and "-01:30" gives -5400.
        offset = sign * (hours * 60 + minutes) * 60;
        zoned = true;
    }
    skipSpaces();
    // Any text left over refuses the whole timestamp instead of accepting the part that was read.
    if (at != s.size())
        return std::nullopt;

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // Here impossible values that had the right number of digits are refused, such as 30 February
    // or hour 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Without a zone the text is taken as local time.
    if (!zoned)
        return QDateTime(date, time);
    // The conversion can move the date: 23:30Z is 00:30 on the next day at one hour east of UTC,
    // and the streak counts that local day.
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

int DashboardScreenState::computeStreakDays(const std::vector<Json> &history, const QDateTime &now)
{
    if (history.empty())
        return 0;
    // A set, so several attempts on one day count once. Entries with a missing or unreadable time
    // are skipped.
    QSet<qint64> days;
    for (const Json &entry : history) {
        const Json &ts = json::at(entry, "ts");
        if (ts.is_null())
            continue;
        if (const std::optional<QDateTime> when = parseTs(json::qTextForm(ts)))
            days.insert(localDayStart(*when));
    }
    if (days.isEmpty())
        return 0;
    const qint64 newest = *std::max_element(days.cbegin(), days.cend());
    const qint64 today = localDayStart(now);
    // Days step back by exactly 24 hours; a day is matched by the instant it starts.
    qint64 current = today;
    // A day without an attempt so far does not break the streak: with attempts on Monday to
    // Wednesday, Thursday still shows 3, counted back from Wednesday. On Friday the count starts
    // at Friday itself, finds nothing and gives 0.
    if (newest != today && newest == today - kDayMs)
        current = today - kDayMs;
    int count = 0;
    while (days.contains(current)) {
        ++count;
        current -= kDayMs;
    }
    return count;
}

void DashboardScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    checkMockRun();
    refreshTask();
}

void DashboardScreenState::refresh()
{
    // Marks the first load as done too, so a start() after this does not load again.
    m_started = true;
    checkMockRun();
    refreshTask();
}

// Runs on each load and whenever the session's profile changes, so it signals only when the title
// differs from the one held.
void DashboardScreenState::checkMockRun()
{
    const QString title = MockRunStore::titleForCurrentUser();
    if (title == m_mockRunTitle)
        return;
    m_mockRunTitle = title;
    emit mockRunChanged();
}

void DashboardScreenState::resumeMockRun()
{
    Navigator::instance()->push(routes::utmeMockSession, {{QStringLiteral("resume"), true}});
}

QCoro::Task<DashData> DashboardScreenState::load()
{
    DashData data;
    bool refreshed = false;
    try {
        co_await AppSession::refreshMe();
        refreshed = true;
    } catch (const std::exception &) {
    }
    // The session's profile is used only if this load has just refreshed it; after a failed
    // refresh, or with no profile there, the service is asked directly.
    std::optional<Json> profile = refreshed ? AppSession::me() : std::nullopt;
    if (!profile)
        profile = co_await ApiService::me();  // its failure fails the load
    data.profile = *profile;
    const std::optional<qint64> id = userIdOf(*profile);
    try {
        data.summary = co_await ApiService::analyticsSummary();
    } catch (const std::exception &) {
        // Rank and points show "—"; the average falls back to the history.
    }
    // The history is stored per student, so without an id it stays empty: the streak is then 0,
    // and so is the average unless the summary has one.
    if (id)
        data.history = AttemptHistoryStore::readAll(*id);
    co_return data;
}

QCoro::Task<void> DashboardScreenState::refreshTask()
{
    const RequestScope::Ticket ticket = m_requests.begin();
    m_status = LoadStatus::Loading;
    emit changed();
    // The outcome waits in locals until the ticket has been tested; a load whose ticket no longer
    // holds must not write to the members.
    std::optional<DashData> data;
    QString failure;
    try {
        data = co_await load();
    } catch (const TransportError &) {
        // Handlers are tried in order, so this one stays ahead of the general one to give
        // connection failures their fixed wording.
        failure = QStringLiteral("Failed to load dashboard: please check your internet connection");
    } catch (const std::exception &e) {
        failure = QStringLiteral("Failed to load dashboard: ") + displayText(e);
    }
    if (!ticket)
        co_return;
    if (!data) {
        // Only the text and the status change on failure; figures from an earlier load keep their
        // values.
        m_failureText = failure;
        m_status = LoadStatus::Failed;
        emit changed();
        co_return;
    }
    show(*data);
}

void DashboardScreenState::show(const DashData &data, const QDateTime &now)
{
    m_displayName = displayNameOf(data.profile);
    static const QStringList avgKeys{QStringLiteral("avg"), QStringLiteral("avg_score"), QStringLiteral("average"),
                                     QStringLiteral("average_score")};
    static const QStringList pointKeys{QStringLiteral("points"), QStringLiteral("total_points"), QStringLiteral("xp")};
    // A service average of 0 is still a number and wins over the history; only a missing or
    // unusable one falls back to it.
    const double average = pickNum(data.summary, avgKeys).value_or(localAvg(data.history));
    m_averageText = QString::number(wholePercent(average)) + QLatin1Char('%');
    const std::optional<double> rank = pickNum(data.summary, {QStringLiteral("rank")});
    m_rankText = rank ? QStringLiteral("#") + QString::number(truncated(*rank)) : QStringLiteral("—");
    const std::optional<double> points = pickNum(data.summary, pointKeys);
    m_pointsText = points ? QString::number(truncated(*points)) : QStringLiteral("—");
    m_streakDays = computeStreakDays(data.history, now);
    m_status = LoadStatus::Ready;
    // Sent once, after the figures and the status are set, so a listener does not read a mix of
    // two loads.
    emit changed();
}

} // namespace zorvane
