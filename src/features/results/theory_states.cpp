/*
 * Backs four result screens: the graded totals of a theory paper, its model answers beside the
 * student's, a revision paper cut down to one topic, and a drill over questions not answered
 * correctly. The two theory states fetch from ApiService through a latched start() and publish the
 * outcome after the await with one changed signal. The revision and drill states work without the
 * network: their setters store the input and call rebuild(), which derives the rest from the
 * current inputs.
 */
#include "theory_states.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/json/json_variant.h"
#include "core/services/api_service.h"
#include "core/models/view_values.h"

#include <QPointer>
#include <algorithm>

namespace zorvane {

double toDouble(const Json &value)
{
    if (value.is_null())
        return 0;
    return json::parseDouble(json::textForm(value)).value_or(0);
}

// Percent comes from the summed scores, not from an average of the rows, so parts with more marks
// weigh more: 6 of 10 and 7.5 of 10 give 13.5 / 20 and 67.5. An unreadable score adds 0, but its
// row still counts in parts.
TheorySummary TheorySummary::of(const std::vector<Json> &rows)
{
    TheorySummary s;
    for (const Json &row : rows) {
        s.total += toDouble(json::at(row, "score"));
        s.maximum += toDouble(json::at(row, "max_score"));
    }
    s.percent = s.maximum > 0 ? s.total / s.maximum * 100.0 : 0.0;
    s.parts = int(rows.size());
    return s;
}

QString TheorySummary::scoreLine() const
{
    return QString::number(total, 'f', 1) + QStringLiteral(" / ") + QString::number(maximum, 'f', 1);
}

QString TheorySummary::percentLine() const
{
    return QString::number(percent, 'f', 1) + QStringLiteral("%");
}

QString TheorySummary::partsLine() const
{
    return QStringLiteral("Checked parts: ") + QString::number(parts);
}

// ---- theory result ----

QVariantList TheoryResultScreenState::answerCards() const
{
    QVariantList out;
    for (const auto &[key, text] : view::theoryAnswersFrom(m_answers))
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("text"), text}};
    return out;
}

void TheoryResultScreenState::start()
{
    if (m_started)
        return;
    // Set before load(), which runs at once up to its first suspension and emits changed; a
    // handler that calls start() again then finds the latch closed.
    m_started = true;
    load();
}

QCoro::Task<void> TheoryResultScreenState::load()
{
    // The screen can be destroyed while the request is in flight. The guard turns null then, and
    // the coroutine leaves before touching a member.
    QPointer<TheoryResultScreenState> guard(this);
    m_loading = true;
    emit changed();
    const qint64 id = m_paper.id();
    TheorySummary summary;
    try {
        const std::vector<Json> rows = co_await ApiService::getTheoryAttempts(id);
        summary = TheorySummary::of(rows);
    } catch (const std::exception &) {
        // Shown as "No AI Grading Yet", like a paper nobody graded.
    }
    if (!guard)
        co_return;
    // Totals and loading flag change together before the signal, so bindings don't see loading end
    // with the old totals.
    m_summary = summary;
    m_loading = false;
    emit changed();
}

void TheoryResultScreenState::openModelAnswers() const
{
    // The map keys match the property names paper and theoryAnswers of
    // TheoryModelAnswersScreenState; keep the two in step.
    Navigator::instance()->push(routes::theoryModelAnswers,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)}, {QStringLiteral("theoryAnswers"), m_answers}});
}

// ---- model answers ----

QString TheoryModelAnswersScreenState::modelAnswerText(const Json &entry)
{
    // The model answer comes in two shapes: an object whose answer field holds the text, or a
    // plain value that is the text itself. Null in either place gives an empty string.
    const Json &model = json::at(entry, "model_answer");
    QString text;
    if (model.is_object()) {
        const Json &answer = json::at(model, "answer");
        text = answer.is_null() ? QString() : json::qTextForm(answer);
    } else if (!model.is_null()) {
        text = json::qTextForm(model);
    }
    return text.trimmed();
}

