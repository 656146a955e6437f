/*
 * Runs one sitting of an exam paper: it holds the answers, marks and time per question on one
 * sheet, counts down the allowance, saves progress and hands the finished exam on. The setters
 * describe the sitting before start(), which restores a saved exam, obtains an attempt and then
 * starts the clock. Answering and moving change the sheet or the position, signal the view and
 * call persist(). The end comes from the student or from tick() at zero, and leads to
 * commitSubmission() or, for a theory paper, finishTheory(). Coroutines hold a QPointer and check
 * it after waiting, since the screen may be gone by then.
 */
#include "exam_screen_state.h"
#include "core/errors/log.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/json/json_variant.h"
#include "core/models/view_values.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"
#include "core/session/submission_outbox.h"
#include "core/widgets/question_card_state.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"

#include <QCoroSignal>
#include <algorithm>
#include <cstdio>

namespace zorvane {

namespace {

// How long the submission may wait on the service before the result is shown
// and the outbox takes over.
constexpr int kSubmitDeadlineMs = 20000;
// Whether the student chose to keep the countdown out of sight.
const QString kHideTimerKey = QStringLiteral("exam_hide_timer");

} // namespace

ExamScreenState::ExamScreenState(QObject *parent) : QObject(parent), m_theoryGrading(new TheoryGrading(this))
{
    m_timer.setInterval(1000);
    // Qt's default coarse timer may drift by about 5%, some 50 ms on this interval. The timer only
    // prompts an update; the time itself is read from m_clock.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ExamScreenState::tick);
    try {
        m_timerHidden = Preferences::getBool(kHideTimerKey).value_or(false);
    } catch (const std::exception &) {
        // No store to read the choice from: the countdown shows, as by default.
    }
}

void ExamScreenState::setCalculatorOpen(bool open)
{
    if (m_calculatorOpen == open)
        return;
    m_calculatorOpen = open;
    emit calculatorOpenChanged();
}

void ExamScreenState::setTimerHidden(bool hidden)
{
    if (m_timerHidden == hidden)
        return;
    // Set before the store is written, so a failing store does not undo the choice on screen.
    m_timerHidden = hidden;
    try {
        Preferences::setBool(kHideTimerKey, hidden);
    } catch (const std::exception &) {
        // The choice holds for this exam; the next one starts with the clock shown.
    }
    emit clockChanged();
}

ExamScreenState::~ExamScreenState()
{
    m_timer.stop();
}

void ExamScreenState::setPaper(const PaperRef &paper)
{
    if (m_paper == paper)
        return;
    // The order matters: the fingerprint and the allowance are both worked out from m_paper, so it
    // has to be in place first. The exam body arrives later and is announced by headerChanged.
    m_paper = paper;
    m_fingerprint = m_paper.valid() ? ExamStateStore::fingerprintOf(m_paper.paper()->questions) : QString();
    m_remainingSeconds = allowanceSeconds();
    m_currentIndex = 0;
    emit paperChanged();
    emit currentChanged();
    emit clockChanged();
    emit answersChanged();
    loadExamBody();
}

void ExamScreenState::setMockMode(bool on)
{
    if (m_mockMode == on)
        return;
    m_mockMode = on;
    emit paperChanged();
}

void ExamScreenState::setMinutes(int minutes)
{
    // Zero or a negative number removes the override, and the paper's own duration counts again.
    // Once the exam has started the remaining time is left as it is, so the countdown does not
    // jump.
    const std::optional<int> value = minutes > 0 ? std::optional<int>(minutes) : std::nullopt;
    if (m_minutes == value)
        return;
    m_minutes = value;
    if (!m_started) {
        m_remainingSeconds = allowanceSeconds();
        emit clockChanged();
    }
    emit paperChanged();
}

void ExamScreenState::setSitting(const QString &kind)
{
    // An unknown kind counts as practice. The kind is part of the key the exam is saved under, so
    // it is refused after the start: a change then would have persist() write to one entry and the
    // earlier progress lie in another.
    SittingKind k = SittingKind::Practice;
    if (kind == QLatin1String("mock"))
        k = SittingKind::Mock;
    else if (kind == QLatin1String("revision"))
        k = SittingKind::Revision;
    if (m_sitting == k || m_started)
        return;
    m_sitting = k;
    emit paperChanged();
}

void ExamScreenState::setRun(const QString &run)
{
    // Like the kind of sitting, the run is part of the saved exam's key and stays fixed once the
    // exam has started.
    if (m_run == run || m_started)
        return;
    m_run = run;
    emit paperChanged();
}

void ExamScreenState::setSecondsAllowed(int seconds)
{
    // Zero means no allowance in seconds, so a negative value is brought to that and the minutes
    // or the paper's duration decide.
    const qint64 value = qMax(0, seconds);
    if (m_secondsAllowed == value || m_started)
        return;
    m_secondsAllowed = value;
    m_remainingSeconds = allowanceSeconds();
    emit clockChanged();
    emit paperChanged();
}

void ExamScreenState::setShownOptionKeys(const QStringList &keys)
{
    if (m_shownOptionKeys == keys)
        return;
    m_shownOptionKeys = keys;
    // Its own signal: the card's keys follow the question on screen, so telling
    // the view the question changed would feed the card back to itself.
    emit shownOptionKeysChanged();
}

ExamScope ExamScreenState::scope()
{
    // Fixed at the first use, so a profile that arrives mid-exam does not move
    // the saved exam to another key.
    if (!m_scopeUser) {
        const std::optional<qint64> user = AppSession::userId();
        m_scopeUser = user ? QString::number(*user) : QStringLiteral("guest");
    }
    // Outside practice the questions as presented are part of the identity too:
    // a revision of one topic from a mock's renumbered copy is not the same
    // sitting as the revision of that topic from the paper itself.
    const QString run = m_sitting == SittingKind::Practice && m_run.isEmpty()
                            ? QString()
                            : m_run + QLatin1Char('\n') + m_fingerprint;
    return ExamScope{*m_scopeUser, m_sitting, m_paper.valid() ? m_paper.id() : 0, run};
}

void ExamScreenState::setSaveError(const QString &error)
{
    // The same error again is neither logged nor signalled, so a store that fails on every save
    // gives one warning until the text changes or a save succeeds.
    if (m_saveError == error)
        return;
    if (!error.isEmpty())
        qCWarning(log::exam, "Exam not saved: %s", qPrintable(error));
    m_saveError = error;
    emit saveErrorChanged();
}

void ExamScreenState::setEmbedded(bool on)
{
    if (m_embedded == on)
        return;
    m_embedded = on;
    emit paperChanged();
}

// The most specific setting wins: seconds given for this sitting, then the minutes override, then
// the paper's duration. With no seconds and 45 minutes set, a 60 minute paper gives 45 * 60 = 2700
// seconds. Without a valid paper or an override it is 0.
qint64 ExamScreenState::allowanceSeconds() const
{
    if (m_secondsAllowed > 0)
        return m_secondsAllowed;
    if (m_minutes)
        return qint64(*m_minutes) * 60;
    return m_paper.valid() ? m_paper.paper()->durationMinutes * 60 : 0;
}

bool ExamScreenState::hasQuestions() const
{
    return questionCount() > 0;
}

int ExamScreenState::questionCount() const
{
    return m_paper.valid() ? int(m_paper.paper()->questions.size()) : 0;
}

// Gives a pointer into the paper's own question list, or null when there is no paper or the index
// is out of range. Callers take the null as "no question on screen".
const Json *ExamScreenState::question(int index) const
{
    if (!m_paper.valid() || index < 0 || index >= questionCount())
        return nullptr;
    return &m_paper.paper()->questions[size_t(index)];
}

bool ExamScreenState::isTheoryPaperType(const std::optional<QString> &paperType)
{
    // A paper without a type counts as objective. Case is ignored, so "MCQ" is objective, while an
    // unfamiliar type such as "essay" makes it a theory paper.
    const QString kind = paperType.value_or(QStringLiteral("objective")).toLower();
    return kind != QLatin1String("objective") && kind != QLatin1String("mcq");
}

bool ExamScreenState::isTheoryPaper() const
{
    return m_paper.valid() && isTheoryPaperType(m_paper.paper()->paperType);
}

QVariantMap ExamScreenState::currentQuestion() const
{
    const Json *q = question(m_currentIndex);
    return q ? json::toVariantMap(*q) : QVariantMap();
}

QString ExamScreenState::selectedLetter() const
{
    const Json *q = question(m_currentIndex);
    if (!q || isTheoryPaper())
        return {};
    // Answers are kept by question number, not by position, so a question without a number shows
    // no selection and choose() records none for it.
    const std::optional<qint64> number = questionNumber(*q);
    if (!number)
        return {};
    const QString *letter = m_sheet.objective.find(*number);
    return letter ? *letter : QString();
}

QVariantMap ExamScreenState::theoryTexts() const
{
    QVariantMap texts;
    for (const auto &[key, text] : m_sheet.theory)
        texts.insert(key, text);
    return texts;
}

// The keys the card reported come first, as they are what the student sees. Until it has reported
// some, they are worked out from the question's options, so the keyboard works before then.
QStringList ExamScreenState::chooseableKeys() const
{
    if (!m_shownOptionKeys.isEmpty())
        return m_shownOptionKeys;
    const Json *q = question(m_currentIndex);
    if (!q)
        return {};
    return QuestionCardState::optionKeysToRender(QuestionCardState::normalizeOptions(json::at(*q, "options")), {});
}

// Translates the sheet from the numbers shown to the numbers the service knows. If the question
// shown as 1 is the service's 17, an answer "B" under 1 leaves as "B" under 17. An answer whose
// number has no translation keeps its own.
AnswerMap ExamScreenState::serviceAnswers() const
{
    AnswerMap out;
    if (!m_paper.valid())
        return out;
    OrderedMap<qint64, qint64> toService;
    for (const Json &q : m_paper.paper()->questions)
        if (const auto shown = questionNumber(q))
            if (const auto own = serviceQuestionNumber(q))
                toService.set(*shown, *own);
    for (const auto &[number, letter] : m_sheet.objective) {
        const qint64 *own = toService.find(number);
        out.set(own ? *own : number, letter);
    }
    return out;
}

// Tells the service which questions were put to the student, in the order of the paper and without
// repeats. Practice gives no list at all, which is not the same as an empty one.
std::optional<QList<qint64>> ExamScreenState::presentedQuestionNumbers() const
{
    if (m_sitting == SittingKind::Practice || !m_paper.valid())
        return std::nullopt;
    QList<qint64> numbers;
    for (const Json &q : m_paper.paper()->questions)
        if (const auto own = serviceQuestionNumber(q); own && !numbers.contains(*own))
            numbers << *own;
    return numbers;
}

QStringList ExamScreenState::theoryKeysForQuestion(const Json &question)
{
    return AnswerSheet::theoryKeysFor(question);
}

QStringList ExamScreenState::currentTheoryKeys() const
{
    const Json *q = question(m_currentIndex);
    if (!q || !isTheoryPaper())
        return {};
    return AnswerSheet::answerKeysFor(*q);
}

qreal ExamScreenState::progress() const
{
    const int n = questionCount();
    // Counts the question on screen as reached: the first of 40 gives 1 / 40 = 0.025, the last
    // gives 1. The test for zero keeps an empty paper from dividing by it.
    return n > 0 ? qreal(m_currentIndex + 1) / n : 0;
}

QString ExamScreenState::headerLine() const
{
    QString line = QStringLiteral("QUESTION %1 OF %2").arg(m_currentIndex + 1).arg(questionCount());
    if (m_examBody) {
        QStringList parts;
        // Missing or empty parts are skipped so no double spaces appear. On question 3 of 40, with
        // body "Abc", subject "Biology" and no year, the line is "QUESTION 3 OF 40 - ABC BIOLOGY".
        for (const auto &part : {m_examBody->examBody, m_examBody->subject, m_examBody->year})
            if (part && !part->isEmpty())
                parts << *part;
        if (!parts.isEmpty())
            line += QStringLiteral(" - ") + parts.join(QLatin1Char(' '));
    }
    return line.toUpper();
}

bool ExamScreenState::hasUnansweredQuestions() const
{
    return m_paper.valid() && !m_sheet.isComplete(m_paper.paper()->questions, isTheoryPaper());
}

// One cell for each question, in paper order. The label is the position counted from 1, while the
// mark is looked up by question number, so the two may differ on a renumbered paper.
QVariantList ExamScreenState::palette() const
{
    QVariantList cells;
    const bool theory = isTheoryPaper();
    for (int i = 0; i < questionCount(); ++i)
    {
        const std::optional<qint64> number = questionNumber(*question(i));
        cells << QVariantMap{{QStringLiteral("label"), i + 1},
                             {QStringLiteral("answered"), m_sheet.isAnswered(*question(i), theory)},
                             {QStringLiteral("flagged"), number && m_sheet.flagged.count(*number) > 0},
                             {QStringLiteral("current"), i == m_currentIndex}};
    }
    return cells;
}

bool ExamScreenState::currentFlagged() const
{
    const Json *q = question(m_currentIndex);
    const std::optional<qint64> number = q ? questionNumber(*q) : std::nullopt;
    return number && m_sheet.flagged.count(*number) > 0;
}

int ExamScreenState::flaggedCount() const
{
    // Only marks on questions of this paper: one saved against a question the
    // paper no longer has is not counted.
    int n = 0;
    for (int i = 0; i < questionCount(); ++i)
        if (const std::optional<qint64> number = questionNumber(*question(i)))
            n += int(m_sheet.flagged.count(*number));
    return n;
}

void ExamScreenState::toggleFlag()
{
    const Json *q = question(m_currentIndex);
    if (!q || m_submitting)
        return;
    const std::optional<qint64> number = questionNumber(*q);
    if (!number)
        return;
    // erase() gives how many entries it removed; 0 means the question was not marked, so it is
    // marked now.
    if (!m_sheet.flagged.erase(*number))
        m_sheet.flagged.insert(*number);
    emit answersChanged();
    persist();
}

int ExamScreenState::answeredCount() const
{
    // Read on every answer by two bindings: counted on the sheet, without the
    // palette's cells.
    const bool theory = isTheoryPaper();
    int n = 0;
    for (int i = 0; i < questionCount(); ++i)
        n += m_sheet.isAnswered(*question(i), theory);
    return n;
}

QString ExamScreenState::exitText() const
{
    return m_mockMode ? QStringLiteral("Mock Exam mode is strict. If you quit now, this attempt counts as FAILED.")
                      : QStringLiteral("Your progress will be lost if you leave now.");
}

void ExamScreenState::loadExamBody()
{
    if (!m_paper.valid())
        return;
    // Cleared before the request, since showExitWarning() waits on this flag until the reply for
    // the current paper is in.
    m_examBodyDone = false;
    const qint64 paperId = m_paper.id();
    QPointer<ExamScreenState> guard(this);
    // The guard and the id are parameters rather than captures: a coroutine's parameters are moved
    // into its own frame, while captures live in the lambda, which is destroyed when this method
    // returns, possibly before the reply.
    auto run = [](QPointer<ExamScreenState> guard, qint64 paperId) -> QCoro::Task<void> {
        std::optional<ExamBodyResponse> response;
        try {
            response = co_await ApiService::getExamBody(paperId);
        } catch (const std::exception &) {
        }
        // A reply for a paper that has since been replaced is dropped, as it would put the wrong
        // body in the header.
        if (!guard || guard->m_paper.id() != paperId)
            co_return;
        // A failed request gets here too, with an empty response. The flag is set all the same, or
        // a student waiting to leave would never see the exit warning.
        guard->m_examBody = response;
        guard->m_examBodyDone = true;
        emit guard->headerChanged();
    };
    run(guard, paperId);
}

// Saves the whole state under scope(). It does nothing before the start, when there is no restored
// state yet, and nothing during submission, when a late save would bring back the entry just
// cleared.
void ExamScreenState::persist()
{
    if (!m_paper.valid() || !m_started || m_submitting)
        return;
    // An entry that could not be read is merged in first, never written over.
    if (m_restoreBlocked && !restoreSaved())
        return;
    try {
        ExamStateStore::save(scope(), SavedExam{m_currentIndex, m_remainingSeconds, m_sheet.objective, m_attemptId,
                                                m_sheet.theory, m_sheet.flagged, m_sheet.secondsSpent, m_fingerprint});
        setSaveError(QString());
    } catch (const std::exception &e) {
        // The exam goes on in memory; the next answer or the next five seconds try again.
        setSaveError(displayText(e));
    }
}

bool ExamScreenState::restoreSaved()
{
    std::optional<SavedExam> saved;
    try {
        saved = ExamStateStore::restore(scope(), m_fingerprint);
    } catch (const std::exception &e) {
        m_restoreBlocked = true;
        setSaveError(displayText(e));
        return false;
    }
    // The flag still tells of an earlier failed read. If there was one, the student has been
    // working since and the entry must be merged; on a first read it simply replaces the blank
    // state. A missing entry is a success as well and unblocks saving.
    const bool merge = m_restoreBlocked;
    m_restoreBlocked = false;
    if (saved)
        applySaved(*saved, merge);
    return true;
}

void ExamScreenState::applySaved(const SavedExam &s, bool merge)
{
    const qint64 allowance = allowanceSeconds();
    // In a merge the newer work wins: a saved letter fills only a question not answered since, and
    // saved text only a blank one. Marks from both sides are kept.
    if (merge) {
        // Read late, after the student went on in memory: what was saved before
        // joins what was done since, and neither loses an answer.
        for (const auto &[number, letter] : s.answers)
            if (!m_sheet.objective.contains(number))
                m_sheet.objective.set(number, letter);
        for (const auto &[key, text] : s.theoryAnswers)
            if (AnswerSheet::isBlank(m_sheet.theory.find(key)))
                m_sheet.theory.set(key, text);
        m_sheet.flagged.insert(s.flagged.begin(), s.flagged.end());
        // Time saved before and time spent since are both time on the question.
        for (const auto &[number, seconds] : s.secondsSpent)
            m_sheet.secondsSpent[number] += seconds;
        if (!m_attemptId)
            m_attemptId = s.attemptId;
        // The lower clock counts, so a failed read gives no extra time. With 1200 seconds saved
        // and 1500 left here, 1200 stays. The base has to move and the clock restart with it, or
        // the next updateClock() would take the seconds already run off again.
        if (s.remainingSeconds && *s.remainingSeconds < m_remainingSeconds) {
            m_remainingSeconds = std::clamp<qint64>(*s.remainingSeconds, 0, allowance);
            m_clockBase = m_remainingSeconds;
            m_manualTicks = 0;
            if (m_clock.isValid())
                m_clock.restart();
        }
    } else {
        const int n = questionCount();
        // A saved position outside this paper (it may have changed) is brought into range.
        m_currentIndex = std::clamp(s.currentIndex, 0, qMax(0, n - 1));
        // A saved clock never gives more than this sitting allows, nor less than nothing.
        if (s.remainingSeconds)
            m_remainingSeconds = std::clamp<qint64>(*s.remainingSeconds, 0, allowance);
        m_sheet.objective = s.answers;
        m_attemptId = s.attemptId;
        m_sheet.theory = s.theoryAnswers;
        m_sheet.flagged = s.flagged;
        m_sheet.secondsSpent = s.secondsSpent;
    }
    emit currentChanged();
    emit headerChanged();
    emit answersChanged();
    emit clockChanged();
}

void ExamScreenState::start()
{
    startTask();
}

QCoro::Task<void> ExamScreenState::startTask()
{
    if (m_started || !m_paper.valid() || !hasQuestions())
        co_return;
    // Set before the first wait, so a second start() returns at once. It also has to precede
    // restoreSaved() and the saves that follow, as persist() refuses to write until it is set.
    m_started = true;
    QPointer<ExamScreenState> guard(this);
    // Comes before ensureAttemptStarted(), so a saved attempt id is taken up again instead of a
    // second attempt being opened for the same exam.
    restoreSaved();
    // Known before the end, so the finished exam can be kept for this student
    // in the same instant its saved state goes.
    try {
        if (const std::optional<QString> token = co_await TokenStore::read(); token && !token->isEmpty())
            if (guard)
                m_tokenDigest = SubmissionOutbox::tokenDigest(*token);
    } catch (const std::exception &) {
    }
    if (!guard || !m_shown)
        co_return;
    co_await ensureAttemptStarted();
    if (!guard || !m_shown)
        co_return;
    // Last, so waiting for the token and the attempt costs the student no time. A failed attempt
    // request does not stop the exam; it goes on without an id.
    startTimer();
}

QCoro::Task<void> ExamScreenState::ensureAttemptStarted()
{
    // An id restored from the saved exam is used as it is, and nothing is sent.
    if (m_attemptId || !m_paper.valid())
        co_return;
    QPointer<ExamScreenState> guard(this);
    const qint64 paperId = m_paper.id();
    try {
        const qint64 id = co_await ApiService::startAttempt(paperId);
        if (!guard || !m_shown)
            co_return;
        // Saved at once, so an exam resumed later finds this id. The student may have submitted
        // while the request was running, and then the saved state is left alone.
        m_attemptId = id;
        if (!m_submitting)
            persist();
    } catch (const std::exception &) {
        qCWarning(log::exam, "Failed to start attempt");
    }
}

void ExamScreenState::startTimer()
{
    // The countdown is measured from the remaining time at this moment. The save slot of -1 makes
    // the first tick note its slot without saving.
    m_timer.stop();
    m_clockBase = m_remainingSeconds;
    m_manualTicks = 0;
    m_lastSaveSlot = -1;
    m_clock.start();
    if (m_timerEnabled)
        m_timer.start();
    emit clockChanged();
}

void ExamScreenState::stopClock()
{
    // The last reading must come before invalidate(), because updateClock() does nothing on an
    // invalid clock and the seconds since the last tick would be missing from the time spent.
    updateClock();
    m_timer.stop();
    m_clock.invalidate();
}

void ExamScreenState::updateClock()
{
    if (!m_clock.isValid())
        return;
    // Worked out from the base rather than by counting ticks, so late or dropped ticks lose no
    // time. With a base of 3600 and 12900 ms gone, 12 whole seconds come off and 3588 remain. With
    // the timer disabled, tick() counts the seconds by hand instead.
    const qint64 elapsed = (m_timerEnabled ? m_clock.elapsed() / 1000 : 0) + m_manualTicks;
    m_remainingSeconds = qMax<qint64>(0, m_clockBase - elapsed);
}

qint64 ExamScreenState::timeSpentSeconds() const
{
    // A cached paper whose allowance shrank must not give a negative time.
    return std::clamp<qint64>(allowanceSeconds() - m_remainingSeconds, 0, allowanceSeconds());
}

void ExamScreenState::tick()
{
    // The clock is invalid before startTimer() and after stopClock(), so a tick outside the
    // running exam changes nothing.
    if (m_submitting || !m_clock.isValid())
        return;
    if (!m_timerEnabled)
        ++m_manualTicks;
    const qint64 before = m_remainingSeconds;
    updateClock();
    if (m_remainingSeconds != before)
        emit clockChanged();
    // The seconds the clock lost since the last tick were spent on the
    // question on screen now: a question is timed for as long as it is shown.
    if (m_remainingSeconds < before)
        if (const Json *q = question(m_currentIndex))
            if (const std::optional<qint64> number = questionNumber(*q))
                m_sheet.secondsSpent[*number] += before - m_remainingSeconds;
    if (m_remainingSeconds > 0) {
        // Saved whenever the clock passes a multiple of five seconds, even when
        // ticks were dropped on the way; a failing store is retried as often.
        const qint64 slot = (m_remainingSeconds + 4) / 5;
        if (m_lastSaveSlot >= 0 && slot != m_lastSaveSlot)
            persist();
        m_lastSaveSlot = slot;
        return;
    }
    // Stopped first, because submitExam() may open a dialog instead of submitting, and further
    // ticks at zero would call it again.
    m_timer.stop();
    emit clockChanged();
    submitExam();
}

void ExamScreenState::choose(const QString &letter)
{
    const Json *q = question(m_currentIndex);
    if (!q || isTheoryPaper() || m_submitting)
        return;
    const std::optional<qint64> number = questionNumber(*q);
    if (!number)
        return;
    // Choosing another letter replaces the earlier one, as the sheet holds one letter for a
    // question number.
    m_sheet.objective.set(*number, letter);
    emit answersChanged();
    persist();
}

void ExamScreenState::next()
{
    // Also covers an empty paper: with no questions the bound is -1, and index 0 is already past
    // it.
    if (m_currentIndex >= questionCount() - 1)
        return;
    ++m_currentIndex;
    emit currentChanged();
    emit headerChanged();
    emit answersChanged();
    persist();
}

void ExamScreenState::previous()
{
    if (m_currentIndex <= 0)
        return;
    --m_currentIndex;
    emit currentChanged();
    emit headerChanged();
    emit answersChanged();
    persist();
}

void ExamScreenState::jumpTo(int index)
{
    if (index < 0 || index >= questionCount())
        return;
    m_currentIndex = index;
    emit currentChanged();
    emit headerChanged();
    emit answersChanged();
    persist();
}

void ExamScreenState::setTheoryAnswer(const QString &key, const QString &text)
{
    if (!isTheoryPaper() || m_submitting)
        return;
    // Unchanged text is left alone, so a text field that reports the same content again causes no
    // save and no notice to the grading.
    const QString *old = m_sheet.theory.find(key);
    if (old && *old == text)
        return;
    m_sheet.theory.set(key, text);
    m_theoryGrading->answerChanged(key, text);
    emit answersChanged();
    persist();
}

bool ExamScreenState::gradeTheoryAnswer(const QString &key)
{
    if (!isTheoryPaper() || m_submitting || !m_paper.valid())
        return false;
    // The answer is read from the sheet at this moment, so what is graded is the text as last
    // entered, or an empty text if there is none.
    return m_theoryGrading->grade(m_paper.id(), m_attemptId, key, theoryAnswer(key));
}

QString ExamScreenState::theoryAnswer(const QString &key) const
{
    const QString *t = m_sheet.theory.find(key);
    return t ? *t : QString();
}

void ExamScreenState::setDialog(Dialog d)
{
    if (m_dialog == d)
        return;
    m_dialog = d;
    emit dialogChanged();
}

void ExamScreenState::closeDialog()
{
    setDialog(NoDialog);
}

void ExamScreenState::finish()
{
    submitExam();
}

void ExamScreenState::reviewBeforeSubmitting()
{
    if (m_submitting || !m_paper.valid() || !hasQuestions())
        return;
    // Opens a dialog even when every question is answered. Nothing is submitted until the student
    // confirms there.
    setDialog(isTheoryPaper() ? FinishTheory : ReviewSummary);
}

void ExamScreenState::jumpFromSummary(int index)
{
    setDialog(NoDialog);
    jumpTo(index);
}

void ExamScreenState::submitFromSummary()
{
    commitSubmission();
}

// Used by the finish action and by the clock at zero. A theory paper or one with gaps gets a
// dialog first; a complete objective paper goes straight to submission.
QCoro::Task<void> ExamScreenState::submitExam()
{
    if (m_submitting || !m_paper.valid())
        co_return;
    if (isTheoryPaper()) {
        setDialog(FinishTheory);
        co_return;
    }
    if (hasUnansweredQuestions()) {
        setDialog(IncompleteExam);
        co_return;
    }
    co_await commitSubmission();
}

void ExamScreenState::submitAsItStands()
{
    if (isTheoryPaper())
        finishTheory();
    else
        commitSubmission();
}

void ExamScreenState::submitAnyway()
{
    finalizeSubmission();
}

QCoro::Task<void> ExamScreenState::finalizeSubmission()
{
    // Unanswered questions are marked wrong, but the attempt still reaches the
    // student's record, with the time actually spent.
    co_await commitSubmission();
}

// Ends the sitting for good: it stops the clock, moves the answers from the saved exam into the
// outbox, tries to deliver them, and then shows the result whether or not delivery worked. A
// second call returns at once while the first is running.
QCoro::Task<void> ExamScreenState::commitSubmission()
{
    if (m_submitting || !m_paper.valid())
        co_return;
    setDialog(NoDialog);
    setCalculatorOpen(false);
    stopClock();
    // Set before any wait, so answers, marks and saves are refused from here on and what is sent
    // matches what the student last saw.
    m_submitting = true;
    emit dialogChanged();
    emit clockChanged();
    QPointer<ExamScreenState> guard(this);
    // Read after stopClock(), which has just brought the remaining seconds up to date.
    const qint64 timeSpent = timeSpentSeconds();
    const qint64 paperId = m_paper.id();

    // The hand-over is durable before anything is sent: in one store transaction
    // the submission joins the outbox and the saved exam goes. A kill at any
    // instant leaves one of the two, never neither and never both.
    SubmissionOutbox::Submission submission;
    submission.paperId = paperId;
    submission.attemptId = m_attemptId;
    submission.answers = serviceAnswers();
    submission.questionNumbers = presentedQuestionNumbers();
    submission.timeSpentSeconds = timeSpent;
    submission.userId = AppSession::userId();
    submission.tokenDigest = m_tokenDigest;
    submission.subject = m_paper.paper()->subject;
    // Made once and then reused, so the submission and the result screen name the same sitting.
    if (m_sittingId.isEmpty())
        m_sittingId = AttemptHistoryStore::newSittingId();
    submission.sittingId = m_sittingId;
    QString entryId;
    try {
        const ExamScope where = scope();
        // The hook runs inside the transaction too, so what it writes through the same store
        // stands or falls with the hand-over.
        Preferences::transaction([&] {
            entryId = SubmissionOutbox::add(submission);
            ExamStateStore::clear(where);
            if (m_commitHook)
                m_commitHook(m_sheet.objective, m_attemptId);
        });
    } catch (const std::exception &e) {
        // The store refused both: the saved exam stays as last saved and the
        // answers go straight to the service.
        setSaveError(displayText(e));
    }
    if (!m_shown)
        co_return; // the outbox sends it when the app runs again

    std::optional<qint64> attempt = m_attemptId;
    // An entry id means the outbox holds the submission and does the sending. Without one the
    // answers are sent from here, which needs an attempt id, so one is requested if the start
    // never got it.
    if (!entryId.isEmpty()) {
        const SubmissionOutbox::Delivery d = co_await SubmissionOutbox::deliver(entryId, kSubmitDeadlineMs);
        if (!guard)
            co_return;
        // The delivery may report an attempt id of its own, and the result has to open on that
        // one.
        if (d.attemptId)
            attempt = d.attemptId;
        if (d.outcome != SubmissionOutbox::Outcome::Delivered)
            qCWarning(log::exam, "Backend submitAttempt failed");
    } else {
        try {
            if (!attempt)
                attempt = co_await ApiService::startAttempt(paperId, kSubmitDeadlineMs);
            co_await ApiService::submitAttempt(submission.answers, *attempt, timeSpent, submission.questionNumbers,
                                               kSubmitDeadlineMs);
            // Reached only when the service has taken the answers. If sending throws, this is
            // skipped and the saved exam is still there.
            if (guard)
                ExamStateStore::clear(scope());
        } catch (const std::exception &) {
            qCWarning(log::exam, "Backend submitAttempt failed");
        }
        if (!guard)
            co_return;
    }
    m_attemptId = attempt;
    if (!m_shown)
        co_return;
    co_await handOff();
}

// A completion hook takes precedence and receives the answers and the attempt id. Without a hook,
// an embedded exam goes nowhere by itself, and a free-standing one opens the result screen.
QCoro::Task<void> ExamScreenState::handOff()
{
    const QVariant attempt = m_attemptId ? QVariant(*m_attemptId) : QVariant();
    if (m_onCompleted) {
        co_await m_onCompleted(m_sheet.objective, m_attemptId);
        co_return;
    }
    // An embedded exam is handed on by its holder's hook alone.
    if (m_embedded)
        co_return;
    Navigator::instance()->replace(routes::examResult,
                                   {{QStringLiteral("paper"), QVariant::fromValue(m_paper)},
                                    {QStringLiteral("answers"), view::answersTo(m_sheet.objective)},
                                    {QStringLiteral("attemptId"), attempt},
                                    {QStringLiteral("sittingId"), m_sittingId},
                                    {QStringLiteral("questionSeconds"), view::secondsTo(m_sheet.secondsSpent)}});
}

// The theory counterpart of commitSubmission(): it clears the saved exam and opens the theory
// result with the texts, without using the outbox.
void ExamScreenState::finishTheory()
{
    if (m_submitting || !m_paper.valid())
        return;
    setDialog(NoDialog);
    stopClock();
    // Set before the entry is cleared, so no later persist() writes it back.
    m_submitting = true;
    emit dialogChanged();
    try {
        ExamStateStore::clear(scope());
    } catch (const std::exception &e) {
        // The result still opens; the stale entry only offers a resume later.
        setSaveError(displayText(e));
    }
    if (!m_shown)
        return;
    QVariantMap theory;
    // A list of key and text pairs keeps the order of the sheet; a QVariantMap would sort the
    // answers by key.
    QVariantList ordered;
    for (const auto &[k, text] : m_sheet.theory)
        ordered << QVariant(QVariantList{k, text});
    Navigator::instance()->replace(routes::theoryResult,
                                   {{QStringLiteral("paper"), QVariant::fromValue(m_paper)},
                                    {QStringLiteral("theoryAnswers"), ordered}});
}

void ExamScreenState::requestExit()
{
    showExitWarning();
}

QCoro::Task<void> ExamScreenState::showExitWarning()
{
    QPointer<ExamScreenState> guard(this);
    // quit() needs the exam body to know where to go, so the warning waits for it. headerChanged
    // is also sent when the student moves between questions, hence the flag is tested again after
    // each signal.
    while (guard && !m_examBodyDone)
        co_await qCoro(this, &ExamScreenState::headerChanged);
    // Leaving while the submission runs would skip the result and its record.
    if (!guard || !m_shown || m_submitting)
        co_return;
    setDialog(ExitWarning);
}

void ExamScreenState::quit()
{
    if (m_submitting)
        return;
    setDialog(NoDialog);
    stopClock();
    // "Unknown" stands in when the request failed or named no body. An embedded exam passes the
    // body to its holder by signal, while a free-standing one opens the dashboard for it.
    QString body = QStringLiteral("Unknown");
    if (m_examBody && m_examBody->examBody && !m_examBody->examBody->isEmpty())
        body = *m_examBody->examBody;
    if (m_embedded) {
        emit quitRequested(body);
        return;
    }
    Navigator::instance()->replace(routes::examDashboard, {{QStringLiteral("examBody"), body}});
}

bool ExamScreenState::handleKey(int key, bool textFieldFocused)
{
    // Keys belong to a text field while it has focus and to a dialog while one is open. False
    // tells the caller the key was not used.
    if (textFieldFocused || m_submitting || m_dialog != NoDialog)
        return false;
    if (key >= Qt::Key_A && key <= Qt::Key_F) {
        // Key_C lies 2 after Key_A, and 'A' + 2 gives "C".
        const QString letter(QChar(char('A' + (key - Qt::Key_A))));
        // Only a letter the card shows: E on an A-D question records nothing.
        if (isTheoryPaper() || !chooseableKeys().contains(letter))
            return false;
        choose(letter);
        return true;
    }
    switch (key) {
    case Qt::Key_N:
    case Qt::Key_Right:
        next();
        return true;
    case Qt::Key_P:
    case Qt::Key_Left:
        previous();
        return true;
    case Qt::Key_S:
        reviewBeforeSubmitting();
        return true;
    case Qt::Key_R:
        toggleFlag();
        return true;
    case Qt::Key_K:
        setCalculatorOpen(!m_calculatorOpen);
        return true;
    default:
        return false;
    }
}

void ExamScreenState::detach()
{
    // Coroutines still waiting read this flag when they resume and stop before starting the clock,
    // opening a dialog or navigating. A submission already handed to the outbox is not taken back.
    m_shown = false;
    m_timer.stop();
}

} // namespace zorvane
