#include "exam_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/services/api_exception.h"
#include "core/services/exam_state_store.h"
#include "core/services/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"

#include <QCoroSignal>
#include <algorithm>
#include <QJsonDocument>
#include <cstdio>

namespace zorvane {

namespace {

QVariantMap toVariantMap(const Json &object)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(object.dump())).toVariant().toMap();
}

QVariantList answersForView(const AnswerMap &answers)
{
    QVariantList out;
    for (const auto &[number, letter] : answers)
        out << QVariant(QVariantList{number, letter});
    return out;
}

bool blank(const QString *text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

ExamScreenState::ExamScreenState(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ExamScreenState::tick);
}

ExamScreenState::~ExamScreenState()
{
    m_timer.stop();
}

void ExamScreenState::setPaper(const PaperRef &paper)
{
    if (m_paper == paper)
        return;
    m_paper = paper;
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

void ExamScreenState::setEmbedded(bool on)
{
    if (m_embedded == on)
        return;
    m_embedded = on;
    emit paperChanged();
}

qint64 ExamScreenState::allowanceSeconds() const
{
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

const Json *ExamScreenState::question(int index) const
{
    if (!m_paper.valid() || index < 0 || index >= questionCount())
        return nullptr;
    return &m_paper.paper()->questions[size_t(index)];
}

bool ExamScreenState::isTheoryPaperType(const std::optional<QString> &paperType)
{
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
    return q ? toVariantMap(*q) : QVariantMap();
}

QString ExamScreenState::selectedLetter() const
{
    const Json *q = question(m_currentIndex);
    if (!q || isTheoryPaper())
        return {};
    const Json &number = json::at(*q, "number");
    if (!number.is_number_integer())
        return {};
    const QString *letter = m_answers.find(number.get<qint64>());
    return letter ? *letter : QString();
}

QStringList ExamScreenState::theoryKeysForQuestion(const Json &question)
{
    const QString base = json::qTextForm(json::at(question, "number"));
    const Json &parts = json::at(question, "sub_questions");
    QStringList keys;
    if (!parts.is_array() || parts.empty())
        return keys;
    for (const Json &part : parts) {
        const Json &label = json::at(part, "label");
        const QString partKey = base + QLatin1Char('.') + (label.is_null() ? QString() : json::qTextForm(label));
        const Json &children = json::at(part, "children");
        if (children.is_array() && !children.empty()) {
            for (const Json &child : children) {
                const Json &childLabel = json::at(child, "label");
                keys << partKey + QLatin1Char('.') + (childLabel.is_null() ? QString() : json::qTextForm(childLabel));
            }
        } else {
            keys << partKey;
        }
    }
    return keys;
}

QStringList ExamScreenState::currentTheoryKeys() const
{
    const Json *q = question(m_currentIndex);
    if (!q || !isTheoryPaper())
        return {};
    const QStringList keys = theoryKeysForQuestion(*q);
    // A question without parts takes its answer under its own number.
    return keys.isEmpty() ? QStringList{json::qTextForm(json::at(*q, "number"))} : keys;
}

qreal ExamScreenState::progress() const
{
    const int n = questionCount();
    return n > 0 ? qreal(m_currentIndex + 1) / n : 0;
}

QString ExamScreenState::headerLine() const
{
    QString line = QStringLiteral("QUESTION %1 OF %2").arg(m_currentIndex + 1).arg(questionCount());
    if (m_examBody) {
        QStringList parts;
        for (const auto &part : {m_examBody->examBody, m_examBody->subject, m_examBody->year})
            if (part && !part->isEmpty())
                parts << *part;
        if (!parts.isEmpty())
            line += QStringLiteral(" - ") + parts.join(QLatin1Char(' '));
    }
    return line.toUpper();
}

QString ExamScreenState::formatClock(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool ExamScreenState::isTheoryQuestionAnswered(const Json &question) const
{
    const QStringList keys = theoryKeysForQuestion(question);
    if (keys.isEmpty())
        return !blank(m_theoryAnswers.find(json::qTextForm(json::at(question, "number"))));
    for (const QString &k : keys)
        if (!blank(m_theoryAnswers.find(k)))
            return true;
    return false;
}

bool ExamScreenState::hasUnansweredQuestions() const
{
    if (!m_paper.valid())
        return false;
    const bool theory = isTheoryPaper();
    for (const Json &q : m_paper.paper()->questions) {
        if (!theory) {
            const Json &number = json::at(q, "number");
            if (!number.is_number_integer() || !m_answers.contains(number.get<qint64>()))
                return true;
            continue;
        }
        const QStringList keys = theoryKeysForQuestion(q);
        if (keys.isEmpty()) {
            if (blank(m_theoryAnswers.find(json::qTextForm(json::at(q, "number")))))
                return true;
            continue;
        }
        for (const QString &k : keys)
            if (blank(m_theoryAnswers.find(k)))
                return true;
    }
    return false;
}

QVariantList ExamScreenState::palette() const
{
    QVariantList cells;
    const bool theory = isTheoryPaper();
    for (int i = 0; i < questionCount(); ++i) {
        const Json &q = *question(i);
        bool answered = false;
        if (theory) {
            answered = isTheoryQuestionAnswered(q);
        } else {
            const Json &number = json::at(q, "number");
            answered = number.is_number_integer() && m_answers.contains(number.get<qint64>());
        }
        cells << QVariantMap{{QStringLiteral("label"), i + 1}, {QStringLiteral("answered"), answered},
                             {QStringLiteral("current"), i == m_currentIndex}};
    }
    return cells;
}

int ExamScreenState::answeredCount() const
{
    int n = 0;
    for (const QVariant &cell : palette())
        n += cell.toMap().value(QStringLiteral("answered")).toBool();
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
    m_examBodyDone = false;
    const qint64 paperId = m_paper.id();
    QPointer<ExamScreenState> guard(this);
    auto run = [](QPointer<ExamScreenState> guard, qint64 paperId) -> QCoro::Task<void> {
        std::optional<ExamBodyResponse> response;
        try {
            response = co_await ApiService::getExamBody(paperId);
        } catch (const std::exception &) {
        }
        if (!guard || guard->m_paper.id() != paperId)
            co_return;
        guard->m_examBody = response;
        guard->m_examBodyDone = true;
        emit guard->headerChanged();
    };
    run(guard, paperId);
}

void ExamScreenState::persist()
{
    if (!m_paper.valid())
        return;
    ExamStateStore::save(m_paper.id(), m_currentIndex, m_remainingSeconds, m_answers, m_attemptId, m_theoryAnswers);
}

void ExamScreenState::start()
{
    startUp();
}

QCoro::Task<void> ExamScreenState::startUp()
{
    if (m_started || !m_paper.valid() || !hasQuestions())
        co_return;
    m_started = true;
    QPointer<ExamScreenState> guard(this);
    if (const auto saved = ExamStateStore::restore(m_paper.id())) {
        const Json &s = *saved;
        const int n = questionCount();
        // A saved position outside this paper (it may have changed) is brought into range.
        m_currentIndex = int(std::clamp<qint64>(json::readInt(json::at(s, "currentIndex"), 0), 0, n - 1));
        if (auto r = json::intOf(json::at(s, "remainingSeconds")))
            m_remainingSeconds = qMax<qint64>(0, *r);
        m_answers.clear();
        const Json &answers = json::at(s, "answers");
        if (answers.is_object())
            for (auto it = answers.begin(); it != answers.end(); ++it)
                if (auto number = json::parseInt(it.key()))
                    m_answers.set(*number, json::qTextForm(it.value()));
        const Json &attempt = json::at(s, "attemptId");
        m_attemptId = attempt.is_null() ? std::nullopt : json::intOf(attempt);
        m_theoryAnswers.clear();
        const Json &theory = json::at(s, "theoryAnswers");
        if (theory.is_object())
            for (auto it = theory.begin(); it != theory.end(); ++it)
                m_theoryAnswers.set(QString::fromStdString(it.key()), json::qTextForm(it.value()));
        emit currentChanged();
        emit headerChanged();
        emit answersChanged();
        emit clockChanged();
    }
    co_await ensureAttemptStarted();
    if (!guard || !m_shown)
        co_return;
    startTimer();
}

QCoro::Task<void> ExamScreenState::ensureAttemptStarted()
{
    if (m_attemptId || !m_paper.valid())
        co_return;
    QPointer<ExamScreenState> guard(this);
    const qint64 paperId = m_paper.id();
    try {
        const qint64 id = co_await ApiService::startAttempt(paperId);
        if (!guard || !m_shown)
            co_return;
        m_attemptId = id;
        if (!m_submitting)
            persist();
    } catch (const std::exception &) {
        fprintf(stderr, "Failed to start attempt\n");
    }
}

void ExamScreenState::startTimer()
{
    m_timer.stop();
    if (m_timerEnabled)
        m_timer.start();
    emit clockChanged();
}

void ExamScreenState::tick()
{
    if (m_submitting)
        return;
    if (m_remainingSeconds > 0) {
        --m_remainingSeconds;
        emit clockChanged();
        if (m_remainingSeconds % 5 == 0)
            persist();
        return;
    }
    m_timer.stop();
    emit clockChanged();
    submitExam();
}

void ExamScreenState::choose(const QString &letter)
{
    const Json *q = question(m_currentIndex);
    if (!q || isTheoryPaper() || m_submitting)
        return;
    const Json &number = json::at(*q, "number");
    if (!number.is_number_integer())
        return;
    m_answers.set(number.get<qint64>(), letter);
    emit answersChanged();
    persist();
}

void ExamScreenState::next()
{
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
    const QString *old = m_theoryAnswers.find(key);
    if (old && *old == text)
        return;
    m_theoryAnswers.set(key, text);
    emit answersChanged();
    persist();
}

QString ExamScreenState::theoryAnswer(const QString &key) const
{
    const QString *t = m_theoryAnswers.find(key);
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
    const std::optional<qint64> timeSpent; // none: the result gets the time spent
    co_await commitSubmission(timeSpent);
}

void ExamScreenState::submitAnyway()
{
    finalizeSubmission();
}

QCoro::Task<void> ExamScreenState::finalizeSubmission()
{
    // Unanswered questions are marked wrong, but the attempt still reaches the
    // student's record, with the time actually spent; the result is handed the
    // whole allowance.
    const std::optional<qint64> allowance = m_minutes ? qint64(*m_minutes) * 60 : 0;
    co_await commitSubmission(allowance);
}

QCoro::Task<void> ExamScreenState::commitSubmission(std::optional<qint64> handedSeconds)
{
    if (m_submitting || !m_paper.valid())
        co_return;
    setDialog(NoDialog);
    m_timer.stop();
    m_submitting = true;
    emit dialogChanged();
    QPointer<ExamScreenState> guard(this);
    ExamStateStore::clear(m_paper.id());
    if (!m_shown)
        co_return;
    const qint64 timeSpent = allowanceSeconds() - m_remainingSeconds;
    co_await sendOrKeep(timeSpent);
    if (!guard || !m_shown)
        co_return;
    co_await handOff(handedSeconds.value_or(timeSpent), false);
}

QCoro::Task<void> ExamScreenState::sendOrKeep(qint64 timeSpentSeconds)
{
    QPointer<ExamScreenState> guard(this);
    const qint64 paperId = m_paper.id();
    const AnswerMap answers = m_answers;
    co_await ensureAttemptStarted();
    const std::optional<qint64> attempt = guard ? m_attemptId : std::nullopt;
    bool sent = false;
    if (!attempt) {
        fprintf(stderr, "No attemptId; skipping backend submit.\n");
    } else {
        try {
            co_await ApiService::submitAttempt(answers, *attempt, timeSpentSeconds);
            sent = true;
        } catch (const std::exception &) {
            fprintf(stderr, "Backend submitAttempt failed\n");
        }
    }
    if (sent)
        co_return;
    // Kept on the device and sent when the service is back, for this student only.
    std::optional<QString> token;
    try {
        token = co_await TokenStore::read();
    } catch (const std::exception &) {
    }
    SubmissionOutbox::add(paperId, attempt, answers, timeSpentSeconds, AppSession::userId(), token.value_or(QString()));
}

QCoro::Task<void> ExamScreenState::handOff(qint64 timeSpentSeconds, bool)
{
    const QVariant attempt = m_attemptId ? QVariant(*m_attemptId) : QVariant();
    if (m_onCompleted) {
        co_await m_onCompleted(m_answers, timeSpentSeconds, m_attemptId);
        co_return;
    }
    if (m_embedded) {
        emit completed(answersForView(m_answers), int(timeSpentSeconds), attempt);
        co_return;
    }
    Navigator::instance()->replace(QStringLiteral("examResult"),
                                   {{QStringLiteral("paper"), QVariant::fromValue(m_paper)},
                                    {QStringLiteral("answers"), answersForView(m_answers)},
                                    {QStringLiteral("attemptId"), attempt}});
}

void ExamScreenState::finishTheory()
{
    if (m_submitting || !m_paper.valid())
        return;
    setDialog(NoDialog);
    m_timer.stop();
    m_submitting = true;
    emit dialogChanged();
    ExamStateStore::clear(m_paper.id());
    if (!m_shown)
        return;
    QVariantMap theory;
    QVariantList ordered;
    for (const auto &[k, text] : m_theoryAnswers)
        ordered << QVariant(QVariantList{k, text});
    Navigator::instance()->replace(QStringLiteral("theoryResult"),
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
    while (guard && !m_examBodyDone)
        co_await qCoro(this, &ExamScreenState::headerChanged);
    if (!guard || !m_shown)
        co_return;
    setDialog(ExitWarning);
}

void ExamScreenState::quit()
{
    setDialog(NoDialog);
    m_timer.stop();
    QString body = QStringLiteral("Unknown");
    if (m_examBody && m_examBody->examBody && !m_examBody->examBody->isEmpty())
        body = *m_examBody->examBody;
    if (m_embedded) {
        emit quitRequested(body);
        return;
    }
    Navigator::instance()->replace(QStringLiteral("examDashboard"), {{QStringLiteral("examBody"), body}});
}

bool ExamScreenState::handleKey(int key, bool textFieldFocused)
{
    if (textFieldFocused || m_submitting || m_dialog != NoDialog)
        return false;
    if (key >= Qt::Key_A && key <= Qt::Key_E) {
        if (isTheoryPaper())
            return false;
        choose(QString(QChar(char('A' + (key - Qt::Key_A)))));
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
        setDialog(ConfirmSubmit);
        return true;
    default:
        return false;
    }
}

void ExamScreenState::detach()
{
    m_shown = false;
    m_timer.stop();
}

} // namespace zorvane
