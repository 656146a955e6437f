/*
 * Runs a drill over the questions of a paper that were answered wrongly or not at all. The paper
 * and the answers arrive through separate setters, and each one rebuilds the weak list and
 * restarts the drill. From then on choose() records letters while advance() and handleKey() move
 * the position, and the getters derive title, question and selection from the list and that
 * position.
 */
#include "weak_topic_drill_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/json/json_text.h"
#include "core/json/json_variant.h"
#include "core/models/view_values.h"

namespace zorvane {

std::vector<Json> WeakTopicDrillScreenState::weakQuestionsOf(const Paper &paper, const AnswerMap &answers)
{
    std::vector<Json> out;
    for (const Json &record : paper.questions) {
        const std::optional<qint64> number = json::intOf(json::at(record, "number"));
        const QString *chosen = number ? answers.find(*number) : nullptr;
        const Json &answer = json::at(record, "answer");
        // A missing number, choice or answer makes the question weak, just as a different letter
        // does. The texts are compared exactly, so "b" is not "B".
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
    // The getters index m_weak with m_index unchecked, so a replaced list needs the position back
    // at 0.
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
    // Choices are keyed by question number, not drill position, so going back shows the letter
    // picked before.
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
    if (!number)
        return;
    m_drillAnswers.set(*number, letter);
    emit changed();
}

void WeakTopicDrillScreenState::advance()
{
    // Also true for an empty drill, since 0 + 1 >= 0, so the index can't move past the list.
    if (m_index + 1 >= weakCount()) {
        Navigator::instance()->pop();
        return;
    }
    ++m_index;
    emit changed();
}

bool WeakTopicDrillScreenState::handleKey(int key)
{
    // On the last question the right arrow does nothing and returns false; only advance() closes
    // the screen.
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
