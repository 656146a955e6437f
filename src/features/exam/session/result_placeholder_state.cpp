/*
 * Turns the submitted answer pairs back into an AnswerMap and makes two display lines from it: the
 * score against the paper, and the answers as given.
 */
#include "result_placeholder_state.h"

namespace zorvane {

namespace {
AnswerMap mapOf(const QVariantList &pairs)
{
    AnswerMap map;
    for (const QVariant &pair : pairs) {
        const QVariantList p = pair.toList();
        if (p.size() == 2)
            map.set(p[0].toLongLong(), p[1].toString());
    }
    return map;
}
} // namespace

QString ResultPlaceholderState::scoreLine() const
{
    if (!m_paper.valid())
        return {};
    const int total = m_paper.questionCount();
    const int correct = m_paper.paper()->calculateScore(mapOf(m_answers));
    // A paper with no questions gives 0 here instead of a division by zero; 7 right of 9 is 77.8,
    // shown as 78%.
    const double percent = total > 0 ? 100.0 * correct / total : 0;
    return QStringLiteral("%1 of %2 correct (%3%)").arg(correct).arg(total).arg(qRound(percent));
}

QString ResultPlaceholderState::answersLine() const
{
    QStringList parts;
    for (const auto &[number, letter] : mapOf(m_answers))
        parts << QStringLiteral("%1 → %2").arg(number).arg(letter);
    return parts.isEmpty() ? QStringLiteral("No answers") : parts.join(QStringLiteral(",  "));
}

} // namespace zorvane
