/*
 * A small value type for a study plan entry, fixed by its constructor and read through getters.
 */
#pragma once

#include <QString>

namespace zorvane {

// One entry of a study plan.
class StudyPlanItem
{
public:
    StudyPlanItem(QString topic, int priority, QString action)
        : m_topic(std::move(topic)), m_priority(priority), m_action(std::move(action))
    {
    }
    const QString &topic() const { return m_topic; }
    int priority() const { return m_priority; }
    const QString &action() const { return m_action; }
    // Compares topic, priority and action, so entries differing only in priority are unequal.
    bool operator==(const StudyPlanItem &other) const = default;

private:
    QString m_topic;
    int m_priority;
    QString m_action;
};

} // namespace zorvane
