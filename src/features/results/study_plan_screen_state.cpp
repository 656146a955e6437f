#include "study_plan_screen_state.h"

#include "core/logic/study_plan_engine.h"
#include "core/models/view_values.h"

#include <QVariantMap>

namespace zorvane {

void StudyPlanScreenState::setTopicScores(const QVariantList &scores)
{
    m_topicScores = scores;
    emit changed();
}

QVariantList StudyPlanScreenState::items() const
{
    QVariantList out;
    for (const StudyPlanItem &item : StudyPlanEngine::generate(view::topicScoresFrom(m_topicScores)))
        out << QVariantMap{{QStringLiteral("topic"), item.topic()},
                           {QStringLiteral("priority"), item.priority()},
                           {QStringLiteral("action"), item.action()}};
    return out;
}

} // namespace zorvane
