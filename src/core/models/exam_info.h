#pragma once

#include "core/json/json_text.h"

#include <QString>
#include <optional>

namespace zorvane {

// The exam-body line of a paper, shown in the exam screen's header.
struct ExamBodyResponse
{
    std::optional<QString> examBody;
    std::optional<QString> subject;
    std::optional<QString> year;

    // Throws FormatError when "status" is not a boolean or "exam_body"/"subject"
    // is not text.
    static ExamBodyResponse fromJson(const Json &object);
};

} // namespace zorvane
