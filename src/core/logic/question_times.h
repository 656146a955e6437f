#pragma once

#include "core/json/json_text.h"

#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

namespace zorvane {

// The seconds a sitting spent on each question, and what they tell a student:
// where the time went, and whether the pace would finish the paper.
namespace question_times {

struct Slow
{
    qint64 number = 0;
    qint64 seconds = 0;
};

// The N questions that took longest, longest first; equal times in question order.
std::vector<Slow> slowest(const std::map<qint64, qint64> &seconds, std::size_t n);
// All the seconds spent spread over every question of the paper, unseen ones included.
double perQuestion(const std::map<qint64, qint64> &seconds, int questionCount);
// The paper's allowance spread over its questions: the pace that just finishes it.
double pace(qint64 allowanceSeconds, int questionCount);
// "45s", "1:32", "12:05": short enough for a chart label.
QString durationText(qint64 seconds);

// Adds "question_seconds", "seconds_per_question" and "pace_seconds" to a
// history entry; an entry of a sitting that kept no times is left as it is.
void addTo(Json &entry, const std::map<qint64, qint64> &seconds, int questionCount, qint64 allowanceSeconds);
// The entry's "question_seconds", or none.
std::map<qint64, qint64> of(const Json &entry);

} // namespace question_times

} // namespace zorvane
