#include "utme_mock_session_screen_state.h"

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

#include <QCoroTimer>
#include <QDebug>
#include <algorithm>
#include <cmath>

namespace zorvane {

namespace {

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
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!session)
        co_return;
    co_await session->onSubjectCompleted(std::move(answers), attemptId);
}

} // namespace

UTMEMockSessionScreenState::UTMEMockSessionScreenState(QObject *parent) : QObject(parent)
{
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

qint64 UTMEMockSessionScreenState::paceSeconds() const
{
    qint64 later = 0;
    for (std::size_t i = std::size_t(m_currentIndex) + 1; i < m_plan.subjects.size(); ++i)
        later += qint64(m_plan.subjects[i].minutes) * 60;
    const qint64 spent = m_subjectStartRemaining - m_globalRemaining;
    const qint64 currentLeft = std::max<qint64>(0, qint64(currentMinutes()) * 60 - spent);
    return m_globalRemaining - later - currentLeft;
}

QString UTMEMockSessionScreenState::paceText() const
{
    const qint64 slack = paceSeconds();
    const qint64 minutes = std::abs(slack) / 60;
    if (minutes == 0)
        return QStringLiteral("On pace");
    return QString::number(minutes) + (slack > 0 ? QStringLiteral(" min ahead") : QStringLiteral(" min behind"));
}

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
        record["number"] = qint64(i + 1);
    }
    return paper;
}

void UTMEMockSessionScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_globalRemaining = m_plan.totalSeconds();
    m_subjectStartRemaining = m_globalRemaining;
    emit clockChanged();
    loadSubjectPaper();
    startGlobalTimer();
}

void UTMEMockSessionScreenState::startGlobalTimer()
{
    m_globalTimer.stop();
    m_globalBase = m_globalRemaining;
    m_manualTicks = 0;
    m_globalClock.start();
    if (m_timerEnabled)
        m_globalTimer.start();
}

void UTMEMockSessionScreenState::tick()
{
    if (!m_shown || m_finished)
        return;
    // Time comes from a monotonic clock, so ticks dropped by a busy interface
    // thread do not lengthen the mock; without the timer (tests) a tick is a second.
    if (!m_timerEnabled)
        ++m_manualTicks;
    if (m_globalRemaining > 0) {
        const qint64 elapsed = (m_timerEnabled && m_globalClock.isValid() ? m_globalClock.elapsed() / 1000 : 0) + m_manualTicks;
        const qint64 now = qMax<qint64>(0, m_globalBase - elapsed);
        if (now != m_globalRemaining) {
            m_globalRemaining = now;
            emit clockChanged();
        }
        return;
    }
    m_globalTimer.stop();
    finishMockSession();
}

QCoro::Task<void> UTMEMockSessionScreenState::loadSubjectPaper()
{
    QPointer<UTMEMockSessionScreenState> guard(this);
    if (m_currentIndex >= int(m_plan.subjects.size()))
        co_return;
    const MockSubjectPlan subject = m_plan.subjects[std::size_t(m_currentIndex)];
    m_loading = true;
    m_paper.reset();
    m_subjectStartRemaining = m_globalRemaining;
    emit subjectChanged();
    emit clockChanged();
    try {
        const qint64 paperId = subject.paperId;
        const PaperPtr fetched = co_await ApiService::fetchPaper(paperId);
        if (!guard || !m_shown || m_finished)
            co_return;
        if (!fetched)
            throw AppError(QStringLiteral("No paper"));
        co_await loadAssets(paperId);
        if (!guard || !m_shown || m_finished)
            co_return;
        m_paper = std::make_shared<const Paper>(preparePaper(*fetched, subject.questionLimit, m_random));
        m_loading = false;
        emit subjectChanged();
    } catch (const std::exception &) {
        if (!guard || !m_shown || m_finished)
            co_return;
        m_loading = false;
        emit subjectChanged();
        m_error = QStringLiteral("Failed to load paper for ") + subject.subject;
        emit errorChanged();
    }
}

