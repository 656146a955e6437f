/*
 * Loads the subjects of one exam body and then each subject's mastery figure, and turns both into
 * cards for the view. Both start and refresh lead to loadAllMasteryData, which publishes the cards
 * twice: first with every figure pending, then once the whole round of requests has ended. The
 * results live in m_titles and m_mastery, and cards() joins them with the search text each time it
 * is read. Loads may overlap, so a load writes these members only while its ticket from m_requests
 * still holds. The exam body has to be set before start, because setting it loads nothing by
 * itself.
 */
#include "exam_dashboard_screen_state.h"
#include "core/errors/log.h"

#include "core/models/percent.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/theme/category_colors.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <QtDebug>
#include <cmath>
#include <memory>
#include <vector>

namespace zorvane {

namespace {

struct SubjectStyle
{
    const char *fragment;
    QRgb color;
    const char *icon;
};

// Tested in this order; the first fragment found in the lower-cased name wins.
const SubjectStyle kStyles[] = {
    {"math", category::sky, "calculate"},
    {"english", category::orange, "translate"},
    {"econom", category::teal, "trending_up"},
    {"commerce", category::black, "storefront"},
    {"govern", category::brown, "gavel"},
    {"physic", category::purple, "bolt"},
    {"chemist", category::indigo, "science"},
    {"biolog", category::green, "biotech"},
};
// Kept out of kStyles, so its fragment is never compared; it is the answer when no row matches.
const SubjectStyle kOtherStyle{"", category::grey, "menu_book"};

// "Further Mathematics" is lowered to "further mathematics", contains "math" and gets the sky row.
// The returned reference points into a constant of this namespace, so callers may hold on to it.
const SubjectStyle &styleOf(const QString &subject)
{
    const QString lower = subject.toLower();
    for (const SubjectStyle &s : kStyles)
        if (lower.contains(QLatin1String(s.fragment)))
            return s;
    return kOtherStyle;
}

// One round of mastery requests, all started together and all bounded by one
// deadline. The timer fires at the deadline, or at once when every request has
// answered; answers that come after the round is closed are dropped.
struct MasteryRound
{
    QTimer timer;
    // Same order as the subject list. An entry still without a value when the round closes belongs
    // to a request that missed the deadline.
    std::vector<std::optional<double>> fractions;
    size_t pending = 0;
    bool closed = false;
};

// The arguments are taken by value because this coroutine can outlive the loop that started it,
// and even the screen. Its share in the round keeps the timer and the vector alive for a late
// answer.
QCoro::Task<void> fetchInto(std::shared_ptr<MasteryRound> round, size_t index, QString subject, QString examBody,
                            int limitMs)
{
    // Stays 0 when there is no report or the request throws. Both still count as an answer below,
    // so one failing subject does not hold the round until the deadline.
    double fraction = 0;
    try {
        const std::optional<MasteryReport> report =
            co_await AnalyticService::fetchSubjectMastery(subject, examBody, limitMs);
        if (report)
            fraction = report->overallMastery / 100.0;
    } catch (const std::exception &) {
        // A token that cannot be read counts as no figure.
    }
    if (round->closed)
        co_return;
    round->fractions[index] = fraction;
    // Restarts the running deadline timer with no delay. It then fires from the event loop, so the
    // waiting load is resumed there and not from inside this call.
    if (--round->pending == 0)
        round->timer.start(0);
}

} // namespace

ExamDashboardScreenState::ExamDashboardScreenState(QObject *parent) : QObject(parent) {}

// Cards already loaded stay as they are until the next start or refresh.
void ExamDashboardScreenState::setExamBody(const QString &v)
{
    if (m_examBody == v)
        return;
    m_examBody = v;
    emit examBodyChanged();
}

void ExamDashboardScreenState::setSearchText(const QString &v)
{
    if (m_searchText == v)
        return;
    m_searchText = v;
    // The search text is applied inside cards(), so a new text needs no request, only another read
    // of the list.
    emit cardsChanged();
}

// A running load has copied the old limit; the new one counts from the next load on.
void ExamDashboardScreenState::setMasteryLimitMs(int v)
{
    if (m_masteryLimitMs == v)
        return;
    m_masteryLimitMs = v;
    emit masteryLimitMsChanged();
}

void ExamDashboardScreenState::setRefreshing(bool v)
{
    if (m_refreshing == v)
        return;
    m_refreshing = v;
    emit refreshingChanged();
}

// A query of blanks lets every subject pass, and " chem " finds "Chemistry".
QVariantList ExamDashboardScreenState::cards() const
{
    const QString query = m_searchText.trimmed();
    QVariantList out;
    for (const QString &title : m_titles) {
        if (!query.isEmpty() && !title.contains(query, Qt::CaseInsensitive))
            continue;
        const SubjectStyle &style = styleOf(title);
        const std::optional<double> f = fraction(title);
        QVariantMap card;
        card[QStringLiteral("title")] = title;
        card[QStringLiteral("alias")] = title;
        card[QStringLiteral("icon")] = QString::fromLatin1(style.icon);
        card[QStringLiteral("color")] = QColor::fromRgba(style.color);
        // Tells a figure that has not arrived from a real mastery of zero, since both give 0.0 as
        // the fraction.
        card[QStringLiteral("pending")] = !f.has_value();
        card[QStringLiteral("fraction")] = f.value_or(0.0);
        card[QStringLiteral("masteryText")] = masteryText(f);
        out << card;
    }
    return out;
}

QColor ExamDashboardScreenState::subjectColor(const QString &subject)
{
    return QColor::fromRgba(styleOf(subject).color);
}

QString ExamDashboardScreenState::subjectIcon(const QString &subject)
{
    return QString::fromLatin1(styleOf(subject).icon);
}

QString ExamDashboardScreenState::masteryText(std::optional<double> fraction)
{
    if (!fraction)
        return QStringLiteral("Fetching data...");
    // 0.58 × 100 is 57.99999…: rounded with the allowance, never cut.
    return QString::number(wholePercent(*fraction * 100.0)) + QStringLiteral("% Mastery");
}

void ExamDashboardScreenState::start()
{
    if (m_started)
        return;
    // Set before the load and not taken back if it fails, so after a failure only refresh() loads
    // again.
    m_started = true;
    loadAllMasteryData();
}

void ExamDashboardScreenState::refresh()
{
    // A start() that comes after a refresh then does not load a second time.
    m_started = true;
    loadAllMasteryData();
}

void ExamDashboardScreenState::openSubject(const QString &title)
{
    // Cards carry their title as alias; an empty alias would fall back to it.
    Navigator::instance()->push(routes::paperList,
                                {{QStringLiteral("examBody"), m_examBody}, {QStringLiteral("subject"), title}});
}

QCoro::Task<void> ExamDashboardScreenState::loadAllMasteryData()
{
    // The screen can be destroyed during either await, so the guard is tested after each one
    // before a member is touched.
    QPointer<ExamDashboardScreenState> guard(this);
    // The newest load is the one drawn; an older one ending late is dropped.
    const RequestScope::Ticket ticket = m_requests.begin();
    setRefreshing(true);
    // Copied before the first await, so the subject list and all mastery requests of this load
    // share one exam body and one limit even if a setter runs meanwhile.
    const QString examBody = m_examBody;
    const int limitMs = m_masteryLimitMs;
    try {
        const QStringList subjects = co_await ApiService::fetchSubjects(examBody);
        if (!guard)
            co_return;
        if (ticket) {
            // The cards show at once, each "Fetching data..." until its figure arrives.
            m_titles = subjects;
            // On a refresh this also puts figures from the previous load back to pending.
            for (const QString &title : subjects)
                m_mastery.insert(title, std::nullopt);
            emit cardsChanged();
        }

        auto round = std::make_shared<MasteryRound>();
        round->timer.setSingleShot(true);
        round->fractions.assign(size_t(subjects.size()), std::nullopt);
        round->pending = size_t(subjects.size());
        // With no subjects the round is skipped and the load ends with an empty list.
        if (!subjects.isEmpty()) {
            // Must start before the requests. If the last answer came early and set the timer to
            // 0, starting it afterwards would bring back the full limit.
            round->timer.start(limitMs);
            for (qsizetype i = 0; i < subjects.size(); ++i)
                fetchInto(round, size_t(i), subjects[i], examBody, limitMs);
            co_await round->timer;
            round->closed = true;
        }
        if (!guard)
            co_return;
        if (ticket) {
            // A missing figure becomes 0, so no card stays pending. If two of three subjects
            // answer with 0.5 and 0.8 before the deadline, the third shows "0% Mastery".
            for (qsizetype i = 0; i < subjects.size(); ++i)
                m_mastery.insert(subjects[i], round->fractions[size_t(i)].value_or(0.0));
            emit cardsChanged();
        }
    } catch (const std::exception &e) {
        // When the subject request itself fails, the titles and figures of the previous load stay
        // on the cards.
        qCWarning(log::ui).noquote() << QStringLiteral("General Load Error: ") + textFormOf(e);
        if (!guard)
            co_return;
    }
    // An older load leaves the flag alone, because the newer one that replaced it may still be
    // running.
    if (ticket)
        setRefreshing(false);
}

} // namespace zorvane
