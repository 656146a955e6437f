/*
 * Fills the store with one demo account, two classmates and their past work. seedDemo picks papers
 * with find and passes each to pastAttempt, which builds an answer sheet, has grade mark it and
 * stores the result as a submitted attempt. Theory answers go through markAnswer instead. A paper
 * the content lacks is skipped along with its attempts. The demo account doubles as the mark that
 * seeding has run.
 */
#include "demo.h"

#include "security.h"
#include "service.h"

namespace zorvane {

namespace {

// Answers the first `right` questions correctly and the rest with the next letter.
json answersFor(const Paper &paper, size_t right) {
    json answers = json::object();
    for (size_t i = 0; i < paper.questions.size(); ++i) {
        const Question &q = paper.questions[i];
        if (q.answer.empty()) continue;
        std::string letter = q.answer;
        // Here `right` counts positions in the list, not question numbers. With right = 4, the
        // fifth question gets B if its key is A, and A for any other key.
        if (i >= right) letter = q.answer == "A" ? "B" : "A";
        answers[std::to_string(q.number)] = letter;
    }
    return answers;
}

// Both times are counted back from now: daysAgo = 6 and minutes = 30 give a submission 6 days and
// 30 minutes ago and a start 30 minutes before that. Even with daysAgo = 0 the submission lies in
// the past.
void pastAttempt(Store &store, long long userId, const Paper &paper, size_t right, int daysAgo, int minutes) {
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * daysAgo) -
                      std::chrono::minutes(minutes);
    const std::string started = localTimestamp(when - std::chrono::minutes(minutes));
    // The attempt has to be started first, because submitAttempt needs the id returned here.
    const long long id = store.startAttempt(userId, paper.id, paper.subject, paper.examBody, paper.year, started);
    Attempt a;
    a.id = id;
    a.userId = userId;
    a.answers = answersFor(paper, right);
    const Grade g = grade(paper, a.answers);
    a.submittedAt = localTimestamp(when);
    a.timeSpentSeconds = minutes * 60;
    a.correct = g.correct;
    a.total = g.total;
    a.percent = g.percent;
    a.topicPercent = g.topicPercent;
    store.submitAttempt(a);
}

// Returns the first match in the order of content.papers, or null. The pointer refers into
// content, so it is valid only while that list stays unchanged.
const Paper *find(const Content &content, const std::string &examBody, const std::string &subject, bool theory) {
    for (const Paper &p : content.papers)
        if (foldKey(p.examBody) == foldKey(examBody) && foldKey(p.subject) == foldKey(subject) && p.isTheory == theory)
            return &p;
    return nullptr;
}

}  // namespace

void seedDemo(Store &store, const Content &content) {
    if (store.userByEmail(kDemoEmail)) return;
    const auto demo = store.createUser("Demo Student", kDemoEmail, "08000000000", hashPassword(kDemoPassword));
    if (!demo) return;
    // Classmates nobody can sign in as: their passwords are random.
    const auto ada = store.createUser("Adaeze Okafor", "adaeze@zorvane.test", "08000000001", hashPassword(newToken()));
    const auto tunde = store.createUser("Tunde Bello", "tunde@zorvane.test", "08000000002", hashPassword(newToken()));

    const Paper *maths = find(content, "UTME", "Mathematics", false);
    const Paper *physics = find(content, "UTME", "Physics", false);
    const Paper *english = find(content, "UTME", "English", false);
    if (maths) {
        pastAttempt(store, *demo, *maths, 4, 6, 30);
        pastAttempt(store, *demo, *maths, 7, 2, 25);
        // A classmate whose account could not be created is left out, and the rest of the seeding
        // goes on.
        if (ada) pastAttempt(store, *ada, *maths, 9, 1, 20);
    }
    if (physics) {
        pastAttempt(store, *demo, *physics, 6, 3, 28);
        if (tunde) pastAttempt(store, *tunde, *physics, 3, 2, 35);
    }
    if (english) {
        pastAttempt(store, *demo, *english, 8, 1, 22);
        if (ada) pastAttempt(store, *ada, *english, 10, 0, 18);
    }

    // Two parts of the theory paper already marked, by the same marker a student's
    // own answers meet.
    if (const Paper *theory = find(content, "WAEC", "Mathematics", true); theory && theory->theoryKeys.size() >= 2) {
        const std::string when = localTimestamp(std::chrono::system_clock::now() - std::chrono::hours(30));
        const std::pair<std::string, std::string> answers[] = {
            {theory->theoryKeys[0], "x^2 - 2x - 3 = (x - 3)(x + 1) = 0, so x = 3 or x = -1"},
            {theory->theoryKeys[1], "The sum is 3 + (-1) = 2"},
        };
        for (const auto &[key, answer] : answers) {
            const auto scheme = theory->markingSchemes.find(key);
            // A key without a marking scheme gets no grade, as there is nothing to mark the answer
            // by.
            if (scheme == theory->markingSchemes.end()) continue;
            const MarkResult r = markAnswer(scheme->second, answer);
            store.addTheoryGrade(*demo, theory->id, TheoryGrade{key, answer, r.score, r.maxScore, r.feedback, when});
        }
    }
}

}  // namespace zorvane
