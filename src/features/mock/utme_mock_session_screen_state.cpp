/*
 * Runs a mock of several subjects one after another under a single global clock. start() or
 * resumeRun() leads to loadSubjectPaper, which draws the questions; attachExam then links the exam
 * screen to the session. A submission is stored by recordSubject, and onSubjectCompleted moves on
 * to the next subject or to the report. The run is saved along the way, so it can resume with the
 * same questions and time. Code that goes on after a wait first checks that the session and its
 * page are still there.
 */
#include "utme_mock_session_screen_state.h"
#include "core/errors/log.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/models/percent.h"
#include "core/services/attempt_history_store.h"
#include "core/services/paper_asset_store.h"
#include "core/session/app_session.h"
#include "core/widgets/question_card_state.h"
#include "features/exam/session/exam_screen_state.h"
#include "core/logic/topic_scores.h"
#include "core/json/json_variant.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"

#include <QCoroTimer>
#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

// Turns the map into pairs QML can read: question 3 answered B becomes [3, "B"]. The inner
// QVariant keeps a pair as one entry, since appending a bare list would splice its elements into
// out.
QVariantList answersForView(const AnswerMap &answers)
{
    QVariantList out;
    for (const auto &[number, letter] : answers)
        out << QVariant(QVariantList{number, letter});
    return out;
}

// Runs apart from the exam screen's own call: the session may close that
// screen while the completion is still being handled.
QCoro::Task<void> handCompletion(QPointer<UTMEMockSessionScreenState> session, AnswerMap answers,
                                 std::optional<qint64> attemptId)
{
    // A zero wait still returns to the event loop, so the exam's call can unwind first. The
    // answers are held by value because the caller may be gone by the time this goes on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!session)
        co_return;
    co_await session->onSubjectCompleted(std::move(answers), attemptId);
}

} // namespace

UTMEMockSessionScreenState::UTMEMockSessionScreenState(QObject *parent) : QObject(parent)
{
    // The timer only prompts tick(); how much time has passed is read from m_globalClock.
    m_globalTimer.setInterval(1000);
    connect(&m_globalTimer, &QTimer::timeout, this, &UTMEMockSessionScreenState::tick);
}

UTMEMockSessionScreenState::~UTMEMockSessionScreenState() = default;

void UTMEMockSessionScreenState::setPlan(const QVariantMap &plan)
{
    setPlan(MockPlan::fromVariant(plan));
}

void UTMEMockSessionScreenState::setPlan(const MockPlan &plan)
{
    m_plan = plan;
    emit planChanged();
    emit subjectChanged();
}

int UTMEMockSessionScreenState::currentMinutes() const
{
    // An index equal to the number of subjects is a valid state, that of a run whose subjects were
    // all sat, and has no minutes.
    if (m_currentIndex < 0 || m_currentIndex >= int(m_plan.subjects.size()))
        return 0;
    return m_plan.subjects[std::size_t(m_currentIndex)].minutes;
}

QString UTMEMockSessionScreenState::titleLine() const
{
    return m_plan.examBody + QStringLiteral(" • ") + QString::number(m_currentIndex + 1) + QLatin1Char('/')
           + QString::number(m_plan.subjects.size());
}

QString UTMEMockSessionScreenState::clockLine() const
{
    const QString subject = m_currentIndex < int(m_plan.subjects.size())
                                ? m_plan.subjects[std::size_t(m_currentIndex)].subject
                                : QString();
    return QStringLiteral("Global: ") + clockText(m_globalRemaining) + QStringLiteral(" • ") + subject
           + QStringLiteral(": ") + QString::number(currentMinutes()) + QStringLiteral(" mins");
}

