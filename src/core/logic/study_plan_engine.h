#pragma once

#include "core/logic/topic_scores.h"
#include "core/models/study_plan_item.h"

#include <vector>

namespace zorvane {

// A topic under 40 % is relearnt first, one under 60 % revised next; stronger topics need no plan.
class StudyPlanEngine
{
public:
    static std::vector<StudyPlanItem> generate(const TopicScoreMap &scores);
};

} // namespace zorvane
