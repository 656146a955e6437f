#include "exam_state_store.h"

#include "preferences.h"

#include <cstdio>

namespace zorvane {

QString ExamStateStore::key(qint64 paperId)
{
    return QStringLiteral("exam_state_") + QString::number(paperId);
}

QByteArray ExamStateStore::encode(int currentIndex, qint64 remainingSeconds, const AnswerMap &answers,
                                  std::optional<qint64> attemptId, const TheoryAnswerMap &theoryAnswers)
{
    Json state = Json::object();
    state["currentIndex"] = currentIndex;
    state["remainingSeconds"] = remainingSeconds;
    Json a = Json::object();
    for (const auto &[number, letter] : answers)
        a[std::to_string(number)] = letter.toStdString();
    state["answers"] = std::move(a);
    state["attemptId"] = attemptId ? Json(*attemptId) : Json(nullptr);
    Json t = Json::object();
    for (const auto &[k, text] : theoryAnswers)
        t[k.toStdString()] = text.toStdString();
    state["theoryAnswers"] = std::move(t);
    return QByteArray::fromStdString(state.dump());
}

void ExamStateStore::save(qint64 paperId, int currentIndex, qint64 remainingSeconds, const AnswerMap &answers,
                          std::optional<qint64> attemptId, const TheoryAnswerMap &theoryAnswers)
{
    Preferences::setString(key(paperId),
                           QString::fromUtf8(encode(currentIndex, remainingSeconds, answers, attemptId, theoryAnswers)));
}

std::optional<Json> ExamStateStore::restore(qint64 paperId)
{
    const auto text = Preferences::getString(key(paperId));
    if (!text)
        return std::nullopt;
    try {
        Json value = json::parse(text->toStdString());
        if (value.is_object())
            return value;
        fprintf(stderr, "Saved exam for paper %lld is not an object; starting fresh.\n", static_cast<long long>(paperId));
    } catch (const std::exception &e) {
        fprintf(stderr, "Saved exam for paper %lld cannot be read (%s); starting fresh.\n", static_cast<long long>(paperId), e.what());
    }
    return std::nullopt;
}

void ExamStateStore::clear(qint64 paperId)
{
    Preferences::remove(key(paperId));
}

} // namespace zorvane
