#pragma once

#include "core/models/answers.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <map>

namespace zorvane::view {

// Ordered maps cross into QML as lists of [key, value] pairs: a QVariantMap
// would sort its keys.
AnswerMap answersFrom(const QVariant &pairs);
QVariantList answersTo(const AnswerMap &answers);
TheoryAnswerMap theoryAnswersFrom(const QVariant &pairs);
TopicScoreMap topicScoresFrom(const QVariant &pairs);
QVariantList topicScoresTo(const TopicScoreMap &scores);
// Seconds per question number, as [number, seconds] pairs.
std::map<qint64, qint64> secondsFrom(const QVariant &pairs);
QVariantList secondsTo(const std::map<qint64, qint64> &seconds);

} // namespace zorvane::view
