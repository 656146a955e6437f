#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"
#include "core/models/answers.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zorvane {

// One question paper. Question records stay exactly as the service sent them;
// every reader looks their keys up leniently.
class Paper
{
public:
    qint64 id = 0;
    QString examBody = QStringLiteral("Unknown");
    QString subject = QStringLiteral("Unknown");
    // Always present on a parsed paper; only derived papers leave it out.
    std::optional<QString> paperType = QStringLiteral("Objective");
    qint64 year = 0;
    // 0 to a day; anything else the service sends reads as the default.
    qint64 durationMinutes = 40;
    std::vector<Json> questions;
    QStringList sourceImages;
    // A paper list's row carries no questions, only their number, when the
    // service sends it ("question_count").
    std::optional<qint64> listedQuestionCount;

    // Accepts the service's document shapes (paper fields in "meta" or at the top,
    // sections in "content" or at the top) and throws FormatError on a document
    // whose structure or field types cannot be a paper.
    static Paper fromJson(const Json &document);

    // Correct answers: only "A" to "E", compared exactly with the record's "answer".
    int calculateScore(const AnswerMap &answers) const;
};

// Screens hand one loaded paper on to the next without copying its questions.
using PaperPtr = std::shared_ptr<const Paper>;

// The topic of a question record: first of "topics", else "topic", else "General".
QString questionTopic(const Json &record);

// The number a question record goes by on this device: its "number", an integer
// or integer text ("7"). Answers, the palette, saved exams, scores and assets all
// read it here, so a paper that writes numbers as text is answerable too.
std::optional<qint64> questionNumber(const Json &record);

// The number the service knows the question by. A mock shuffles, cuts and
// renumbers its own copy of a paper and keeps the paper's own number in
// "original_number"; every other record answers with questionNumber.
std::optional<qint64> serviceQuestionNumber(const Json &record);

} // namespace zorvane