// Compares the time left with what the plan still needs. Take four subjects of 30 minutes, the
// second begun at 5700 seconds and the clock now at 5100: 600 are spent, 1200 remain for this
// subject and 3600 for the later ones, so the slack is 5100 - 3600 - 1200 = 300 seconds ahead.
qint64 UTMEMockSessionScreenState::paceSeconds() const
{
    qint64 later = 0;
    for (std::size_t i = std::size_t(m_currentIndex) + 1; i < m_plan.subjects.size(); ++i)
        later += qint64(m_plan.subjects[i].minutes) * 60;
    const qint64 spent = m_subjectStartRemaining - m_globalRemaining;
    // Held at 0 once the subject overruns its minutes; from then on each further second comes off
    // the slack.
    const qint64 currentLeft = std::max<qint64>(0, qint64(currentMinutes()) * 60 - spent);
    return m_globalRemaining - later - currentLeft;
}

QString UTMEMockSessionScreenState::paceText() const
{
    const qint64 slack = paceSeconds();
    // Whole minutes only: 59 seconds either way still reads "On pace", and 119 seconds late reads
    // "1 min behind".
    const qint64 minutes = std::abs(slack) / 60;
    if (minutes == 0)
        return QStringLiteral("On pace");
    return QString::number(minutes) + (slack > 0 ? QStringLiteral(" min ahead") : QStringLiteral(" min behind"));
}

void UTMEMockSessionScreenState::setResume(bool resume)
{
    // start() reads this flag once, so a change after it would have no effect.
    if (m_resume == resume || m_started)
        return;
    m_resume = resume;
    emit planChanged();
}

// The time fixed when the questions were drawn, which can be shorter than the plan's minutes.
// Before a drawing exists the plan's minutes are used.
int UTMEMockSessionScreenState::currentSecondsAllowed() const
{
    const std::optional<qint64> allowed = json::intOf(json::at(m_current, "secondsAllowed"));
    if (allowed && *allowed > 0)
        return int(*allowed);
    return currentMinutes() * 60;
}

std::optional<qint64> UTMEMockSessionScreenState::numericUser() const
{
    // Empty for a user whose id is not a number; the attempt history steps are then skipped.
    return json::parseInt(m_user.toStdString());
}

QString UTMEMockSessionScreenState::sittingIdNow() const
{
    // Empty while no drawing is in m_current.
    const Json &id = json::at(m_current, "sittingId");
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString();
}

Json UTMEMockSessionScreenState::planJson() const
{
    return json::fromVariant(m_plan.toVariant());
}

namespace {

// The saved exam of the run's subject in progress, which a run that is
// dropped takes with it.
void clearSubjectInProgress(const QString &user, const MockRun &run)
{
    const Json &fingerprint = json::at(run.current, "fingerprint");
    const Json &subjects = json::at(run.plan, "subjects");
    // A run that is over has an index equal to its number of subjects and so nothing in progress
    // to clear.
    if (!fingerprint.is_string() || !subjects.is_array() || run.subjectIndex >= int(subjects.size()))
        return;
    const std::optional<qint64> paperId = json::intOf(json::at(subjects[std::size_t(run.subjectIndex)], "paperId"));
    if (!paperId)
        return;
    // The run id and the fingerprint together tie the saved exam to this run and this drawing of
    // questions.
    ExamStateStore::clear(ExamScope{user, SittingKind::Mock, *paperId,
                                    run.id + QLatin1Char('\n') + QString::fromStdString(fingerprint.get<std::string>())});
}

} // namespace

// A snapshot of the members. recordSubject alters its copy before saving, so the stored run can be
// a step ahead of the session.
MockRun UTMEMockSessionScreenState::runNow() const
{
    MockRun run;
    run.id = m_runId;
    run.plan = planJson();
    run.subjectIndex = m_currentIndex;
    run.globalRemaining = m_globalRemaining;
    run.current = m_current;
    run.results = m_storedResults;
    return run;
}