QStringList TheoryModelAnswersScreenState::listLines(const Json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json &element : value)
        out << QStringLiteral("• ") + json::qTextForm(element);
    return out;
}

QVariantList TheoryModelAnswersScreenState::cards() const
{
    QVariantList out;
    const Json &answers = json::at(m_body, "answers");
    // The body is still a default Json before the load ends and after a failed one, which gives no
    // cards here.
    if (!answers.is_array())
        return out;
    const TheoryAnswerMap mine = view::theoryAnswersFrom(m_answers);
    for (const Json &entry : answers) {
        // The student's answers are looked up by the text form of question_key, so both sides must
        // spell the key alike. An entry without a match still gets a card, with an empty
        // yourAnswer.
        const QString key = json::qTextForm(json::at(entry, "question_key"));
        const std::optional<QString> yours = mine.value(key);
        out << QVariantMap{{QStringLiteral("title"), QStringLiteral("Question ") + key},
                           {QStringLiteral("yourAnswer"), yours.value_or(QString())},
                           {QStringLiteral("modelAnswer"), modelAnswerText(entry)},
                           {QStringLiteral("steps"), listLines(json::at(entry, "step_by_step_solution"))},
                           {QStringLiteral("mistakes"), listLines(json::at(entry, "common_mistakes"))}};
    }
    return out;
}

void TheoryModelAnswersScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

QCoro::Task<void> TheoryModelAnswersScreenState::load()
{
    QPointer<TheoryModelAnswersScreenState> guard(this);
    m_loading = true;
    emit changed();
    const qint64 id = m_paper.id();
    Json body;
    QString error;
    try {
        body = co_await ApiService::getTheoryModelAnswers(id);
    } catch (const std::exception &e) {
        // Unlike the result screen, a failure is kept as text for the error property.
        error = textFormOf(e);
    }
    if (!guard)
        co_return;
    m_body = std::move(body);
    m_error = error;
    m_loading = false;
    emit changed();
}

// ---- revision ----

bool RevisionLoaderScreenState::matches(const Json &record, const QString &topic)
{
    // A topics array decides alone: the single topic field is consulted only when topics is not an
    // array, so an empty array matches nothing. The comparison is exact, including case.
    const Json &topics = json::at(record, "topics");
    if (topics.is_array())
        return std::any_of(topics.begin(), topics.end(), [&](const Json &t) { return json::qTextForm(t) == topic; });
    const Json &single = json::at(record, "topic");
    return !single.is_null() && json::qTextForm(single) == topic;
}

qint64 RevisionLoaderScreenState::durationFor(int questions)
{
    // One minute per question, held between 5 and 20: 3 questions get 5 minutes, 12 get 12 and 40
    // get 20.
    return std::clamp<qint64>(questions, 5, 20);
}

std::optional<Paper> RevisionLoaderScreenState::build(const Paper &paper, const QString &topic)
{
    Paper revision;
    for (const Json &record : paper.questions)
        if (matches(record, topic))
            revision.questions.push_back(record);
    if (revision.questions.empty())
        return std::nullopt;
    // The revision shares the source paper's id, so the id alone doesn't tell the two apart.
    revision.id = paper.id;
    revision.examBody = paper.examBody;
    revision.subject = paper.subject;
    revision.year = paper.year;
    revision.sourceImages = paper.sourceImages;
    revision.paperType = std::nullopt;
    revision.durationMinutes = durationFor(int(revision.questions.size()));
    return revision;
}

void RevisionLoaderScreenState::setPaper(const PaperRef &p)
{
    m_paper = p;
    rebuild();
}

void RevisionLoaderScreenState::setTopic(const QString &t)
{
    m_topic = t;
    rebuild();
}

void RevisionLoaderScreenState::rebuild()
{
    // Cleared first, so an invalid paper or a topic without matches leaves no revision from
    // earlier inputs. This also lets the two setters run in either order.
    m_revision = PaperRef();
    if (m_paper.valid())
        if (std::optional<Paper> built = build(*m_paper.paper(), m_topic))
            m_revision = PaperRef(std::make_shared<const Paper>(std::move(*built)));
    emit changed();
}

