/*
 * Turns a paper, its answers and the time per question into the figures of the result screen, and
 * puts the sitting into the history. Setting the paper or the answers runs recompute(), so the two
 * may arrive in either order; texts, colours and tiles are derived from its fields on each read.
 * drawn() recomputes and then starts recordAttempt(), which passes its first check once per object
 * and only with a valid paper. open() sends the review request apart from all this.
 */
#include "exam_result_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/logic/question_times.h"
#include "core/session/app_session.h"
#include "core/models/view_values.h"
#include "core/theme/zorvane_theme.h"
#include "core/theme/category_colors.h"

#include <QColor>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {
constexpr QRgb kLegendary = category::legendary;

// The status hues are the same in both modes, so a colour handed out once need
// not follow a switch.
const Palette &statusPalette()
{
    return ZorvaneTheme::lightTheme();
}
} // namespace

void ExamResultScreenState::setPaper(const PaperRef &paper)
{
    m_paper = paper;
    recompute();
}

void ExamResultScreenState::setAnswers(const QVariantList &answers)
{
    // Both forms are kept: scoring reads the parsed map, while the raw list is handed on to the
    // review and drill screens.
    m_answersView = answers;
    m_answers = view::answersFrom(answers);
    recompute();
}

QVariantList ExamResultScreenState::questionSecondsView() const
{
    return view::secondsTo(m_questionSeconds);
}

void ExamResultScreenState::setQuestionSeconds(const QVariantList &pairs)
{
    m_questionSeconds = view::secondsFrom(pairs);
    // Times do not enter the score, so a signal is enough and nothing is recomputed.
    emit changed();
}

QVariantList ExamResultScreenState::slowestQuestions() const
{
    QVariantList out;
    for (const question_times::Slow &q : question_times::slowest(m_questionSeconds, 3))
        out << QVariantMap{{QStringLiteral("label"), QStringLiteral("Question %1").arg(q.number)},
                           {QStringLiteral("time"), question_times::durationText(q.seconds)},
                           {QStringLiteral("seconds"), q.seconds}};
    return out;
}

QString ExamResultScreenState::paceLine() const
{
    const Paper *paper = m_paper.paper().get();
    // The check for questions also keeps the count passed to both averages above zero.
    if (!paper || m_questionSeconds.empty() || paper->questions.empty())
        return {};
    const int n = int(paper->questions.size());
    const qint64 spent = std::llround(question_times::perQuestion(m_questionSeconds, n));
    // The paper states minutes and the times are seconds: 60 minutes and 40 questions go in as
    // 3600 and 40.
    const qint64 pace = std::llround(question_times::pace(paper->durationMinutes * 60, n));
    return QStringLiteral("%1 per question on average; the paper allows %2.")
        .arg(question_times::durationText(spent), question_times::durationText(pace));
}

void ExamResultScreenState::setAttemptId(const QVariant &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // Undefined, null and values that do not convert to an integer all mean "no attempt". Zero
    // does convert and is kept as an id.
    m_attemptId = (id.isValid() && !id.isNull() && ok) ? std::optional<qint64>(value) : std::nullopt;
    emit changed();
}

// The one place where score, percentage, topic scores and weakest topic change, so they always
// belong to the same paper and answers. With no paper the numbers fall to zero and the weakest
// topic is unset.
void ExamResultScreenState::recompute()
{
    m_error.clear();
    const Paper *paper = m_paper.paper().get();
    m_total = paper ? int(paper->questions.size()) : 0;
    m_correct = paper ? paper->calculateScore(m_answers) : 0;
    // The guard avoids a division by zero, and the cast keeps the fraction: 7 of 9 gives about
    // 77.8, where integer division would give 0.
    m_percent = m_total > 0 ? double(m_correct) / m_total * 100.0 : 0.0;
    // Emptied before the calculation, so if that throws no topic scores of earlier answers remain.
    // The score above still stands, and the error text tells what failed.
    m_topicScores = {};
    if (paper) {
        try {
            m_topicScores = TopicScoreCalculator::calculate(m_answers, paper->questions);
        } catch (const std::exception &e) {
            m_error = displayText(e);
        }
    }
    // Has to follow the calculation, because it reads the fresh topic scores.
    m_weakest = weakestOf(m_topicScores);
    emit changed();
}

