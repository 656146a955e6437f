/*
 * Scores a sitting by topic and builds the history entry that records it. calculate groups the
 * question records by topicOf and turns the counts into percentages; topicScoresToJson and
 * topicScoresFromJson carry that map to and from JSON, and historyEntryOf embeds it in the entry.
 * Topics stay in the order the questions first mention them.
 */
#include "topic_scores.h"

#include "core/models/percent.h"
#include "core/errors/errors.h"
#include "core/services/attempt_history_store.h"

#include <algorithm>
#include <cmath>

namespace zorvane {

QString TopicScoreCalculator::topicOf(const Json &record)
{
    const Json &topics = json::at(record, "topics");
    if (topics.is_array() && !topics.empty())
        return json::qTextForm(topics.front());
    // A topic that is not text (a number, a list from a damaged paper) is
    // counted under its text form: one odd record must not stop a result or
    // a mock's hand-over.
    const Json &topic = json::at(record, "topic");
    if (topic.is_string())
        return QString::fromStdString(topic.get<std::string>());
    // An empty list or object has no usable name, so it joins the null case under "General".
    if (topic.is_null() || (topic.is_structured() && topic.empty()))
        return QStringLiteral("General");
    return json::qTextForm(topic);
}

// Each record adds to its topic's total, even when it has no number or no answer was chosen, so
// skipped questions lower the percentage. Only an exact text match with the record's "answer"
// counts as correct.
TopicScoreMap TopicScoreCalculator::calculate(const AnswerMap &answers, const std::vector<Json> &questions)
{
    OrderedMap<QString, int> totals;
    OrderedMap<QString, int> corrects;
    for (const Json &record : questions) {
        const QString topic = topicOf(record);
        ++totals[topic];
        const std::optional<qint64> number = questionNumber(record);
        const QString *chosen = number ? answers.find(*number) : nullptr;
        const Json &answer = json::at(record, "answer");
        if (chosen && answer.is_string() && QString::fromStdString(answer.get<std::string>()) == *chosen)
            ++corrects[topic];
    }
    TopicScoreMap result;
    for (const auto &[topic, total] : totals) {
        // A topic without a correct answer was never added to corrects, hence the fallback to 0.
        const int correct = corrects.value(topic).value_or(0);
        // Divide first, then multiply: 23 of 40 is just under 57.5 and gives
        // 57. The service uses the same function, so both record the same.
        result.set(topic, topicPercent(correct, total));
    }
    return result;
}

Json topicScoresToJson(const TopicScoreMap &scores)
{
    Json out = Json::object();
    for (const auto &[topic, percent] : scores)
        out[topic.toStdString()] = percent;
    return out;
}

// A value that does not read as a whole number becomes 0, and its topic is kept.
TopicScoreMap topicScoresFromJson(const Json &object)
{
    TopicScoreMap out;
    if (!object.is_object())
        return out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.set(QString::fromStdString(it.key()), int(json::readInt(it.value(), 0)));
    return out;
}

Json historyEntryOf(const Paper *paper, double percent, std::optional<qint64> attemptId, const TopicScoreMap &scores,
                    const QString &sittingId)
{
    Json entry = Json::object();
    // The id is written as text, or as null when there is none.
    entry["attempt_id"] = attemptId ? Json(std::to_string(*attemptId)) : Json(nullptr);
    entry["percent"] = percent;
    entry["subject"] = paper ? paper->subject.toStdString() : std::string();
    entry["exam_body"] = paper ? paper->examBody.toStdString() : std::string();
    entry["year"] = std::to_string(paper ? paper->year : 0);
    entry["ts"] = AttemptHistoryStore::timestampNow().toStdString();
    entry["topic_scores"] = topicScoresToJson(scores);
    // The key is left out entirely when the sitting has no id.
    if (!sittingId.isEmpty())
        entry["sitting_id"] = sittingId.toStdString();
    return entry;
}

} // namespace zorvane