void UTMEMockSessionScreenState::saveRun()
{
    // Before start() there is no id to save under, and after the end a save would bring back the
    // run that finishMockSession removes. A failed save is logged and the mock goes on.
    if (m_runId.isEmpty() || m_finished)
        return;
    try {
        MockRunStore::save(m_user, runNow());
    } catch (const std::exception &e) {
        qCWarning(log::exam, "Mock run not saved: %s", qPrintable(displayText(e)));
    }
}

void UTMEMockSessionScreenState::start()
{
    if (m_started)
        return;
    // Set first, so a second call cannot begin another run or overwrite the clock.
    m_started = true;
    m_user = MockRunStore::currentUser();
    if (m_resume) {
        resumeRun();
        return;
    }
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_globalRemaining = m_plan.totalSeconds();
    m_subjectStartRemaining = m_globalRemaining;
    // A new run takes the place of one left unfinished, with its subject in progress.
    try {
        // Clearing the old subject and saving the new run belong together: done apart, a kill
        // between them could leave the old run without its exam in progress.
        Preferences::transaction([&] {
            if (const std::optional<MockRun> old = MockRunStore::load(m_user))
                clearSubjectInProgress(m_user, *old);
            MockRunStore::save(m_user, runNow());
        });
    } catch (const std::exception &e) {
        qCWarning(log::exam, "Mock run not saved: %s", qPrintable(displayText(e)));
    }
    emit planChanged();
    emit clockChanged();
    loadSubjectPaper();
    // Started before the paper has arrived; tick() holds the clock until the exam is live.
    startGlobalTimer();
}

QCoro::Task<void> UTMEMockSessionScreenState::resumeRun()
{
    QPointer<UTMEMockSessionScreenState> guard(this);
    // Stays empty both when nothing was saved and when reading failed, so the two end in the same
    // message.
    std::optional<MockRun> run;
    try {
        run = MockRunStore::load(m_user);
    } catch (const std::exception &e) {
        qCWarning(log::store, "A saved mock run could not be read: %s", qPrintable(displayText(e)));
    }
    if (!run) {
        m_loading = false;
        m_error = QStringLiteral("There is no mock to resume.");
        emit subjectChanged();
        emit errorChanged();
        co_return;
    }
    m_runId = run->id;
    m_plan = MockPlan::fromVariant(json::toVariantMap(run->plan));
    // The upper bound is the number of subjects, not one less, because that value marks a run with
    // only its report to show.
    m_currentIndex = std::clamp(run->subjectIndex, 0, int(m_plan.subjects.size()));
    m_globalRemaining = run->globalRemaining;
    m_subjectStartRemaining = m_globalRemaining;
    m_current = run->current;
    m_storedResults = run->results;
    emit planChanged();
    emit subjectChanged();
    emit clockChanged();
    // The report needs each finished subject's questions again: from the device's copy.
    for (const Json &stored : run->results) {
        // One at a time, so m_results keeps the order in which the subjects were sat.
        QVariantMap result = co_await resultFromStore(stored);
        if (!guard || !m_shown)
            co_return;
        m_results << result;
    }
    // Every subject was sat before the app stopped: the report is what is left.
    if (m_currentIndex >= int(m_plan.subjects.size())) {
        finishMockSession();
        co_return;
    }
    loadSubjectPaper();
    startGlobalTimer();
}

