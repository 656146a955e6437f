/*
 * Turns question records into the keys their answers are stored under, and tests an answer sheet
 * against those keys. Theory checks go through answerKeysFor, which takes the part keys from
 * theoryKeysFor or falls back to the question's own number; objective checks look up
 * questionNumber instead. One filled key is enough for isAnswered, while isComplete stops at the
 * first blank one.
 */
#include "answer_sheet.h"

#include "core/models/paper.h"

namespace zorvane {

namespace {

QString ownNumber(const Json &question)
{
    return json::qTextForm(json::at(question, "number"));
}

QString labelOf(const Json &part)
{
    // A part without a label still takes its place in the key as an empty segment, so in question
    // 3 it gives "3.".
    const Json &label = json::at(part, "label");
    return label.is_null() ? QString() : json::qTextForm(label);
}

} // namespace

QStringList AnswerSheet::theoryKeysFor(const Json &question)
{
    const QString base = ownNumber(question);
    const Json &parts = json::at(question, "sub_questions");
    QStringList keys;
    if (!parts.is_array() || parts.empty())
        return keys;
    for (const Json &part : parts) {
        const QString partKey = base + QLatin1Char('.') + labelOf(part);
        const Json &children = json::at(part, "children");
        // Sub-parts replace their part: 3.b with children i and ii yields 3.b.i and 3.b.ii, but
        // not 3.b.
        if (children.is_array() && !children.empty()) {
            for (const Json &child : children)
                keys << partKey + QLatin1Char('.') + labelOf(child);
        } else {
            keys << partKey;
        }
    }
    return keys;
}

QStringList AnswerSheet::answerKeysFor(const Json &question)
{
    const QStringList keys = theoryKeysFor(question);
    return keys.isEmpty() ? QStringList{ownNumber(question)} : keys;
}

bool AnswerSheet::isAnswered(const Json &question, bool theoryPaper) const
{
    if (!theoryPaper) {
        const std::optional<qint64> number = questionNumber(question);
        return number && objective.contains(*number);
    }
    for (const QString &k : answerKeysFor(question))
        if (!isBlank(theory.find(k)))
            return true;
    return false;
}

bool AnswerSheet::isComplete(const std::vector<Json> &questions, bool theoryPaper) const
{
    // An empty question list falls through and counts as complete.
    for (const Json &q : questions) {
        if (!theoryPaper) {
            if (!isAnswered(q, false))
                return false;
            continue;
        }
        for (const QString &k : answerKeysFor(q))
            if (isBlank(theory.find(k)))
                return false;
    }
    return true;
}

QString clockText(qint64 seconds)
{
    // 125 gives 2:05; -5 is raised to 0 before the division and gives 0:00.
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zorvane