QString ExamResultScreenState::correctLine() const
{
    return QStringLiteral("%1 / %2 correct").arg(m_correct).arg(m_total);
}

QString ExamResultScreenState::badgeWord() const
{
    // Compares the unrounded percentage, so 79.6 is still "ON THE MOVE". The icon and the colour
    // repeat the limits 80 and 50; change all three together.
    if (m_percent >= 80)
        return QStringLiteral("LEGENDARY");
    if (m_percent >= 50)
        return QStringLiteral("ON THE MOVE");
    return QStringLiteral("RECHARGING");
}

QString ExamResultScreenState::badgeIcon() const
{
    if (m_percent >= 80)
        return QStringLiteral("military_tech");
    if (m_percent >= 50)
        return QStringLiteral("bolt");
    return QStringLiteral("battery_charging_full");
}

QColor ExamResultScreenState::badgeColor() const
{
    // fromRgba keeps the alpha part of the constant, which the plain QColor constructor for a QRgb
    // would ignore.
    if (m_percent >= 80)
        return QColor::fromRgba(kLegendary);
    if (m_percent >= 50)
        return statusPalette().info;
    return statusPalette().warning;
}

QString ExamResultScreenState::missedText() const
{
    // The lower bound keeps a negative count off the screen should the score ever exceed the
    // total.
    return QString::number(std::clamp(m_total - m_correct, 0, 999999));
}

// From 70 up a topic is mastered, 40 to 69 is improving, and below 40 is weak.
QString ExamResultScreenState::topicState(int percent)
{
    if (percent >= 70)
        return QStringLiteral("Mastered");
    if (percent < 40)
        return QStringLiteral("Weak");
    return QStringLiteral("Improving");
}

// Repeats the limits of topicState(); if only one of the two changes, a tile's word and colour
// disagree.
QColor ExamResultScreenState::topicColor(int percent)
{
    if (percent >= 70)
        return statusPalette().success;
    if (percent < 40)
        return statusPalette().danger;
    return statusPalette().warning;
}

// The first topic is taken whatever its score, so the starting value of lowest never counts.
// Scores of 50, 30 and 30 give the second topic, and an empty map gives nothing.
std::optional<QString> ExamResultScreenState::weakestOf(const TopicScoreMap &scores)
{
    std::optional<QString> weakest;
    int lowest = 0;
    for (const auto &[topic, percent] : scores) {
        // Strictly lower only: a tie keeps the topic met first in the paper.
        if (!weakest || percent < lowest) {
            weakest = topic;
            lowest = percent;
        }
    }
    return weakest;
}

QVariantList ExamResultScreenState::topicTiles() const
{
    QVariantList out;
    for (const auto &[topic, value] : m_topicScores) {
        // Clamped before the state, colour and line are derived, so all of them agree with the
        // number shown.
        const int percent = std::clamp(value, 0, 100);
        out << QVariantMap{{QStringLiteral("topic"), topic},
                           {QStringLiteral("percent"), percent},
                           {QStringLiteral("state"), topicState(percent)},
                           {QStringLiteral("color"), topicColor(percent)},
                           {QStringLiteral("line"), topicState(percent) + QStringLiteral(" • ") + QString::number(percent) + QStringLiteral("%")}};
    }
    return out;
}

QVariantList ExamResultScreenState::topicScoresForView() const
{
    return view::topicScoresTo(m_topicScores);
}

QString ExamResultScreenState::focusText() const
{
    return m_weakest ? QStringLiteral("Focus more on ") + *m_weakest + QStringLiteral(" to boost your next score.") : QString();
}

