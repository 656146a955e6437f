#pragma once

#include "core/json/json_text.h"

#include <QtGlobal>

namespace zorvane {

// The service's mastery figures for one subject of one exam body.
struct MasteryReport
{
    double overallMastery = 0;  // percent, 0..100
    qint64 attemptsCount = 0;
    Json topicMastery = Json::object();

    // Absent (or null) keys take their defaults; a present key of another type
    // ("overall_mastery" not a number, "attempts_count" not an integer,
    // "topic_mastery" not an object) fails with FormatError.
    static MasteryReport fromJson(const Json &object);
};

} // namespace zorvane