// Rebuilds the map onSubjectCompleted makes for a live subject, so the report reads both alike.
// The stored result is taken by value, as the coroutine needs it after its wait.
QCoro::Task<QVariantMap> UTMEMockSessionScreenState::resultFromStore(Json stored)
{
    QVariantMap result{{QStringLiteral("subject"), json::qTextForm(json::at(stored, "subject"))},
                       {QStringLiteral("percent"), json::at(stored, "percent").is_number() ? json::at(stored, "percent").get<double>() : 0.0},
                       {QStringLiteral("correct"), int(json::readInt(json::at(stored, "correct"), 0))},
                       {QStringLiteral("total"), int(json::readInt(json::at(stored, "total"), 0))},
                       {QStringLiteral("sittingId"), json::qTextForm(json::at(stored, "sittingId"))}};
    const std::optional<qint64> attempt = json::intOf(json::at(stored, "attemptId"));
    // An invalid value stands for no attempt, as it does for a subject finished in this session.
    result[QStringLiteral("attemptId")] = attempt ? QVariant(*attempt) : QVariant();
    QVariantList answers;
    const Json &a = json::at(stored, "answers");
    if (a.is_object())
        for (auto it = a.begin(); it != a.end(); ++it)
            if (const std::optional<qint64> number = json::parseInt(it.key()))
                answers << QVariant(QVariantList{*number, json::qTextForm(it.value())});
    result[QStringLiteral("answers")] = answers;
    QList<qint64> order;
    if (const Json &o = json::at(stored, "order"); o.is_array())
        for (const Json &n : o)
            if (const std::optional<qint64> own = json::intOf(n))
                order << *own;
    if (const std::optional<qint64> paperId = json::intOf(json::at(stored, "paperId"))) {
        try {
            // The paper is added only when arrangePaper finds every stored question; otherwise the
            // result goes out without it.
            if (const PaperPtr fetched = co_await ApiService::fetchPaper(*paperId))
                if (std::optional<Paper> arranged = arrangePaper(*fetched, order))
                    result[QStringLiteral("paper")] = QVariant::fromValue(PaperRef(std::make_shared<const Paper>(std::move(*arranged))));
        } catch (const std::exception &e) {
            // The card still shows the figures; only the full result needs the questions.
            qCWarning(log::exam, "A finished mock subject's paper is not on this device: %s", qPrintable(displayText(e)));
        }
    }
    co_return result;
}

void UTMEMockSessionScreenState::startGlobalTimer()
{
    // An invalid clock makes the next live tick take m_globalRemaining as its new base, so time
    // before that is not charged.
    m_globalTimer.stop();
    m_globalClock.invalidate();
    m_manualTicks = 0;
    if (m_timerEnabled)
        m_globalTimer.start();
}

void UTMEMockSessionScreenState::pauseGlobalClock()
{
    if (!m_globalClock.isValid())
        return;
    if (m_timerEnabled)
        m_globalRemaining = qMax<qint64>(0, m_globalBase - m_globalClock.elapsed() / 1000 - m_manualTicks);
    m_globalClock.invalidate();
}

void UTMEMockSessionScreenState::tick()
{
    // Once the run is ending its time no longer matters, and a second end must not be set off from
    // here.
    if (!m_shown || m_finished || m_ending)
        return;
    // Only while a subject's questions are on screen: loading a paper and
    // handing a subject over do not spend the student's time.
    if (!m_exam || !m_exam->clockLive()) {
        pauseGlobalClock();
        return;
    }
    // Time comes from a monotonic clock, so ticks dropped by a busy interface
    // thread do not lengthen the mock; without the timer (tests) a tick is a second.
    if (!m_globalClock.isValid()) {
        // With the timer, the first live tick only starts the measuring and spends no time; a
        // manual tick counts as a second at once.
        m_globalBase = m_globalRemaining;
        m_manualTicks = 0;
        m_globalClock.start();
    }
    if (!m_timerEnabled)
        ++m_manualTicks;
    const qint64 elapsed = (m_timerEnabled ? m_globalClock.elapsed() / 1000 : 0) + m_manualTicks;
    // Counted from the fixed base rather than from the last value, so rounding to whole seconds
    // does not add up over the ticks.
    const qint64 now = qMax<qint64>(0, m_globalBase - elapsed);
    if (now != m_globalRemaining) {
        const qint64 before = m_globalRemaining;
        m_globalRemaining = now;
        emit clockChanged();
        // Saved whenever it passes a multiple of five seconds, as the exam is.
        if ((before + 4) / 5 != (now + 4) / 5)
            saveRun();
    }
    // Tested even when the value did not change, so a run resumed with no time left ends as soon
    // as its exam is live.
    if (m_globalRemaining == 0)
        endRun();
}

