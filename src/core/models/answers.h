#pragma once

#include "core/json/ordered_map.h"

#include <QString>
#include <QtGlobal>

namespace zorvane {

// Question number -> chosen letter, in the order the questions were first answered.
using AnswerMap = OrderedMap<qint64, QString>;
// Theory answer key ("3.b.i") -> answer text.
using TheoryAnswerMap = OrderedMap<QString, QString>;
// Topic -> whole percent 0..100, topics in the order they first occur in the paper.
using TopicScoreMap = OrderedMap<QString, int>;

} // namespace zorvane
