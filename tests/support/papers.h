#pragma once

#include "core/json/json_text.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"

#include <memory>
#include <optional>
#include <string>

namespace zorvane::test {

// The header of a test paper; a field left empty stays out of the document.
struct PaperSpec
{
    qint64 id = 12;
    std::string examBody = "UTME";
    std::string subject = "Physics";
    int year = 2021;
    std::optional<int> minutes;
    std::optional<std::string> type;
};

// A paper document with QUESTIONS in one section.
inline Json paperDocument(const Json &questions, const PaperSpec &spec = {})
{
    Json doc = {{"id", spec.id}, {"exam_body", spec.examBody}, {"subject", spec.subject}, {"year", spec.year}};
    if (spec.minutes)
        doc["duration_minutes"] = *spec.minutes;
    if (spec.type)
        doc["paper_type"] = *spec.type;
    doc["sections"] = {{{"questions", questions}}};
    return doc;
}

inline PaperRef paperRef(const Json &questions, const PaperSpec &spec = {})
{
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(paperDocument(questions, spec))));
}

// N objective questions numbered 1..N, "Q1", "Q2", …, each with one option per
// letter of LETTERS (its text the lower-case letter) and answer A.
inline Json objectiveQuestions(int n, const std::string &letters = "ABCD")
{
    Json options = Json::object();
    for (char letter : letters)
        options[std::string(1, letter)] = std::string(1, char(letter - 'A' + 'a'));
    Json questions = Json::array();
    for (int i = 1; i <= n; ++i)
        questions.push_back({{"number", i}, {"question", "Q" + std::to_string(i)}, {"options", options}, {"answer", "A"}});
    return questions;
}

} // namespace zorvane::test