// Shuffles before it cuts, so a limit of 40 on a paper of 60 draws a random 40, renumbered 1 to
// 40. No limit, a limit of 0 or one not below the paper's size keeps all the questions. The paper
// is taken by value, which leaves the fetched copy in its own order.
Paper UTMEMockSessionScreenState::preparePaper(Paper paper, std::optional<int> questionLimit, std::mt19937 &random)
{
    if (paper.questions.empty())
        return paper;
    std::shuffle(paper.questions.begin(), paper.questions.end(), random);
    if (questionLimit && *questionLimit > 0 && std::size_t(*questionLimit) < paper.questions.size())
        paper.questions.resize(std::size_t(*questionLimit));
    for (std::size_t i = 0; i < paper.questions.size(); ++i) {
        Json &record = paper.questions[i];
        // The service, its images and its explanations know the question by
        // the paper's own number; the student sees the new one.
        if (const std::optional<qint64> own = serviceQuestionNumber(record))
            record["original_number"] = *own;
        // Overwritten only after the paper's own number has been set aside above.
        record["number"] = qint64(i + 1);
    }
    return paper;
}

// Rebuilds an earlier drawing from the service's numbers: the order 7, 3 shows question 7 as
// number 1 and question 3 as number 2. It gives the whole drawing or nothing, since a partial one
// would shift the numbers the saved answers refer to.
std::optional<Paper> UTMEMockSessionScreenState::arrangePaper(const Paper &paper, const QList<qint64> &order)
{
    if (order.isEmpty())
        return std::nullopt;
    Paper arranged = paper;
    arranged.questions.clear();
    for (qint64 own : order) {
        const auto it = std::find_if(paper.questions.begin(), paper.questions.end(),
                                     [own](const Json &q) { return serviceQuestionNumber(q) == own; });
        if (it == paper.questions.end())
            return std::nullopt; // the paper changed since: its questions cannot be presented as they were
        Json record = *it;
        record["original_number"] = own;
        record["number"] = qint64(arranged.questions.size() + 1);
        arranged.questions.push_back(std::move(record));
    }
    return arranged;
}

// The service's numbers in the order shown, which is the form a drawing is saved in and
// arrangePaper reads back.
QList<qint64> UTMEMockSessionScreenState::orderOf(const Paper &prepared)
{
    QList<qint64> order;
    for (const Json &q : prepared.questions)
        if (const std::optional<qint64> own = serviceQuestionNumber(q))
            order << *own;
    return order;
}

