/*
 * Builds a mastery report from JSON, starting from the defaults and overwriting a field once its
 * key is present and passes its type check. A throw part-way discards the local report, so callers
 * never see a half-filled one.
 */
#include "mastery_report.h"

#include "core/errors/errors.h"

#include <cmath>

namespace zorvane {

MasteryReport MasteryReport::fromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatError(QStringLiteral("A mastery report is not an object"));
    MasteryReport report;
    const Json &overall = json::at(object, "overall_mastery");
    if (!overall.is_null()) {
        if (!overall.is_number() || !std::isfinite(overall.get<double>()))
            throw FormatError(QStringLiteral("overall_mastery is not a number"));
        report.overallMastery = overall.get<double>();
    }
    const Json &count = json::at(object, "attempts_count");
    if (!count.is_null()) {
        // A floating value such as 3.0 is refused too, because the JSON library stores it as a
        // float.
        if (!count.is_number_integer())
            throw FormatError(QStringLiteral("attempts_count is not an integer"));
        report.attemptsCount = count.get<std::int64_t>();
    }
    const Json &topics = json::at(object, "topic_mastery");
    if (!topics.is_null()) {
        if (!topics.is_object())
            throw FormatError(QStringLiteral("topic_mastery is not an object"));
        // The topic object is copied whole; its entries are not checked here.
        report.topicMastery = topics;
    }
    return report;
}

} // namespace zorvane
