#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"
#include "core/models/answers.h"
#include "core/models/paper.h"

#include <QString>
#include <optional>
#include <vector>

namespace zorvane {

class TopicScoreCalculator
{
public:
    static TopicScoreMap calculate(const AnswerMap &answers, const std::vector<Json> &questions);
    // The topic a score is counted under: first of a non-empty "topics", else
    // "topic" (its text form when it is not text), else "General".
    static QString topicOf(const Json &record);
};

// Topic score maps travel between screens as JSON objects in their order.
Json topicScoresToJson(const TopicScoreMap &scores);
TopicScoreMap topicScoresFromJson(const Json &object);

// The attempt history's entry for one scored sitting of PAPER (none: empty
// subject and body, year 0), stamped now and marked with the sitting's id.
Json historyEntryOf(const Paper *paper, double percent, std::optional<qint64> attemptId, const TopicScoreMap &scores,
                    const QString &sittingId);

} // namespace zorvane