QCoro::Task<void> UTMEMockSessionScreenState::loadSubjectPaper()
{
    QPointer<UTMEMockSessionScreenState> guard(this);
    if (m_currentIndex >= int(m_plan.subjects.size()))
        co_return;
    // Copied, so the wait below does not depend on the plan staying as it is.
    const MockSubjectPlan subject = m_plan.subjects[std::size_t(m_currentIndex)];
    m_loading = true;
    // Cleared together with the exam, so that leave() and endRun() do not take the previous
    // subject for one still on screen.
    m_paper.reset();
    m_exam.clear();
    m_subjectStartRemaining = m_globalRemaining;
    emit subjectChanged();
    emit clockChanged();
    try {
        const qint64 paperId = subject.paperId;
        const PaperPtr fetched = co_await ApiService::fetchPaper(paperId);
        // Leaving while the paper loads finishes the run at once, so the run can be over when the
        // answer comes.
        if (!guard || !m_shown || m_finished)
            co_return;
        // Thrown so that a missing paper takes the same way out as a failed request.
        if (!fetched)
            throw AppError(QStringLiteral("No paper"));
        co_await loadAssets(paperId);
        if (!guard || !m_shown || m_finished)
            co_return;
        // A subject resumed is presented exactly as it was drawn, so its saved
        // answers sit on the same questions.
        std::optional<Paper> prepared;
        // onSubjectCompleted resets m_current to null, so a subject reached in the normal way
        // skips this and is drawn afresh.
        if (m_current.is_object()) {
            QList<qint64> order;
            if (const Json &o = json::at(m_current, "order"); o.is_array())
                for (const Json &n : o)
                    if (const std::optional<qint64> own = json::intOf(n))
                        order << *own;
            prepared = arrangePaper(*fetched, order);
        }
        // Also taken when the saved order no longer fits the paper. The new drawing then replaces
        // m_current, with its own fingerprint and sitting id.
        if (!prepared) {
            prepared = preparePaper(*fetched, subject.questionLimit, m_random);
            Json order = Json::array();
            for (qint64 own : orderOf(*prepared))
                order.push_back(own);
            // The global clock caps the subject: 30 planned minutes with 1200 seconds left allow
            // 1200, not 1800.
            const qint64 allowed = std::min<qint64>(qint64(subject.minutes) * 60, m_globalRemaining);
            m_current = Json{{"order", std::move(order)},
                             {"fingerprint", ExamStateStore::fingerprintOf(prepared->questions).toStdString()},
                             {"secondsAllowed", allowed},
                             {"sittingId", AttemptHistoryStore::newSittingId().toStdString()}};
            // Saved before the paper is shown, so a kill during the subject finds the order its
            // answers belong to.
            saveRun();
        }
        m_paper = std::make_shared<const Paper>(std::move(*prepared));
        m_loading = false;
        emit subjectChanged();
    } catch (const std::exception &) {
        if (!guard || !m_shown || m_finished)
            co_return;
        // m_paper stays empty here, so leave() goes straight to endRun() and the run ends with the
        // subjects already submitted.
        m_loading = false;
        emit subjectChanged();
        m_error = QStringLiteral("Failed to load paper for ") + subject.subject;
        emit errorChanged();
    }
}

QCoro::Task<void> UTMEMockSessionScreenState::loadAssets(qint64 paperId)
{
    // Assets already on the device spare the request.
    if (!PaperAssetStore::getAssets(paperId).empty())
        co_return;
    try {
        // Stores what it gets, or the device's copy when the service is out of reach.
        co_await ApiService::fetchPaperAssets(paperId);
        QuestionCardState::assetsUpdated(paperId);
    } catch (const std::exception &e) {
        // The subject is sat without its images rather than not at all.
        qCWarning(log::exam).noquote() << QStringLiteral("fetchPaperAssets failed: ") + displayText(e);
    }
}

// The form a finished subject is stored in, which resultFromStore reads back by the same keys. The
// total counts the questions drawn, answered or not, rather than those of the full paper.
Json UTMEMockSessionScreenState::resultOf(const Paper &paper, const AnswerMap &answers,
                                          std::optional<qint64> attemptId) const
{
    const int correct = paper.calculateScore(answers);
    const int total = int(paper.questions.size());
    Json order = Json::array();
    for (qint64 own : orderOf(paper))
        order.push_back(own);
    Json a = Json::object();
    for (const auto &[number, letter] : answers)
        a[std::to_string(number)] = letter.toStdString();
    return Json{{"subject", paper.subject.toStdString()},
                {"percent", percentOf(correct, total)},
                {"correct", correct},
                {"total", total},
                {"attemptId", attemptId ? Json(*attemptId) : Json(nullptr)},
                {"sittingId", sittingIdNow().toStdString()},
                {"paperId", paper.id},
                {"order", std::move(order)},
                {"answers", std::move(a)}};
}

