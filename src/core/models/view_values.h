#pragma once

#include "core/models/answers.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace zorvane::view {

// Ordered maps cross into QML as lists of [key, value] pairs: a QVariantMap
// would sort its keys.
AnswerMap answersFrom(const QVariant &pairs);
QVariantList answersTo(const AnswerMap &answers);
TheoryAnswerMap theoryAnswersFrom(const QVariant &pairs);
TopicScoreMap topicScoresFrom(const QVariant &pairs);
QVariantList topicScoresTo(const TopicScoreMap &scores);

} // namespace zorvane::view
