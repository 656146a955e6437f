#include "exam_state_store.h"

#include "preferences.h"

#include <cstdio>

namespace zorvane {

QString ExamStateStore::kindName(SittingKind kind)
{
    switch (kind) {
    case SittingKind::Mock:
        return QStringLiteral("mock");
    case SittingKind::Revision:
        return QStringLiteral("revision");
    case SittingKind::Practice:
        break;
    }
    return QStringLiteral("practice");
}

QString ExamStateStore::key(const ExamScope &scope)
{
    return QStringLiteral("exam_state_%1_%2_%3").arg(scope.user, kindName(scope.kind)).arg(scope.paperId);
}

QString ExamStateStore::legacyKey(qint64 paperId)
{
    return QStringLiteral("exam_state_") + QString::number(paperId);
}

QByteArray ExamStateStore::encode(const SavedExam &exam)
{
    Json state = Json::object();
    state["currentIndex"] = exam.currentIndex;
    if (exam.remainingSeconds)
        state["remainingSeconds"] = *exam.remainingSeconds;
    Json a = Json::object();
    for (const auto &[number, letter] : exam.answers)
        a[std::to_string(number)] = letter.toStdString();
    state["answers"] = std::move(a);
    state["attemptId"] = exam.attemptId ? Json(*exam.attemptId) : Json(nullptr);
    Json t = Json::object();
    for (const auto &[k, text] : exam.theoryAnswers)
        t[k.toStdString()] = text.toStdString();
    state["theoryAnswers"] = std::move(t);
    // Only when there are any, so an exam without marks keeps the entry's
    // original shape and an older version of the app reads it unchanged.
    if (!exam.flagged.empty()) {
        Json flagged = Json::array();
        for (qint64 number : exam.flagged)
            flagged.push_back(number);
        state["flagged"] = std::move(flagged);
    }
    if (!exam.secondsSpent.empty()) {
        Json seconds = Json::object();
        for (const auto &[number, s] : exam.secondsSpent)
            seconds[std::to_string(number)] = s;
        state["secondsSpent"] = std::move(seconds);
    }
    return QByteArray::fromStdString(state.dump());
}

std::optional<SavedExam> ExamStateStore::decode(const QString &text)
{
    Json s;
    try {
        s = json::parse(text.toStdString());
    } catch (const std::exception &e) {
        fprintf(stderr, "Saved exam cannot be read (%s); starting fresh.\n", e.what());
        return std::nullopt;
    }
    if (!s.is_object()) {
        fprintf(stderr, "Saved exam is not an object; starting fresh.\n");
        return std::nullopt;
    }
    // Member by member: an absent or unusable member keeps the exam's starting value.
    SavedExam exam;
    exam.currentIndex = int(json::readInt(json::at(s, "currentIndex"), 0));
    exam.remainingSeconds = json::intOf(json::at(s, "remainingSeconds"));
    const Json &answers = json::at(s, "answers");
    if (answers.is_object())
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (auto number = json::parseInt(it.key()))
                exam.answers.set(*number, json::qTextForm(it.value()));
    const Json &attempt = json::at(s, "attemptId");
    exam.attemptId = attempt.is_null() ? std::nullopt : json::intOf(attempt);
    const Json &theory = json::at(s, "theoryAnswers");
    if (theory.is_object())
        for (auto it = theory.begin(); it != theory.end(); ++it)
            exam.theoryAnswers.set(QString::fromStdString(it.key()), json::qTextForm(it.value()));
    // Saved before questions could be flagged: none are.
    const Json &flagged = json::at(s, "flagged");
    if (flagged.is_array())
        for (const Json &number : flagged)
            if (auto n = json::intOf(number))
                exam.flagged.insert(*n);
    // Saved before time was kept per question: none was.
    const Json &seconds = json::at(s, "secondsSpent");
    if (seconds.is_object())
        for (auto it = seconds.begin(); it != seconds.end(); ++it) {
            const std::optional<qint64> number = json::parseInt(it.key());
            const std::optional<qint64> spent = json::intOf(it.value());
            if (number && spent && *spent > 0)
                exam.secondsSpent[*number] = *spent;
        }
    return exam;
}

void ExamStateStore::save(const ExamScope &scope, const SavedExam &exam)
{
    Preferences::setString(key(scope), QString::fromUtf8(encode(exam)));
}

std::optional<SavedExam> ExamStateStore::restore(const ExamScope &scope)
{
    std::optional<QString> text = Preferences::getString(key(scope));
    if (!text) {
        // An exam saved before exams were kept per student goes, once, to the
        // practice sitting of the first student who opens that paper.
        const QString legacy = legacyKey(scope.paperId);
        if (!Preferences::contains(legacy))
            return std::nullopt;
        ExamScope practice = scope;
        practice.kind = SittingKind::Practice;
        Preferences::transaction([&] {
            if (const std::optional<QString> old = Preferences::getString(legacy)) {
                if (!Preferences::contains(key(practice)))
                    Preferences::setString(key(practice), *old);
            }
            Preferences::remove(legacy);
        });
        if (scope.kind != SittingKind::Practice)
            return std::nullopt;
        text = Preferences::getString(key(scope));
        if (!text)
            return std::nullopt;
    }
    return decode(*text);
}

void ExamStateStore::clear(const ExamScope &scope)
{
    Preferences::remove(key(scope));
}

} // namespace zorvane