// Writes the history entry and the run as it stands after this subject, while the session's own
// index and results wait for onSubjectCompleted. A failed write is not caught here but reaches the
// caller.
void UTMEMockSessionScreenState::recordSubject(const AnswerMap &answers, std::optional<qint64> attemptId)
{
    if (!m_paper || m_finished)
        return;
    const Paper &paper = *m_paper;
    const Json result = resultOf(paper, answers, attemptId);
    // Written before any wait: the entry is there whatever happens next.
    if (const std::optional<qint64> userId = numericUser()) {
        // Carries the sitting id, by which onSubjectCompleted later gives the entry its attempt.
        Json entry = historyEntryOf(&paper, percentOf(paper.calculateScore(answers), int(paper.questions.size())),
                                    attemptId, TopicScoreCalculator::calculate(answers, paper.questions), sittingIdNow());
        entry["mock_group"] = mockGroupOf(m_plan.examBody).toStdString();
        AttemptHistoryStore::add(entry, *userId);
    }
    MockRun run = runNow();
    run.results.push_back(result);
    // The run's last subject (or the one on screen when it ends) moves it past
    // its subjects: a run saved so is over, and a start after a kill shows its
    // report. The report, once shown, removes it.
    const bool over = m_ending || m_currentIndex >= int(m_plan.subjects.size()) - 1;
    // With four subjects, finishing the second (index 1) stores 2; finishing the fourth, or any
    // subject while the run is ending, stores 4.
    run.subjectIndex = over ? int(m_plan.subjects.size()) : m_currentIndex + 1;
    // The finished drawing must not be carried over to the next subject on a resume.
    run.current = nullptr;
    MockRunStore::save(m_user, run);
}

QCoro::Task<void> UTMEMockSessionScreenState::onSubjectCompleted(AnswerMap answers, std::optional<qint64> attemptId)
{
    QPointer<UTMEMockSessionScreenState> guard(this);
    if (!m_paper || m_finished)
        co_return;
    // A shared hold on the paper, passed on to the report, which needs it after loadSubjectPaper
    // resets m_paper.
    const PaperPtr paper = m_paper;
    const Json result = resultOf(*paper, answers, attemptId);
    // Read now, because m_current is cleared before the next subject.
    const QString sittingId = sittingIdNow();
    // The attempt the submission came to have, when the entry was written without one.
    if (const std::optional<qint64> userId = numericUser(); userId && attemptId) {
        try {
            AttemptHistoryStore::setAttemptId(*userId, sittingId, *attemptId);
        } catch (const std::exception &e) {
            qCWarning(log::exam).noquote() << QStringLiteral("Mock history write failed: ") + displayText(e);
        }
    }
    // Goes into later saves, while m_results below feeds the report. Both have to grow together,
    // or a resumed run would report other subjects than a live one.
    m_storedResults.push_back(result);
    m_results << QVariantMap{{QStringLiteral("subject"), paper->subject},
                             {QStringLiteral("percent"), result["percent"].get<double>()},
                             {QStringLiteral("correct"), result["correct"].get<int>()},
                             {QStringLiteral("total"), result["total"].get<int>()},
                             {QStringLiteral("attemptId"), attemptId ? QVariant(*attemptId) : QVariant()},
                             {QStringLiteral("sittingId"), sittingId},
                             {QStringLiteral("paper"), QVariant::fromValue(PaperRef(paper))},
                             {QStringLiteral("answers"), answersForView(answers)}};
    // With no exam attached the global clock pauses, and endRun() does not submit this subject a
    // second time.
    m_exam.clear();
    if (m_ending || m_currentIndex >= int(m_plan.subjects.size()) - 1) {
        finishMockSession();
        co_return;
    }
    ++m_currentIndex;
    // Has to be null before the load, which would otherwise try to arrange the next paper by the
    // last subject's order.
    m_current = nullptr;
    emit subjectChanged();
    co_await loadSubjectPaper();
    Q_UNUSED(guard);
}

