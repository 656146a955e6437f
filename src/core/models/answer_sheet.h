#pragma once

#include "core/json/json_text.h"
#include "core/models/answers.h"

#include <QStringList>
#include <map>
#include <set>
#include <vector>

namespace zorvane {

// What a student has written on one paper, and the rules for reading it: the
// keys a theory question takes its answers under, and when a question counts
// as answered. Blank or white-space theory text is no answer.
struct AnswerSheet
{
    AnswerMap objective;
    TheoryAnswerMap theory;
    // Question numbers the student marked to look at again before submitting.
    // A mark is no answer: a flagged question may be answered or not.
    std::set<qint64> flagged;
    // Seconds each question (by number) was on screen while the clock ran.
    std::map<qint64, qint64> secondsSpent;

    // No text, or only white space.
    static bool isBlank(const QString *text) { return !text || text->trimmed().isEmpty(); }

    // "3.a", "3.b.i", … for a question with parts; empty for one without.
    static QStringList theoryKeysFor(const Json &question);
    // The keys a theory question is answered under: its parts' keys, or its own number.
    static QStringList answerKeysFor(const Json &question);

    // A theory question is answered when any of its parts is; an objective one
    // when its number holds a letter.
    bool isAnswered(const Json &question, bool theoryPaper) const;
    // False when any question, or any part of a theory question, is still blank.
    bool isComplete(const std::vector<Json> &questions, bool theoryPaper) const;
};

// A countdown as the exam and the mock show it: minutes and two-digit seconds, never below 0:00.
QString clockText(qint64 seconds);

} // namespace zorvane