void ExamResultScreenState::open()
{
    if (m_opened)
        return;
    // Set even when there is no attempt, so the attempt id has to be in place before the first
    // call.
    m_opened = true;
    if (!m_attemptId)
        return;
    // Asked for and left alone: nothing on this screen reads the answer.
    [](qint64 id) -> QCoro::Task<void> {
        // The id comes in as a parameter and so lives in the coroutine itself; a capture would be
        // gone with the temporary lambda once the first wait returns. A failed request is
        // swallowed.
        try {
            co_await ApiService::reviewAttempt(id);
        } catch (const std::exception &) {
        }
    }(*m_attemptId);
}

void ExamResultScreenState::drawn()
{
    // Must come first: the history entry is built from the percentage and topic scores set here.
    recompute();
    recordAttempt();
}

Json ExamResultScreenState::historyEntry() const
{
    Json entry = historyEntryOf(m_paper.paper().get(), m_percent, m_attemptId, m_topicScores, m_sittingId);
    // The times are added only when there is a paper, whose question count and limit in seconds go
    // with them.
    if (const Paper *paper = m_paper.paper().get())
        question_times::addTo(entry, m_questionSeconds, int(paper->questions.size()), paper->durationMinutes * 60);
    return entry;
}

QCoro::Task<void> ExamResultScreenState::recordAttempt()
{
    // A screen still being built has no paper yet: nothing to record.
    if (m_savedToHistory || !m_paper.valid())
        co_return;
    // Set before the first wait, so drawings meanwhile do nothing.
    m_savedToHistory = true;
    // savedToHistory turns true here, before anything is stored; recorded() is the signal that
    // follows the history step.
    emit savedChanged();
    // A sitting that arrives without an id is a fresh one: it gets its own,
    // which its entry keeps.
    if (m_sittingId.isEmpty())
        m_sittingId = AttemptHistoryStore::newSittingId();
    // The entry is taken now: leaving the screen while the profile is being
    // refreshed must not lose the attempt.
    const Json entry = historyEntry();
    // The object may be destroyed during the wait. From there on only locals, static calls and
    // this guard are used, so the attempt is stored even then.
    QPointer<ExamResultScreenState> guard(this);
    try {
        // A failed refresh is no reason to stop: the user id the session holds, if there is one,
        // is used.
        co_await AppSession::refreshMe();
    } catch (const std::exception &) {
    }
    const std::optional<qint64> userId = AppSession::userId();
    // The history is kept per user, so without an id there is nowhere to put the entry.
    if (!userId)
        co_return;
    try {
        // Re-opened from the mock report: the sitting is on record already,
        // with its mock group and its time; recording it again would replace
        // or repeat it.
        const Json &attempt = json::at(entry, "attempt_id");
        // A missing attempt id is passed as no value and not as a text, which leaves the sitting
        // id to find the entry by.
        const std::optional<QString> attemptText =
            attempt.is_null() ? std::nullopt : std::optional<QString>(json::qTextForm(attempt));
        if (!AttemptHistoryStore::find(*userId, attemptText, QString::fromStdString(json::readText(entry, "sitting_id", ""))))
            AttemptHistoryStore::add(entry, *userId);
    } catch (const std::exception &) {
    }
    if (guard)
        emit guard->recorded();
}

void ExamResultScreenState::openReview() const
{
    // Passes the answers as they were received and the times as pairs; the review screen parses
    // both into maps of its own.
    Navigator::instance()->push(routes::examReview,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)},
                                 {QStringLiteral("answers"), m_answersView},
                                 {QStringLiteral("questionSeconds"), questionSecondsView()}});
}

void ExamResultScreenState::openStudyPlan() const
{
    // The study plan gets the topic scores alone, without the paper or the answers.
    Navigator::instance()->push(routes::studyPlan, {{QStringLiteral("topicScores"), topicScoresForView()}});
}

void ExamResultScreenState::openDrill() const
{
    Navigator::instance()->push(routes::weakTopicDrill,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)}, {QStringLiteral("answers"), m_answersView}});
}

} // namespace zorvane