void UTMEMockSessionScreenState::finishMockSession()
{
    if (m_finished)
        return;
    // Set before anything else: from here tick(), saveRun() and recordSubject() do nothing, so the
    // stored run cannot be written again.
    m_finished = true;
    m_globalTimer.stop();
    pauseGlobalClock();
    // With the page gone no report is opened, and the stored run is left in place to show it
    // later.
    if (!m_shown)
        return;
    // Read before the report replaces this page, which may take this state with it.
    const QString user = m_user;
    const QString runId = m_runId;
    Navigator::instance()->replace(routes::utmeMockSummary,
                                   {{QStringLiteral("results"), m_results},
                                    {QStringLiteral("totalSeconds"), int(m_plan.totalSeconds())}});
    // The report is open: the run is over and nothing is left to resume. Removed
    // only now, so a kill before the report opens shows it at the next start.
    try {
        Preferences::transaction([&] {
            // The id is compared so that another run saved for this user in the meantime is not
            // removed.
            if (const std::optional<MockRun> run = MockRunStore::load(user); run && run->id == runId)
                MockRunStore::clear(user);
        });
    } catch (const std::exception &e) {
        qCWarning(log::exam, "Mock run not ended in the store: %s", qPrintable(displayText(e)));
    }
}

void UTMEMockSessionScreenState::attachExam(QObject *examState)
{
    auto *exam = qobject_cast<ExamScreenState *>(examState);
    if (!exam)
        return;
    m_exam = exam;
    // The entry the run writes and the one the outbox completes are the same.
    exam->setSittingId(sittingIdNow());
    // The exam keeps these callbacks and may outlive the session, so they hold a guarded pointer
    // instead of this.
    QPointer<UTMEMockSessionScreenState> session(this);
    exam->setOnCompleted([session](AnswerMap answers, std::optional<qint64> attemptId) {
        return handCompletion(session, std::move(answers), attemptId);
    });
    // Runs directly within the exam's call, unlike the completion, which is put off to a later
    // turn of the event loop.
    exam->setCommitHook([session](const AnswerMap &answers, std::optional<qint64> attemptId) {
        if (session)
            session->recordSubject(answers, attemptId);
    });
}

void UTMEMockSessionScreenState::leave()
{
    if (m_finished)
        return;
    // With a subject on screen the exam handles the request to leave, and the run goes on until a
    // submission or the clock ends it.
    if (m_exam && m_paper && !m_exam->submitting()) {
        m_exam->requestExit();
        return;
    }
    // Reached with no subject on screen or with one being submitted. In the second case endRun()
    // only marks the run as ending, and the submission's completion opens the report instead of
    // the next subject.
    endRun();
}

void UTMEMockSessionScreenState::endRun()
{
    if (m_finished || m_ending)
        return;
    // Set before the submission below, because recordSubject and onSubjectCompleted read it to
    // treat this subject as the last.
    m_ending = true;
    m_globalTimer.stop();
    // Settles the time spent so far, so the clock line announced next shows the final value.
    pauseGlobalClock();
    emit clockChanged();
    if (m_exam && m_paper) {
        // Its submission reaches recordSubject and onSubjectCompleted, which end the run.
        if (!m_exam->submitting())
            m_exam->submitAsItStands();
        return;
    }
    // No subject on screen: the run ends with what was submitted.
    finishMockSession();
}

void UTMEMockSessionScreenState::closeError()
{
    // Only the message goes; the run and its current subject stay as they were.
    m_error.clear();
    emit errorChanged();
}

void UTMEMockSessionScreenState::detach()
{
    // Closed without ending (the window closed, or the page gone some other
    // way): the run as it stands is kept, to resume with the clock as it is now.
    pauseGlobalClock();
    // An ending run is not saved here: the members still point at the subject in progress, and
    // writing them could undo the finished state recordSubject stored.
    if (!m_ending)
        saveRun();
    // Tells the tasks still waiting to stop when they wake, even if this object is still alive.
    m_shown = false;
    m_globalTimer.stop();
}

} // namespace zorvane