// ---- drill ----

std::vector<Json> WeakTopicDrillScreenState::weakQuestionsOf(const Paper &paper, const AnswerMap &answers)
{
    std::vector<Json> out;
    for (const Json &record : paper.questions) {
        const std::optional<qint64> number = json::intOf(json::at(record, "number"));
        const QString *chosen = number ? answers.find(*number) : nullptr;
        const Json &answer = json::at(record, "answer");
        // Right needs a readable number, a recorded choice and a non-null answer whose text equals
        // that choice. With answer B, a choice of C or no choice keeps the record in the drill.
        const bool right = chosen && !answer.is_null() && json::qTextForm(answer) == *chosen;
        if (!right)
            out.push_back(record);
    }
    return out;
}

QString WeakTopicDrillScreenState::drillTitle(const Json &record)
{
    const Json &topics = json::at(record, "topics");
    return QStringLiteral("Drill: ") + (topics.is_array() && !topics.empty() ? json::qTextForm(topics.front()) : QStringLiteral("General"));
}

void WeakTopicDrillScreenState::setPaper(const PaperRef &p)
{
    m_paper = p;
    rebuild();
}

void WeakTopicDrillScreenState::setAnswers(const QVariantList &a)
{
    m_answersView = a;
    m_answers = view::answersFrom(a);
    rebuild();
}

void WeakTopicDrillScreenState::rebuild()
{
    m_weak = m_paper.valid() ? weakQuestionsOf(*m_paper.paper(), m_answers) : std::vector<Json>();
    // The getters index m_weak without a range check, so the position must return to 0 whenever
    // the list is replaced.
    m_index = 0;
    m_drillAnswers.clear();
    emit changed();
}

QString WeakTopicDrillScreenState::title() const
{
    if (m_weak.empty())
        return QStringLiteral("Weak Topic Drill");
    return drillTitle(m_weak[size_t(m_index)]);
}

QVariantMap WeakTopicDrillScreenState::currentQuestion() const
{
    return m_weak.empty() ? QVariantMap() : json::toVariantMap(m_weak[size_t(m_index)]);
}

QString WeakTopicDrillScreenState::selected() const
{
    if (m_weak.empty())
        return {};
    const std::optional<qint64> number = json::intOf(json::at(m_weak[size_t(m_index)], "number"));
    return number ? m_drillAnswers.value(*number).value_or(QString()) : QString();
}

QString WeakTopicDrillScreenState::buttonText() const
{
    return m_index + 1 >= weakCount() ? QStringLiteral("FINISH DRILL") : QStringLiteral("NEXT");
}

void WeakTopicDrillScreenState::choose(const QString &letter)
{
    if (m_weak.empty())
        return;
    const std::optional<qint64> number = json::intOf(json::at(m_weak[size_t(m_index)], "number"));
    // Without a number there is no key to store the choice under, so it is dropped and no signal
    // is sent.
    if (!number)
        return;
    m_drillAnswers.set(*number, letter);
    emit changed();
}

void WeakTopicDrillScreenState::advance()
{
    // Leaves the screen on the last question, or at once when the drill is empty: with 3
    // questions, index 2 gives 2 + 1 >= 3.
    if (m_index + 1 >= weakCount()) {
        Navigator::instance()->pop();
        return;
    }
    ++m_index;
    emit changed();
}

bool WeakTopicDrillScreenState::handleKey(int key)
{
    // The arrow keys stop at both ends and don't leave the screen, unlike advance().
    if (key == Qt::Key_Right && m_index + 1 < weakCount()) {
        ++m_index;
        emit changed();
        return true;
    }
    if (key == Qt::Key_Left && m_index > 0) {
        --m_index;
        emit changed();
        return true;
    }
    return false;
}

} // namespace zorvane
