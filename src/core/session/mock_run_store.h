#pragma once

#include "core/json/json_text.h"

#include <QString>
#include <optional>

namespace zorvane {

// A mock run in progress, as it is kept between starts of the app.
struct MockRun
{
    QString id;                       // new for every run
    Json plan = Json::object();       // {"examBody", "subjects": [{"subject", "minutes", "paperId", "questionLimit"?}]}
    int subjectIndex = 0;             // the subject being sat
    qint64 globalRemaining = 0;       // seconds left on the cumulative clock
    // The subject being sat once its questions were drawn, null before:
    // {"order": [the paper's own numbers as presented], "fingerprint",
    //  "secondsAllowed", "sittingId"}.
    Json current = nullptr;
    // The subjects submitted, in the order sat: {"subject", "percent", "correct",
    // "total", "attemptId", "sittingId", "paperId", "order", "answers"}.
    Json results = Json::array();
};

// Each student's one mock run in progress, saved on every change, so that a
// run left by closing the window, a crash or a kill resumes where it was. Every
// call throws StoreError when the store cannot do it.
class MockRunStore
{
public:
    static QString key(const QString &user);
    static void save(const QString &user, const MockRun &run);
    // None when there is no run, or its entry is not one (logged, and removed).
    static std::optional<MockRun> load(const QString &user);
    static void clear(const QString &user);

    // "UTME • 2/4": the exam body and the subject reached, for offers to resume.
    static QString titleOf(const MockRun &run);
    // The signed-in student's run ("guest" before the profile is known), or
    // none; a store that cannot be read is logged and reads as none.
    static std::optional<MockRun> loadForCurrentUser();
    // titleOf the signed-in student's run; empty when there is none.
    static QString titleForCurrentUser();
    static QString currentUser();

    static Json encode(const MockRun &run);
    static std::optional<MockRun> decode(const QString &text);
};

} // namespace zorvane
