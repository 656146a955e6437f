/*
 * Steps through the questions of a paper and gives, for the current one, the chosen and the
 * correct answer, the topic and the time spent. One index drives it all: the getters look up the
 * record anew on each read and fall back to empty values when there is none. Answers and times are
 * keyed by question number, not by that index. start() prepares the math and primes the assets,
 * and does nothing until a paper is set.
 */
#include "exam_review_screen_state.h"

#include "prime_assets.h"

#include "core/math/paper_preparer.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/json/json_text.h"
#include "core/json/json_variant.h"
#include "core/services/paper_asset_store.h"
#include "core/models/view_values.h"
#include "core/logic/question_times.h"

#include <QPointer>

namespace zorvane {

void ExamReviewScreenState::setPaper(const PaperRef &paper)
{
    m_paper = paper;
    // Back to the first question, since an index kept from a longer paper could lie past the end
    // of this one.
    m_index = 0;
    emit changed();
}

void ExamReviewScreenState::setAnswers(const QVariantList &answers)
{
    m_answersView = answers;
    m_answers = view::answersFrom(answers);
    emit changed();
}

QVariantList ExamReviewScreenState::questionSeconds() const
{
    return view::secondsTo(m_seconds);
}

void ExamReviewScreenState::setQuestionSeconds(const QVariantList &pairs)
{
    m_seconds = view::secondsFrom(pairs);
    emit changed();
}

QString ExamReviewScreenState::timeText() const
{
    // Keyed as the sitting keyed its answers: by the number the exam showed.
    const auto it = m_seconds.find(number());
    // No recorded time gives an empty text, which differs from a recorded time of zero.
    return it == m_seconds.end() ? QString() : question_times::durationText(it->second);
}

int ExamReviewScreenState::questionCount() const
{
    return m_paper.questionCount();
}

// Holds the bounds check for the getters, which only test for null. The pointer leads into the
// paper itself, so do not keep it across setPaper().
const Json *ExamReviewScreenState::record() const
{
    const Paper *paper = m_paper.paper().get();
    if (!paper || m_index < 0 || m_index >= int(paper->questions.size()))
        return nullptr;
    return &paper->questions[size_t(m_index)];
}

QString ExamReviewScreenState::title() const
{
    return QStringLiteral("Review (%1/%2)").arg(m_index + 1).arg(questionCount());
}

QVariantMap ExamReviewScreenState::currentQuestion() const
{
    const Json *r = record();
    return r ? json::toVariantMap(*r) : QVariantMap();
}

// Without a readable number the position counts from one: index 4 gives 5. Answers are looked up
// by this result, so changing the fallback would detach them from their questions.
qint64 ExamReviewScreenState::numberOf(const Json &record, int index)
{
    return json::parseInt(json::textForm(json::at(record, "number"))).value_or(index + 1);
}

// The first entry of "topics" wins, then "topic", then "General". An empty "topics" array falls
// through to "topic".
QString ExamReviewScreenState::reviewTopic(const Json &record)
{
    const Json &topics = json::at(record, "topics");
    if (topics.is_array() && !topics.empty())
        return json::qTextForm(topics.front());
    const Json &topic = json::at(record, "topic");
    return topic.is_null() ? QStringLiteral("General") : json::qTextForm(topic);
}

int ExamReviewScreenState::number() const
{
    const Json *r = record();
    return r ? int(numberOf(*r, m_index)) : 0;
}

// An integer "original_number" leads to the service's own number, otherwise the shown number
// serves. Use this one only towards the service; answers and times are looked up by numberOf().
qint64 ExamReviewScreenState::serviceNumberOf(const Json &record, int index)
{
    if (json::intOf(json::at(record, "original_number")))
        return *serviceQuestionNumber(record);
    return numberOf(record, index);
}

int ExamReviewScreenState::serviceNumber() const
{
    const Json *r = record();
    return r ? int(serviceNumberOf(*r, m_index)) : 0;
}

// Empty both without a record and without an answer, so callers that must tell these apart ask the
// answer map.
QString ExamReviewScreenState::chosen() const
{
    const Json *r = record();
    if (!r)
        return {};
    return m_answers.value(numberOf(*r, m_index)).value_or(QString());
}

QString ExamReviewScreenState::correctLetter() const
{
    const Json *r = record();
    if (!r)
        return {};
    const Json &a = json::at(*r, "answer");
    return a.is_null() ? QString() : json::qTextForm(a);
}

bool ExamReviewScreenState::isCorrect() const
{
    const Json *r = record();
    // A question without a stored answer is never correct, whatever was chosen.
    if (!r || json::at(*r, "answer").is_null())
        return false;
    const std::optional<QString> c = m_answers.value(numberOf(*r, m_index));
    // The letters are compared exactly, so "a" does not match "A".
    return c && *c == correctLetter();
}

QString ExamReviewScreenState::questionText() const
{
    const Json *r = record();
    return r ? QString::fromStdString(json::readText(*r, "question")) : QString();
}

QString ExamReviewScreenState::topic() const
{
    const Json *r = record();
    return r ? reviewTopic(*r) : QString();
}

QString ExamReviewScreenState::yourAnswerText() const
{
    const QString c = chosen();
    const Json *r = record();
    // Asks whether an entry exists instead of testing the text, so an entry with an empty letter
    // is not reported as unanswered.
    const bool answered = r && m_answers.contains(numberOf(*r, m_index));
    return answered ? c : QStringLiteral("Not answered");
}

QString ExamReviewScreenState::correctAnswerText() const
{
    const Json *r = record();
    return r && !json::at(*r, "answer").is_null() ? correctLetter() : QStringLiteral("-");
}

bool ExamReviewScreenState::yourAnswerBordered() const
{
    const Json *r = record();
    // Marks an answered question that is not correct; an unanswered one gets no border.
    return r && m_answers.contains(numberOf(*r, m_index)) && !isCorrect();
}

void ExamReviewScreenState::start()
{
    const Paper *paper = m_paper.paper().get();
    if (!paper)
        return;
    Json questions = Json::array();
    for (const Json &q : paper->questions)
        questions.push_back(q);
    // Runs ahead of the asset check, so the math is prepared also when the assets are already
    // stored. It works on the copy built above, not on the paper's own records.
    math::preparePaper(questions, 0);
    if (!PaperAssetStore::getAssets(paper->id).empty())
        return;
    // Raised before the call, so a callback that runs during it still ends with the flag down.
    m_assetsLoading = true;
    emit assetsLoadingChanged();
    QPointer<ExamReviewScreenState> self(this);
    primeAssets(paper->id, self.data(), [self] {
        self->m_assetsLoading = false;
        emit self->assetsLoadingChanged();
    });
}

void ExamReviewScreenState::next()
{
    // Also covers an empty paper: with index 0 and no questions, 1 >= 0 stops the step.
    if (m_index + 1 >= questionCount())
        return;
    ++m_index;
    emit changed();
}

void ExamReviewScreenState::previous()
{
    if (m_index <= 0)
        return;
    --m_index;
    emit changed();
}

void ExamReviewScreenState::advance()
{
    // On the last question the same button leaves the screen instead of moving on.
    if (isLast())
        Navigator::instance()->pop();
    else
        next();
}

void ExamReviewScreenState::practiceTopic() const
{
    Navigator::instance()->push(routes::revisionLoader,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)}, {QStringLiteral("topic"), topic()}});
}

// True means the key was used. At either end the arrow is reported as unused, so Right on the last
// question does not close the screen as advance() does.
bool ExamReviewScreenState::handleKey(int key)
{
    if (key == Qt::Key_Right && !isLast()) {
        next();
        return true;
    }
    if (key == Qt::Key_Left && canGoBack()) {
        previous();
        return true;
    }
    return false;
}

} // namespace zorvane
