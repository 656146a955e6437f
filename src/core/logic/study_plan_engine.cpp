/*
 * Turns topic percentages into study plan items, most urgent first.
 */
#include "study_plan_engine.h"

#include <algorithm>

namespace zorvane {

std::vector<StudyPlanItem> StudyPlanEngine::generate(const TopicScoreMap &scores)
{
    std::vector<StudyPlanItem> items;
    for (const auto &[topic, percent] : scores) {
        if (percent < 40)
            items.emplace_back(topic, 1, QStringLiteral("Relearn fundamentals and solve 20 practice questions"));
        else if (percent < 60)
            items.emplace_back(topic, 2, QStringLiteral("Revise key formulas and attempt timed questions"));
    }
    // The stable sort keeps topics of equal priority in the score map's order; 39 gets priority 1,
    // 40 gets 2 and 60 gets no item.
    std::stable_sort(items.begin(), items.end(),
                     [](const StudyPlanItem &a, const StudyPlanItem &b) { return a.priority() < b.priority(); });
    return items;
}

} // namespace zorvane
