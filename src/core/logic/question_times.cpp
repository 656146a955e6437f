/*
 * Works out per-question timing figures and carries them in and out of a history entry. addTo
 * writes the seconds as an object keyed by question number, with the average and the pace beside
 * it; of reads that object back into a map. Zero or negative times count as no time throughout.
 */
#include "question_times.h"

#include <algorithm>
#include <cmath>

namespace zorvane::question_times {

// With {1: 30, 2: 60, 3: 30} and n = 2 the result is question 2, then question 1.
std::vector<Slow> slowest(const std::map<qint64, qint64> &seconds, std::size_t n)
{
    std::vector<Slow> all;
    for (const auto &[number, s] : seconds)
        if (s > 0)
            all.push_back({number, s});
    // Stable over the map's question order, so ties keep the earlier question first.
    std::stable_sort(all.begin(), all.end(), [](const Slow &a, const Slow &b) { return a.seconds > b.seconds; });
    if (all.size() > n)
        all.resize(n);
    return all;
}

// Divides by the paper's question count, not the map's size: 30 s and 60 s on a paper of four give
// 22.5.
double perQuestion(const std::map<qint64, qint64> &seconds, int questionCount)
{
    if (questionCount <= 0)
        return 0;
    qint64 total = 0;
    for (const auto &[number, s] : seconds)
        total += std::max<qint64>(0, s);
    return double(total) / questionCount;
}

double pace(qint64 allowanceSeconds, int questionCount)
{
    return questionCount > 0 && allowanceSeconds > 0 ? double(allowanceSeconds) / questionCount : 0;
}

// Minutes are not rolled into hours: 3725 gives "62:05".
QString durationText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("s");
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {
double oneDecimal(double v)
{
    return std::round(v * 10) / 10;
}
} // namespace

void addTo(Json &entry, const std::map<qint64, qint64> &seconds, int questionCount, qint64 allowanceSeconds)
{
    if (seconds.empty() || questionCount <= 0)
        return;
    Json map = Json::object();
    for (const auto &[number, s] : seconds)
        if (s > 0)
            map[std::to_string(number)] = s;
    entry["question_seconds"] = std::move(map);
    entry["seconds_per_question"] = oneDecimal(perQuestion(seconds, questionCount));
    entry["pace_seconds"] = oneDecimal(pace(allowanceSeconds, questionCount));
}

// Entries whose key or value is not a whole number are skipped one by one, so the rest still load.
std::map<qint64, qint64> of(const Json &entry)
{
    std::map<qint64, qint64> out;
    const Json &map = json::at(entry, "question_seconds");
    if (!map.is_object())
        return out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::optional<qint64> number = json::parseInt(it.key());
        const std::optional<qint64> s = json::intOf(it.value());
        if (number && s && *s > 0)
            out[*number] = *s;
    }
    return out;
}

} // namespace zorvane::question_times