QCoro::Task<void> UTMEMockSessionScreenState::loadAssets(qint64 paperId)
{
    if (!PaperAssetStore::getAssets(paperId).empty())
        co_return;
    try {
        // Stores what it gets, or the device's copy when the service is out of reach.
        co_await ApiService::fetchPaperAssets(paperId);
        QuestionCardState::assetsUpdated(paperId);
    } catch (const std::exception &e) {
        // The subject is sat without its images rather than not at all.
        qDebug().noquote() << QStringLiteral("fetchPaperAssets failed: ") + displayText(e);
    }
}

QCoro::Task<void> UTMEMockSessionScreenState::onSubjectCompleted(AnswerMap answers, std::optional<qint64> attemptId)
{
    QPointer<UTMEMockSessionScreenState> guard(this);
    if (!m_paper || m_finished)
        co_return;
    const PaperPtr paper = m_paper;
    const int correct = paper->calculateScore(answers);
    const int total = int(paper->questions.size());
    const TopicScoreMap topicScores = TopicScoreCalculator::calculate(answers, paper->questions);
    try {
        co_await AppSession::refreshMe();
    } catch (const std::exception &) {
    }
    if (!guard || !m_shown || m_finished)
        co_return;
    const double percent = percentOf(correct, total);
    // The report's result screen finds this subject's entry by it and does
    // not record the sitting a second time.
    const QString sittingId = AttemptHistoryStore::newSittingId();
    if (const std::optional<qint64> userId = AppSession::userId()) {
        Json entry = historyEntryOf(paper.get(), percent, attemptId, topicScores, sittingId);
        entry["mock_group"] = mockGroupOf(m_plan.examBody).toStdString();
        try {
            AttemptHistoryStore::add(entry, *userId);
        } catch (const std::exception &e) {
            // The student is never stranded on a failed write: the mock goes on.
            qDebug().noquote() << QStringLiteral("Mock history write failed: ") + displayText(e);
        }
    }
    m_results << QVariantMap{{QStringLiteral("subject"), paper->subject},
                             {QStringLiteral("percent"), percent},
                             {QStringLiteral("correct"), correct},
                             {QStringLiteral("total"), total},
                             {QStringLiteral("attemptId"), attemptId ? QVariant(*attemptId) : QVariant()},
                             {QStringLiteral("sittingId"), sittingId},
                             {QStringLiteral("paper"), QVariant::fromValue(PaperRef(paper))},
                             {QStringLiteral("answers"), answersForView(answers)}};
    if (m_currentIndex < int(m_plan.subjects.size()) - 1) {
        ++m_currentIndex;
        emit subjectChanged();
        co_await loadSubjectPaper();
    } else {
        finishMockSession();
    }
}

void UTMEMockSessionScreenState::finishMockSession()
{
    if (m_finished)
        return;
    m_finished = true;
    m_globalTimer.stop();
    if (!m_shown)
        return;
    Navigator::instance()->replace(routes::utmeMockSummary,
                                   {{QStringLiteral("results"), m_results},
                                    {QStringLiteral("totalSeconds"), int(m_plan.totalSeconds())}});
}

void UTMEMockSessionScreenState::attachExam(QObject *examState)
{
    auto *exam = qobject_cast<ExamScreenState *>(examState);
    if (!exam)
        return;
    QPointer<UTMEMockSessionScreenState> session(this);
    exam->setOnCompleted([session](AnswerMap answers, std::optional<qint64> attemptId) {
        return handCompletion(session, std::move(answers), attemptId);
    });
}

void UTMEMockSessionScreenState::quitToDashboard(const QString &examBody)
{
    m_finished = true;
    m_globalTimer.stop();
    Navigator::instance()->replace(routes::examDashboard, {{QStringLiteral("examBody"), examBody}});
}

void UTMEMockSessionScreenState::closeError()
{
    m_error.clear();
    emit errorChanged();
}

void UTMEMockSessionScreenState::detach()
{
    m_shown = false;
    m_globalTimer.stop();
}

} // namespace zorvane
