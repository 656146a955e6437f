#include "exam_state_store.h"

#include "core/errors/log.h"
#include "core/models/paper.h"
#include "preferences.h"

#include <QCryptographicHash>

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

namespace {

QString shortDigest(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// Where a mock or revision sitting was kept before sittings had a run: one
// entry for every run of the kind, which no run can claim as its own.
QString keyWithoutRun(const ExamScope &scope)
{
    return QStringLiteral("exam_state_%1_%2_%3").arg(scope.user, ExamStateStore::kindName(scope.kind)).arg(scope.paperId);
}

} // namespace

QString ExamStateStore::key(const ExamScope &scope)
{
    // Practice keeps its key from before runs existed, so its saved exams resume.
    if (scope.kind == SittingKind::Practice && scope.run.isEmpty())
        return keyWithoutRun(scope);
    // The run is text of any kind (a topic may hold anything): a digest keeps the key plain.
    return keyWithoutRun(scope) + QLatin1Char('_') + shortDigest(scope.run);
}

QString ExamStateStore::fingerprintOf(const std::vector<Json> &questions)
{
    QString presented;
    for (const Json &record : questions) {
        const std::optional<qint64> number = questionNumber(record);
        const std::optional<qint64> own = serviceQuestionNumber(record);
        presented += QStringLiteral("%1:%2;").arg(number ? QString::number(*number) : QStringLiteral("-"),
                                                   own ? QString::number(*own) : QStringLiteral("-"));
    }
    return shortDigest(presented);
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
    if (!exam.fingerprint.isEmpty())
        state["fingerprint"] = exam.fingerprint.toStdString();
    return QByteArray::fromStdString(state.dump());
}

std::optional<SavedExam> ExamStateStore::decode(const QString &text)
{
    Json s;
    try {
        s = json::parse(text.toStdString());
    } catch (const std::exception &e) {
        qCWarning(log::store, "Saved exam cannot be read (%s); starting fresh.", e.what());
        return std::nullopt;
    }
    if (!s.is_object()) {
        qCWarning(log::store, "Saved exam is not an object; starting fresh.");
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
    // Saved before the questions were fingerprinted: empty, and only practice takes it.
    if (const Json &fingerprint = json::at(s, "fingerprint"); fingerprint.is_string())
        exam.fingerprint = QString::fromStdString(fingerprint.get<std::string>());
    return exam;
}

void ExamStateStore::save(const ExamScope &scope, const SavedExam &exam)
{
    Preferences::setString(key(scope), QString::fromUtf8(encode(exam)));
}

std::optional<SavedExam> ExamStateStore::restore(const ExamScope &scope, const std::optional<QString> &fingerprint)
{
    if (scope.kind != SittingKind::Practice || !scope.run.isEmpty()) {
        // Read once: the old shared entry belongs to no run in particular.
        const QString old = keyWithoutRun(scope);
        if (old != key(scope) && Preferences::contains(old))
            Preferences::remove(old);
    }
    std::optional<QString> text = Preferences::getString(key(scope));
    if (!text) {
        // An exam saved before exams were kept per student goes, once, to the
        // practice sitting of the first student who opens that paper.
        const QString legacy = legacyKey(scope.paperId);
        if (!Preferences::contains(legacy))
            return std::nullopt;
        ExamScope practice = scope;
        practice.kind = SittingKind::Practice;
        practice.run.clear();
        Preferences::transaction([&] {
            if (const std::optional<QString> old = Preferences::getString(legacy)) {
                if (!Preferences::contains(key(practice)))
                    Preferences::setString(key(practice), *old);
            }
            Preferences::remove(legacy);
        });
        if (key(scope) != key(practice))
            return std::nullopt;
        text = Preferences::getString(key(scope));
        if (!text)
            return std::nullopt;
    }
    std::optional<SavedExam> saved = decode(*text);
    if (saved && fingerprint) {
        const bool known = !saved->fingerprint.isEmpty();
        const bool practice = scope.kind == SittingKind::Practice;
        if ((known && saved->fingerprint != *fingerprint) || (!known && !practice)) {
            qCInfo(log::store, "A saved exam of other questions was set aside for paper %lld", scope.paperId);
            Preferences::remove(key(scope));
            return std::nullopt;
        }
    }
    return saved;
}

void ExamStateStore::clear(const ExamScope &scope)
{
    Preferences::remove(key(scope));
}

} // namespace zorvane
