#pragma once

#include "api_service.h"
#include "core/json/json_text.h"

#include <optional>

namespace zorvane {

// The exam in progress of each paper, under "exam_state_<paper id>", so that an
// exam left by quitting, closing the app or a crash resumes where it was. Every
// save is durable when it returns.
class ExamStateStore
{
public:
    static QString key(qint64 paperId);
    static void save(qint64 paperId, int currentIndex, qint64 remainingSeconds, const AnswerMap &answers,
                     std::optional<qint64> attemptId, const TheoryAnswerMap &theoryAnswers);
    // The saved object, or none when there is no entry or it cannot be read
    // (the reason goes to stderr and the exam starts fresh).
    static std::optional<Json> restore(qint64 paperId);
    static void clear(qint64 paperId);
    static QByteArray encode(int currentIndex, qint64 remainingSeconds, const AnswerMap &answers,
                             std::optional<qint64> attemptId, const TheoryAnswerMap &theoryAnswers);
};

} // namespace zorvane
