#pragma once

#include "core/json/json_text.h"

#include <QString>
#include <utility>
#include <vector>

namespace zorvane::math {

// Every formula a question shows, as the card will ask for it (source after
// sanitising, display or inline), in reading order: passage, question, options.
std::vector<std::pair<QString, bool>> formulasOfQuestion(const Json &question);

// The formulas of an explanation or model-answer text as the explanation view
// asks for them: none when the text does not look like TeX, else those of the
// document it is turned into, \[...\] and $$...$$ taking the full width.
std::vector<std::pair<QString, bool>> formulasOfExplanation(const QString &text);

// Queues every formula of a paper's questions for typesetting: the first
// question's at once, the rest in the order the student will meet them.
// Returns how many formulas were asked for.
int preparePaper(const Json &questions, int firstIndex = 0);

} // namespace zorvane::math
