#pragma once

#include "core/json/json_text.h"
#include "core/models/paper.h"

#include <QStringList>
#include <vector>

namespace zorvane {

// Readers of the catalogue's answers, as the service may shape them.

// A subject list: names, or objects with "subject", or {"subjects": [...]};
// throws AppError "Invalid subjects response format" for anything else.
QStringList subjectsOfAnswer(const Json &answer);
// VALUE itself when it is a list of objects; FormatError naming WHAT otherwise.
Json arrayOfObjects(const Json &value, const char *what);
// Each row read as a paper.
std::vector<PaperPtr> papersOf(const std::vector<Json> &rows);

} // namespace zorvane
