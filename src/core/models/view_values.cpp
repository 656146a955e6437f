/*
 * Converts answers, times and topic scores between C++ maps and the lists of pairs QML holds. The
 * reading functions share eachPair and differ in how strictly they convert keys and values; the
 * writing functions emit pairs in the map's own iteration order.
 */
#include "view_values.h"


namespace zorvane::view {

namespace {
// Calls f for entries that are lists of exactly two values and silently skips the rest. A variant
// that is no list converts to an empty one, so f is not called at all.
template<typename F>
void eachPair(const QVariant &pairs, F &&f)
{
    for (const QVariant &pair : pairs.toList()) {
        const QVariantList p = pair.toList();
        if (p.size() == 2)
            f(p[0], p[1]);
    }
}
} // namespace

AnswerMap answersFrom(const QVariant &pairs)
{
    AnswerMap map;
    eachPair(pairs, [&](const QVariant &k, const QVariant &v) {
        bool ok = false;
        const qint64 number = k.toLongLong(&ok);
        // A key that does not read as an integer drops its pair; without the check it would be
        // stored as question 0.
        if (ok)
            map.set(number, v.toString());
    });
    return map;
}

QVariantList answersTo(const AnswerMap &answers)
{
    QVariantList out;
    // The inner list is wrapped in a QVariant because appending a bare QVariantList would splice
    // its two values into the outer list.
    for (const auto &[number, letter] : answers)
        out << QVariant(QVariantList{number, letter});
    return out;
}

std::map<qint64, qint64> secondsFrom(const QVariant &pairs)
{
    std::map<qint64, qint64> map;
    eachPair(pairs, [&](const QVariant &k, const QVariant &v) {
        bool numberOk = false, secondsOk = false;
        const qint64 number = k.toLongLong(&numberOk);
        const qint64 seconds = v.toLongLong(&secondsOk);
        // Zero and negative times are left out, and a repeated number keeps its last valid time.
        if (numberOk && secondsOk && seconds > 0)
            map[number] = seconds;
    });
    return map;
}

QVariantList secondsTo(const std::map<qint64, qint64> &seconds)
{
    QVariantList out;
    for (const auto &[number, s] : seconds)
        out << QVariant(QVariantList{number, s});
    return out;
}

TheoryAnswerMap theoryAnswersFrom(const QVariant &pairs)
{
    TheoryAnswerMap map;
    eachPair(pairs, [&](const QVariant &k, const QVariant &v) { map.set(k.toString(), v.toString()); });
    return map;
}

TopicScoreMap topicScoresFrom(const QVariant &pairs)
{
    TopicScoreMap map;
    // A percent that does not convert becomes 0, and its topic is kept.
    eachPair(pairs, [&](const QVariant &k, const QVariant &v) { map.set(k.toString(), v.toInt()); });
    return map;
}

QVariantList topicScoresTo(const TopicScoreMap &scores)
{
    QVariantList out;
    for (const auto &[topic, percent] : scores)
        out << QVariant(QVariantList{topic, percent});
    return out;
}

} // namespace zorvane::view
