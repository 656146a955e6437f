/*
 * Drives the exam screen's state object without a window, from opening a paper to the result page.
 * Most tests turn its timer off and call tick() themselves, one second a call, then look at the
 * screen's properties, the saved exam, the recorded requests and the navigator's routes. The paper
 * is set before startTask(), which restores a saved exam or starts an attempt on the service, and
 * answers and moves come after it. The saved exam's scope is made of student, kind of sitting and
 * paper, so many tests open a second screen to see what it picks up.
 */
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/models/view_values.h"
#include "core/navigation/navigator.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/exam/session/exam_screen_state.h"
#include "support/papers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>
#include <sqlite3.h>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// A paper of n objective questions numbered 1..n (answer A each).
PaperRef objectivePaper(int n, qint64 id = 12, int minutes = 40, const char *type = "Objective")
{
    // The type is a parameter because it decides whether the screen treats the paper as objective
    // or theory.
    return test::paperRef(test::objectiveQuestions(n), {id, "UTME", "Physics", 2020, minutes, type});
}

// Question 3 has nested parts and gives the keys 3.a, 3.b.i and 3.b.ii, while question 4 has none
// and is keyed by its number. One paper thus covers both forms of theory key.
PaperRef theoryPaper()
{
    Json q3 = {{"number", 3}, {"question", "Explain"},
               {"sub_questions", {{{"label", "a"}}, {{"label", "b"}, {"children", {{{"label", "i"}}, {{"label", "ii"}}}}}}}};
    Json q4 = {{"number", 4}, {"question", "Define"}};
    return test::paperRef({q3, q4}, {30, "WAEC", "Biology", 2019, 60, "Theory"});
}

// Where a student whose profile is not known yet keeps a practice sitting.
ExamScope guestPractice(qint64 paperId)
{
    return ExamScope{QStringLiteral("guest"), SittingKind::Practice, paperId};
}

// Reads back through the store and not through the screen, so it shows what a later sitting would
// find. The result is empty once the entry has been cleared.
std::optional<SavedExam> savedExam(qint64 paperId)
{
    return ExamStateStore::restore(guestPractice(paperId));
}

} // namespace

class TstExamScreen : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so each row begins with an empty store and a stack
    // holding the single route "exam".
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save("tok"));
        // The default start reply: wherever 881 turns up below, it is this attempt's id or a saved
        // copy of it. Tests that need a failing start script the same path again.
        m_server->onJson("POST", "/api/papers/12/start", 201, R"({"attempt_id": 881})");
        Navigator::instance()->pushAndRemoveAll("exam");
    }
    void cleanup()
    {
        // Let the exam-body lines still in flight come back before the server goes.
        QTest::qWait(100);
        AppSession::reset();
        m_server.reset();
        m_env.reset();
    }

    void clockAndSaves()
    {
        ExamScreenState s;
        // The screen's own timer stays off, so the clock moves by exactly one second with each
        // tick() and the times below are exact.
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        QCOMPARE(s.timerText(), QString("40:00"));
        test::await(s.startTask());
        QCOMPARE(s.attemptId(), std::optional<qint64>(881));
        s.tick();
        QCOMPARE(s.timerText(), QString("39:59"));
        for (int i = 0; i < 4; ++i)
            s.tick();
        QCOMPARE(s.remainingSeconds(), 2395);
        // The clock saves when the seconds left are a multiple of five: 40 * 60 - 5 = 2395 is
        // written, and the next tick, 2394, is not.
        QCOMPARE(savedExam(12)->remainingSeconds.value_or(-1), qint64(2395)); // saved at 39:55
        s.tick();
        QCOMPARE(savedExam(12)->remainingSeconds.value_or(-1), qint64(2395)); // not at 39:54
        s.choose("B");
        QCOMPARE(savedExam(12)->remainingSeconds.value_or(-1), qint64(2394)); // every answer saves
        // Created after the answer, so it counts the signals of the move alone.
        QSignalSpy header(&s, &ExamScreenState::headerChanged);
        s.next();
        QCOMPARE(header.count(), 1); // the header line follows the move
        QVERIFY(s.headerLine().startsWith("QUESTION 2 OF 3"));
        QCOMPARE(qint64(savedExam(12)->currentIndex), qint64(1)); // every move saves
    }

    void allowanceAndWarning_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("warning");
        // Zero minutes means that no allowance was given, and the paper's own duration applies.
        QTest::newRow("paper's 40 minutes") << 0 << 0 << "40:00" << false;
        QTest::newRow("25 given") << 25 << 0 << "25:00" << false;
        // The warning begins below 300 seconds, not at 300, which is why this row and the next
        // differ by a single tick.
        QTest::newRow("5:00 still calm") << 5 << 0 << "5:00" << false;
        QTest::newRow("4:59 warns") << 5 << 1 << "4:59" << true;
        QTest::newRow("90 minutes unpadded") << 90 << 0 << "90:00" << false;
        // 5 * 60 - 55 = 245 seconds, or 4:05: the seconds are padded to two digits, the minutes
        // are not.
        QTest::newRow("padded seconds") << 5 << 55 << "4:05" << true;
    }
    void allowanceAndWarning()
    {
        QFETCH(int, minutes);
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        QFETCH(bool, warning);
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(minutes);
        test::await(s.startTask());
        for (int i = 0; i < ticks; ++i)
            s.tick();
        QCOMPARE(s.timerText(), shown);
        QCOMPARE(s.timerWarning(), warning);
    }

    // Hidden, the countdown stays away until its last five minutes, and the
    // choice holds for the exams that follow.
    void hiddenTimerReturnsForTheLastFiveMinutes()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(6);
        test::await(s.startTask());
        QVERIFY(s.timerShown());
        s.setTimerHidden(true);
        QVERIFY(!s.timerShown());
        // Sixty ticks take 6:00 to exactly 5:00, where the countdown is still hidden; the next
        // one, 4:59, brings it back against the student's choice.
        for (int i = 0; i < 60; ++i)
            s.tick();
        QCOMPARE(s.timerText(), QString("5:00"));
        QVERIFY(!s.timerShown());
        s.tick();
        QVERIFY(s.timerShown());

        // A new screen with no paper already knows the choice, so it is read from the store when
        // the object is made. It is set back and checked with a third screen.
        ExamScreenState next;
        QVERIFY(next.timerHidden());
        next.setTimerHidden(false);
        QVERIFY(!ExamScreenState().timerHidden());
    }

    void restoresWhereItWasLeft()
    {
        AnswerMap saved;
        saved.set(2, "C");
        // Index 7 is the eighth question, as indexes count from 0, and 1234 seconds are 20 * 60 +
        // 34.
        ExamStateStore::save(guestPractice(12), SavedExam{7, 1234, saved, 881, {}});
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(10));
        test::await(s.startTask());
        QCOMPARE(s.currentIndex(), 7);
        QCOMPARE(s.timerText(), QString("20:34"));
        QCOMPARE(s.attemptId(), std::optional<qint64>(881));
        // The saved entry already has an attempt id, and starting again would leave two attempts
        // on the service for one sitting.
        for (const auto &r : m_server->requests())
            QVERIFY(r.path != "/api/papers/12/start"); // no new attempt
        // The expected text is 16 characters long, so taking 17 makes the comparison hold only if
        // nothing follows the count.
        QCOMPARE(s.headerLine().left(17), QString("QUESTION 8 OF 10"));
    }

    // A flag is a mark, not an answer: R sets and clears it on the question on
    // screen, the palette tells flagged from answered, every change is saved,
    // and the next screen on the same paper finds the marks again.
    void flagsForReview()
    {
        {
            ExamScreenState s;
            s.setTimerEnabled(false);
            s.setPaper(objectivePaper(4));
            test::await(s.startTask());
            // handleKey() returns whether it used the key. The second argument says that the focus
            // is in a text field.
            QVERIFY(s.handleKey(Qt::Key_R, false));
            QVERIFY(s.currentFlagged());
            s.next();
            s.choose("A");
            s.toggleFlag();
            s.next();
            QVERIFY(!s.currentFlagged());
            QCOMPARE(s.flaggedCount(), 2);
            QCOMPARE(s.answeredCount(), 1);
            // The palette is a list of maps, one for each question. It is a copy from this moment,
            // so the later jump and toggle do not show in it.
            const QVariantList cells = s.palette();
            const auto cell = [&](int i, const char *what) { return cells.at(i).toMap().value(what).toBool(); };
            QVERIFY(cell(0, "flagged") && !cell(0, "answered"));
            QVERIFY(cell(1, "flagged") && cell(1, "answered"));
            QVERIFY(!cell(2, "flagged") && cell(2, "current"));
            // In a text field R is a letter, not a flag.
            QVERIFY(!s.handleKey(Qt::Key_R, true));
            QVERIFY(!s.currentFlagged());
            s.jumpTo(0);
            s.toggleFlag();
            QCOMPARE(s.flaggedCount(), 1);
            // Marks are stored by question number, not index: the flag on index 0 is gone, and the
            // one left, on index 1, is saved as 2.
            QCOMPARE(savedExam(12)->flagged, (std::set<qint64>{2}));
        }
        ExamScreenState again;
        again.setTimerEnabled(false);
        again.setPaper(objectivePaper(4));
        test::await(again.startTask());
        QCOMPARE(again.flaggedCount(), 1);
        // Answer and mark both sit on question 2, so the restored screen has to be moved there
        // before currentFlagged() can tell.
        again.jumpTo(1);
        QVERIFY(again.currentFlagged());
        QCOMPARE(again.answeredCount(), 1);
    }

    // Every second the clock loses goes to the question on screen. The times
    // are saved with the exam, come back with it, go on counting, and reach
    // the result with the answers.
    void timePerQuestion()
    {
        using Seconds = std::map<qint64, qint64>;
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        {
            ExamScreenState s;
            s.setTimerEnabled(false);
            s.setPaper(objectivePaper(3));
            test::await(s.startTask());
            for (int i = 0; i < 3; ++i)
                s.tick();
            s.next();
            for (int i = 0; i < 5; ++i)
                s.tick();
            s.jumpTo(0);
            for (int i = 0; i < 2; ++i)
                s.tick();
            // Question 1 has 3 + 2 seconds from its two visits and question 2 has 5. Question 3
            // was never shown and has no entry, rather than a zero.
            QCOMPARE(s.secondsSpent(), (Seconds{{1, 5}, {2, 5}}));
            s.choose("A"); // an answer saves the exam at once
            QCOMPARE(savedExam(12)->secondsSpent, (Seconds{{1, 5}, {2, 5}}));
        }
        ExamScreenState again;
        again.setTimerEnabled(false);
        again.setPaper(objectivePaper(3));
        test::await(again.startTask());
        // Restoring must bring the times back as they were, neither starting from nothing nor
        // counting them twice.
        QCOMPARE(again.secondsSpent(), (Seconds{{1, 5}, {2, 5}}));
        again.jumpTo(2);
        for (int i = 0; i < 4; ++i)
            again.tick();
        QCOMPARE(again.secondsSpent(), (Seconds{{1, 5}, {2, 5}, {3, 4}}));
        // Called directly, without submitExam(), because two questions are unanswered and
        // submitExam() would stop at the dialog for an incomplete exam.
        test::await(again.finalizeSubmission()); // as "Submit" in the summary does
        // The times travel as a route argument in Qt's variant form, so view::secondsFrom() turns
        // them back into a map for the comparison.
        const Navigator::Entry &result = Navigator::instance()->entries().back();
        QCOMPARE(result.route, QString("examResult"));
        QCOMPARE(view::secondsFrom(result.args.value("questionSeconds")), (Seconds{{1, 5}, {2, 5}, {3, 4}}));
    }

    void restoredIndexOutsideThePaperIsBroughtIntoRange()
    {
        ExamStateStore::save(guestPractice(12), SavedExam{99, 100, {}, 5, {}});
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        // Index 99 is brought down to the last question of three, index 2, instead of pointing
        // past the list or dropping the entry.
        QCOMPARE(s.currentIndex(), 2);
    }

    void answeringAndMoving()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startTask());
        QVERIFY(s.isLastQuestion()); // a one-question paper shows only FINISH
        QVERIFY(!s.canGoBack());
        s.choose("B");
        // A second choice on the same question replaces the first, so the map keeps one answer and
        // not two.
        s.choose("D");
        QCOMPARE(s.answers().size(), size_t(1));
        QCOMPARE(*s.answers().find(1), QString("D"));
        QCOMPARE(s.selectedLetter(), QString("D"));
        QVERIFY(s.palette().first().toMap().value("answered").toBool());
    }

    void paperKinds_data()
    {
        QTest::addColumn<QString>("type"); // "<absent>" for no paper type
        QTest::addColumn<bool>("theory");
        QTest::newRow("objective") << "Objective" << false;
        QTest::newRow("MCQ mixed case") << "mCq" << false;
        QTest::newRow("theory") << "theory" << true;
        QTest::newRow("Essay") << "Essay" << true;
        // An empty type counts as theory while an absent one counts as objective, so the two must
        // not be folded into one value on the way here.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("padded objective") << " objective" << true; // lower-cased, not trimmed
        QTest::newRow("absent") << "<absent>" << false;
    }
    void paperKinds()
    {
        QFETCH(QString, type);
        QFETCH(bool, theory);
        // The table's column holds plain strings, so "<absent>" is turned into nullopt here, which
        // keeps it apart from the empty string.
        const std::optional<QString> t = type == "<absent>" ? std::nullopt : std::optional<QString>(type);
        QCOMPARE(ExamScreenState::isTheoryPaperType(t), theory);
    }

    // The trailing underscore matters: a member named theoryPaper would hide the helper of that
    // name, which the body calls.
    void theoryPaper_()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(theoryPaper());
        test::await(s.startTask());
        QVERIFY(s.isTheoryPaper());
        QCOMPARE(ExamScreenState::theoryKeysForQuestion(s.paper().paper()->questions[0]), QStringList({"3.a", "3.b.i", "3.b.ii"}));
        QCOMPARE(s.currentTheoryKeys(), QStringList({"3.a", "3.b.i", "3.b.ii"}));
        s.choose("A"); // options are inert
        QVERIFY(s.answers().empty());
        QVERIFY(!s.palette().first().toMap().value("answered").toBool());
        s.setTheoryAnswer("3.a", "Diffusion");
        QVERIFY(s.palette().first().toMap().value("answered").toBool()); // one part answered shows green
        // The palette and the final check follow different rules: one filled part marks the
        // question as answered, but it counts as unanswered until each part has text.
        QVERIFY(s.hasUnansweredQuestions());
        s.setTheoryAnswer("3.b.i", "x");
        s.setTheoryAnswer("3.b.ii", "   ");
        QVERIFY(s.hasUnansweredQuestions()); // white space is no answer
        s.setTheoryAnswer("3.b.ii", "y");
        s.next();
        QCOMPARE(s.currentTheoryKeys(), QStringList({"4"})); // no parts: keyed by its number
        s.setTheoryAnswer("4", "z");
        QVERIFY(!s.hasUnansweredQuestions());
        QCOMPARE(*savedExam(30)->theoryAnswers.find("3.a"), QString("Diffusion"));
        // A theory paper is not sent to the service from here. submitExam() opens a dialog, and
        // finishTheory() then opens the result and removes the saved exam.
        test::await(s.submitExam());
        QCOMPARE(s.dialog(), ExamScreenState::FinishTheory);
        s.finishTheory();
        QCOMPARE(Navigator::instance()->currentRoute(), QString("theoryResult"));
        QVERIFY(!savedExam(30));
    }

    void directSubmission()
    {
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        // Answered in the order 3, 1, 2, which the request body below must keep.
        s.jumpTo(2);
        s.choose("C");
        s.jumpTo(0);
        s.choose("A");
        s.jumpTo(1);
        s.choose("B");
        // 1800 of the 2400 seconds go by, so the clock does not run out and the time sent is the
        // allowance less what is left.
        for (int i = 0; i < 1800; ++i)
            s.tick();
        test::await(s.submitExam());
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"3":"C","1":"A","2":"B"},"time_spent_seconds":1800})"));
        // The whole stack is compared: the result has replaced "exam", so going back cannot reopen
        // a submitted exam.
        QCOMPARE(Navigator::instance()->routes(), QStringList({"examResult"}));
        QVERIFY(!savedExam(12));
        QVERIFY(!s.running());
        // The saved exam is cleared and the clock stopped by now, so a late tick must change
        // nothing.
        s.tick(); // no second submission
        QCOMPARE(Navigator::instance()->routes(), QStringList({"examResult"}));
    }

    void failedSubmissionIsKeptForLater()
    {
        m_server->onJson("POST", "/api/attempts/881/submit", 503, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startTask());
        s.choose("A");
        test::await(s.submitExam());
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examResult")); // the student still sees a result
        // The entry keeps the attempt id already obtained, so a later delivery can submit without
        // starting again.
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        QCOMPARE(SubmissionOutbox::entries().front().attemptId, std::optional<qint64>(881));
    }

    void attemptStartRetriedAtSubmission()
    {
        m_server->onJson("POST", "/api/papers/12/start", 500, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startTask());
        // A failed start does not block the exam. The id stays empty and submitExam() asks for it
        // again.
        QCOMPARE(s.attemptId(), std::nullopt);
        // Scripting the same path again changes its reply, so the second start, made during the
        // submission, succeeds with 900.
        m_server->onJson("POST", "/api/papers/12/start", 201, R"({"attempt_id": 900})");
        m_server->onJson("POST", "/api/attempts/900/submit", 200, "{}");
        s.choose("A");
        test::await(s.submitExam());
        QCOMPARE(m_server->requests().last().path, QByteArray("/api/attempts/900/submit"));
        QVERIFY(!savedExam(12)); // nothing saved during submission
        QVERIFY(SubmissionOutbox::entries().empty());
    }

    void incompleteExam_data()
    {
        // Both rows must behave alike: whether an allowance was set has no effect on how an
        // incomplete exam is handled.
        QTest::addColumn<int>("minutes");
        QTest::newRow("mock of 30 minutes") << 30;
        QTest::newRow("no minutes given") << 0;
    }
    void incompleteExam()
    {
        QFETCH(int, minutes);
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(minutes);
        std::optional<AnswerMap> handed;
        // The callback is a coroutine that writes to a local by reference, so the variable has to
        // outlive the submission; both live until the end of this test.
        s.setOnCompleted([&](AnswerMap answers, std::optional<qint64>) -> QCoro::Task<void> {
            handed = answers;
            co_return;
        });
        test::await(s.startTask());
        s.choose("A");
        // 720 seconds are twelve minutes, less than either row's allowance, so the dialog below
        // comes from submitExam() and not from the clock running out.
        for (int i = 0; i < 720; ++i)
            s.tick();
        test::await(s.submitExam());
        // One of two questions is open, so submitExam() stops at the dialog and sends nothing yet.
        QCOMPARE(s.dialog(), ExamScreenState::IncompleteExam);
        s.closeDialog(); // GO BACK: the exam goes on
        QCOMPARE(s.dialog(), ExamScreenState::NoDialog);
        // Asking again opens the dialog again. finalizeSubmission() is the step that goes ahead
        // despite the gap.
        test::await(s.submitExam());
        test::await(s.finalizeSubmission());
        // The holder gets the answers as chosen, the unanswered question left out.
        QVERIFY(handed);
        QCOMPARE(handed->size(), size_t(1));
        QCOMPARE(*handed->find(1), QString("A"));
        // The attempt still reaches the service, with the time actually spent.
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"1":"A"},"time_spent_seconds":720})"));
    }

    // FINISH and S open the summary on an objective paper and the theory
    // dialog on a theory one; from the summary a question is one press away
    // and Submit hands the answers over as they stand.
    void reviewSummaryBeforeSubmitting()
    {
        ExamScreenState theory;
        theory.setTimerEnabled(false);
        theory.setPaper(theoryPaper());
        test::await(theory.startTask());
        // On a theory paper the dialog opens at once even with nothing written, and the summary is
        // skipped.
        theory.reviewBeforeSubmitting();
        QCOMPARE(theory.dialog(), ExamScreenState::FinishTheory);

        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(5));
        std::optional<AnswerMap> handed;
        s.setOnCompleted([&](AnswerMap answers, std::optional<qint64>) -> QCoro::Task<void> {
            handed = answers;
            co_return;
        });
        test::await(s.startTask());
        s.choose("A");
        s.reviewBeforeSubmitting();
        QCOMPARE(s.dialog(), ExamScreenState::ReviewSummary);
        // Five questions with one answered leave four.
        QCOMPARE(s.unansweredCount(), 4);
        // Keys other than the dialog's own do nothing while it is open.
        QVERIFY(!s.handleKey(Qt::Key_N, false));
        // The argument is an index, so 3 leads to question 4, which is why the answer is looked up
        // under 4 below.
        s.jumpFromSummary(3);
        QCOMPARE(s.dialog(), ExamScreenState::NoDialog);
        QCOMPARE(s.currentIndex(), 3);
        s.choose("D");
        // The jump closed the summary, so S is accepted again and reopens it for the submission.
        QVERIFY(s.handleKey(Qt::Key_S, false));
        s.submitFromSummary();
        // submitFromSummary() gives the test nothing to await, so the check is repeated while the
        // event loop runs, until the callback has been called.
        QTRY_VERIFY(handed);
        QCOMPARE(handed->size(), size_t(2));
        QCOMPARE(*handed->find(4), QString("D"));
        QCOMPARE(s.dialog(), ExamScreenState::NoDialog);
    }

    void timeUpWithUnansweredOpensIncompleteOnce()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(1);
        test::await(s.startTask());
        QSignalSpy dialogs(&s, &ExamScreenState::dialogChanged);
        // Time is up after 60 ticks. The other five check that a clock at zero does not open the
        // dialog again, so the spy sees a single change.
        for (int i = 0; i < 65; ++i)
            s.tick();
        QCOMPARE(s.dialog(), ExamScreenState::IncompleteExam);
        QCOMPARE(dialogs.count(), 1);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("shown"); // the letters the card draws; empty: the record's options
        const QStringList none;
        QTest::newRow("C chooses") << int(Qt::Key_C) << false << "C" << 1 << none;
        // With no shown letters set, the question's own options decide, and E is not among them.
        // The next two rows pass a longer list, which then decides instead.
        QTest::newRow("E is not on an A-D question") << int(Qt::Key_E) << false << "" << 1 << none;
        QTest::newRow("E chooses where the card shows it") << int(Qt::Key_E) << false << "E" << 1
                                                           << QStringList{"A", "B", "C", "D", "E"};
        QTest::newRow("F chooses where the card shows it") << int(Qt::Key_F) << false << "F" << 1
                                                           << QStringList{"A", "B", "C", "D", "E", "F"};
        QTest::newRow("N moves on") << int(Qt::Key_N) << false << "" << 2 << none;
        QTest::newRow("right moves on") << int(Qt::Key_Right) << false << "" << 2 << none;
        QTest::newRow("P goes back") << int(Qt::Key_P) << false << "" << 0 << none;
        QTest::newRow("left goes back") << int(Qt::Key_Left) << false << "" << 0 << none;
        // The same key as in the first row, but typed in a text field: it must neither choose an
        // option nor move.
        QTest::newRow("typing in a field") << int(Qt::Key_C) << true << "" << 1 << none;
        QTest::newRow("F is no option") << int(Qt::Key_F) << false << "" << 1 << none;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, inTextField);
        QFETCH(QString, letter);
        QFETCH(int, index);
        QFETCH(QStringList, shown);
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        // Starts on the middle one of three questions, so a move either way is visible and is not
        // stopped at an end of the paper.
        s.jumpTo(1);
        s.setShownOptionKeys(shown);
        s.handleKey(key, inTextField);
        QCOMPARE(s.selectedLetter(), letter.isEmpty() ? QString() : letter);
        QCOMPARE(s.currentIndex(), index);
        // Whatever the row's key did, S still opens the summary, so no key leaves the screen
        // stuck.
        QVERIFY(s.handleKey(Qt::Key_S, false));
        QCOMPARE(s.dialog(), ExamScreenState::ReviewSummary);
    }

    void exitWarningTexts()
    {
        ExamScreenState s;
        s.setPaper(objectivePaper(1));
        QCOMPARE(s.exitText(), QString("Your progress will be lost if you leave now."));
        // Mock mode changes the warning at once, even after the paper has been set.
        s.setMockMode(true);
        QCOMPARE(s.exitText(), QString("Mock Exam mode is strict. If you quit now, this attempt counts as FAILED."));
        test::await(s.showExitWarning()); // the exam-body line answers 404 here
        QCOMPARE(s.dialog(), ExamScreenState::ExitWarning);
        s.quit();
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examDashboard"));
        // The lookup failed, so the dashboard gets the fallback "Unknown", although the paper
        // itself was made with "UTME".
        QCOMPARE(Navigator::instance()->entries().back().args.value("examBody").toString(), QString("Unknown"));
    }


    void numbersWrittenAsTextAreAnswerable()
    {
        Json questions = Json::array();
        // The numbers are JSON strings and begin at 7, so a number that was misread, or mixed up
        // with an index, would show in the keys of the answers.
        for (const char *n : {"7", "8"})
            questions.push_back({{"number", n}, {"question", "Q"}, {"options", {{"A", "a"}, {"B", "b"}}}, {"answer", "B"}});
        Json doc = {{"id", 12}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"year", 2020}, {"duration_minutes", 10},
                    {"sections", {{{"questions", questions}}}}};
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        // Built through Paper::fromJson() because reading the numbers from text is the thing under
        // test.
        s.setPaper(PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc))));
        test::await(s.startTask());
        s.choose("B");
        QCOMPARE(s.selectedLetter(), QString("B"));
        QVERIFY(s.palette().first().toMap().value("answered").toBool());
        s.next();
        QVERIFY(s.handleKey(Qt::Key_A, false));
        QVERIFY(!s.hasUnansweredQuestions());
        QCOMPARE(savedExam(12)->answers.size(), size_t(2));
        // Question 7 is answered B, which is right, and question 8 is answered A where B is right,
        // so the score is 1.
        QCOMPARE(s.paper().paper()->calculateScore(s.answers()), 1);
        // No tick was made, so the time sent is 0. The question numbers stay "7" and "8" in the
        // body.
        test::await(s.submitExam());
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"7":"B","8":"A"},"time_spent_seconds":0})"));
    }

    // One student sits paper 12 as practice and leaves it with 1 -> B; who
    // opens the same paper next, and how, decides what comes back.
    void eachSittingKeepsItsOwnSavedExam_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("sitting");
        QTest::addColumn<bool>("restored");
        // This row alone matches in both student and kind; each of the others changes one of them
        // and must start empty.
        QTest::newRow("the same student's practice") << 1 << "practice" << true;
        QTest::newRow("a revision of the paper") << 1 << "revision" << false;
        QTest::newRow("a mock with the paper") << 1 << "mock" << false;
        QTest::newRow("another student") << 2 << "practice" << false;
    }
    void eachSittingKeepsItsOwnSavedExam()
    {
        QFETCH(int, user);
        QFETCH(QString, sitting);
        QFETCH(bool, restored);
        // Signing in first puts the student's id in the scope, in place of "guest".
        signInAs(1);
        {
            ExamScreenState first;
            first.setTimerEnabled(false);
            first.setPaper(objectivePaper(3));
            test::await(first.startTask());
            first.choose("B");
            // Leaving with quit() keeps the saved exam, unlike submitting, which clears it.
            first.quit();
        }
        signInAs(user);
        {
            ExamScreenState next;
            next.setTimerEnabled(false);
            next.setSitting(sitting);
            next.setPaper(objectivePaper(3));
            test::await(next.startTask());
            QCOMPARE(next.selectedLetter(), restored ? QString("B") : QString());
            // Answers another question than the first screen did, so the stored entry shows which
            // sittings wrote to it.
            next.jumpTo(1);
            next.choose("C");
            next.quit();
        }
        // Whatever the second sitting did, the first one's saved exam is its own.
        const auto practice = ExamStateStore::restore(ExamScope{"1", SittingKind::Practice, 12});
        QVERIFY(practice);
        QCOMPARE(*practice->answers.find(1), QString("B"));
        // If the second sitting resumed the first, its answer to question 2 went into the same
        // entry. Otherwise the entry must still hold question 1 alone.
        QCOMPARE(practice->answers.contains(2), restored);
    }

    // Sittings that must never share a saved exam: what the first saved is not
    // applied to the second, however alike their papers look.
    void sittingsNeverShareASavedExam_data()
    {
        QTest::addColumn<QStringList>("first");  // kind, run, presentation ("paper", "mock copy", "reordered"), user
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("restored");
        // Equal in kind, run, questions and student, so the second sitting continues the first.
        QTest::newRow("the same mock run, resumed") << QStringList{"mock", "run-a", "mock copy", "1"}
                                                    << QStringList{"mock", "run-a", "mock copy", "1"} << true;
        QTest::newRow("two mock runs") << QStringList{"mock", "run-a", "mock copy", "1"}
                                       << QStringList{"mock", "run-b", "mock copy", "1"} << false;
        QTest::newRow("two revision topics") << QStringList{"revision", "topic:Heat", "paper", "1"}
                                             << QStringList{"revision", "topic:Waves", "paper", "1"} << false;
        // Kind, run and student are equal here; the questions alone differ, in order and
        // numbering.
        QTest::newRow("a revision from a mock's review, then from practice")
            << QStringList{"revision", "topic:Heat", "mock copy", "1"} << QStringList{"revision", "topic:Heat", "paper", "1"} << false;
        QTest::newRow("practice, then a mock") << QStringList{"practice", "", "paper", "1"}
                                               << QStringList{"mock", "run-a", "mock copy", "1"} << false;
        QTest::newRow("a mock, then practice") << QStringList{"mock", "run-a", "mock copy", "1"}
                                               << QStringList{"practice", "", "paper", "1"} << false;
        QTest::newRow("two students") << QStringList{"practice", "", "paper", "1"}
                                      << QStringList{"practice", "", "paper", "2"} << false;
        QTest::newRow("practice, resumed") << QStringList{"practice", "", "paper", "1"}
                                           << QStringList{"practice", "", "paper", "1"} << true;
        // The fingerprint: the paper came back with other questions.
        QTest::newRow("practice on a paper that changed") << QStringList{"practice", "", "paper", "1"}
                                                          << QStringList{"practice", "", "changed", "1"} << false;
    }
    void sittingsNeverShareASavedExam()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, restored);
        const auto paperOf = [](const QString &presentation) {
            Json questions = test::objectiveQuestions(presentation == "changed" ? 4 : 3);
            if (presentation == "mock copy") {
                // Questions 1, 2, 3 become 3, 2, 1 and are numbered 1, 2, 3 again, with the old
                // number kept beside the new one. An answer saved for number 1 would then belong
                // to another question, so the entry must not be applied across the two.
                std::reverse(questions.begin(), questions.end());
                for (std::size_t i = 0; i < questions.size(); ++i) {
                    questions[i]["original_number"] = questions[i]["number"];
                    questions[i]["number"] = qint64(i + 1);
                }
            }
            return test::paperRef(questions, {12, "UTME", "Physics", 2020, 40, "Objective"});
        };
        // Sits once as described and returns the letter found on the first question before
        // choosing, together with the seconds left after two ticks. An empty letter means looking
        // without answering.
        const auto sit = [&](const QStringList &how, const QString &letter) {
            signInAs(how[3].toInt());
            ExamScreenState s;
            s.setTimerEnabled(false);
            s.setSitting(how[0]);
            s.setRun(how[1]);
            s.setPaper(paperOf(how[2]));
            test::await(s.startTask());
            // Read before choose(), so it can come from a restored exam and not from this sitting.
            const QString before = s.selectedLetter();
            s.tick();
            s.tick();
            if (!letter.isEmpty())
                s.choose(letter);
            s.quit();
            return std::make_pair(before, s.remainingSeconds());
        };
        sit(first, "B");
        const auto [seen, remaining] = sit(second, QString());
        QCOMPARE(seen, restored ? QString("B") : QString());
        // A saved clock comes only with its own sitting: a stranger starts afresh.
        QCOMPARE(remaining, restored ? 40 * 60 - 4 : 40 * 60 - 2);
    }

    // An entry saved under the old key of its kind, before sittings had runs,
    // belongs to no run: it is never applied, and it is gone once read.
    void oldMockEntryIsNeverApplied()
    {
        const QString oldKey = QStringLiteral("exam_state_guest_mock_12");
        // Encoded like a real entry, so it is turned down for its key and not for being
        // unreadable. Its 60 seconds and index 2 would show below if it were applied.
        Preferences::setString(oldKey, QString::fromUtf8(ExamStateStore::encode(SavedExam{2, 60, {}, 881, {}})));
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setSitting("mock");
        s.setRun("run-new");
        s.setMinutes(40);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        QCOMPARE(s.timerText(), QString("40:00"));
        QCOMPARE(s.currentIndex(), 0);
        QVERIFY(!Preferences::contains(oldKey));
    }

    void earlierSavedExamGoesToTheFirstStudentsPractice()
    {
        // This key names the paper but no student and no kind. The store has to decide who gets
        // the entry, and it goes to the practice of the student who opens the paper first.
        Preferences::setString("exam_state_12", R"({"currentIndex":1,"remainingSeconds":600,"answers":{"1":"D"},"attemptId":881,"theoryAnswers":{}})");
        signInAs(5);
        {
            ExamScreenState s;
            s.setTimerEnabled(false);
            s.setSitting("revision");
            s.setPaper(objectivePaper(3));
            test::await(s.startTask());
            QVERIFY(s.answers().empty()); // a revision never takes the full paper's answers
        }
        // The revision did not use the entry, yet the old key is already gone: it was moved to
        // student 5's practice, where the next screen finds it.
        QVERIFY(!Preferences::contains("exam_state_12"));
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        QCOMPARE(s.currentIndex(), 1);
        // The 600 stored seconds show as 10:00, with the answer and the position from the old
        // entry.
        QCOMPARE(s.timerText(), QString("10:00"));
        QCOMPARE(*s.answers().find(1), QString("D"));
    }

    void clockFollowsTimeNotTicks()
    {
        ExamScreenState s;
        // The timer stays on here, unlike in most tests, so that the clock follows real time.
        s.setPaper(objectivePaper(2));
        test::await(s.startTask());
        QVERIFY(s.running());
        // The interface thread is busy for three seconds: no tick runs.
        QThread::sleep(3);
        s.tick();
        QVERIFY2(s.remainingSeconds() <= 40 * 60 - 3, qPrintable(s.timerText()));
        s.detach();
    }

    void failingStoreShowsTheBannerAndTheExamGoesOn()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startTask());
        QSignalSpy banner(&s, &ExamScreenState::saveErrorChanged);
        // A second connection opens a write transaction and keeps it open. SQLite allows one
        // writer at a time, so the screen's saves fail while it lasts.
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(Preferences::path()).constData(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs(key, kind, value) VALUES('held', 0, '1');", nullptr, nullptr, nullptr);
        s.choose("B"); // the store is held by another writer
        QVERIFY2(s.saveError().contains("locked"), qPrintable(s.saveError()));
        QCOMPARE(s.selectedLetter(), QString("B")); // the answer stands in memory
        s.next();
        s.choose("C");
        // Rolling back frees the store and drops the "held" row with it.
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The seconds left pass a multiple of five within these ticks, so one save is due without
        // any further answer.
        for (int i = 0; i < 5; ++i) // the five-second retry
            s.tick();
        QCOMPARE(s.saveError(), QString());
        // One change when the banner appears and one when it clears: the failures in between do
        // not signal again.
        QCOMPARE(banner.count(), 2);
        const auto saved = savedExam(12);
        // Both answers were refused when they were chosen, and one later save brings both, because
        // it writes the whole exam from memory.
        QCOMPARE(*saved->answers.find(1), QString("B"));
        QCOMPARE(*saved->answers.find(2), QString("C"));
    }

    void savedExamThatCannotBeReadIsNeverWrittenOver()
    {
        AnswerMap earlier;
        earlier.set(1, "D");
        ExamStateStore::save(guestPractice(12), SavedExam{2, 900, earlier, 881, {}});
        const QString path = Preferences::path();
        Preferences::close(); // every change reaches the file itself
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray good = file.readAll();
        // Damage every page after the first: the store opens, no entry can be read.
        QByteArray damaged = good.left(4096) + QByteArray(good.size() - 4096, '\xff');
        // The damaged bytes are as long as the original, so they cover the file in place with
        // nothing left over at its end.
        file.seek(0);
        file.write(damaged);
        file.close();
        Preferences::open(path);
        {
            ExamScreenState s;
            s.setTimerEnabled(false);
            s.setPaper(objectivePaper(3));
            test::await(s.startTask());
            QVERIFY2(!s.saveError().isEmpty(), "a store that cannot be read is not an empty one");
            // An answer would normally save at once. Here that would replace an exam that may
            // still be recoverable, so the error stays and nothing is written.
            s.choose("A");
            QVERIFY(!s.saveError().isEmpty());
            s.quit();
        }
        // Closed before comparing, so that a write still waiting in the log would reach the file
        // and show up.
        Preferences::close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.readAll(), damaged); // nothing was written over it
        file.seek(0);
        file.write(good);
        file.close();
        Preferences::open(path);
        // With the good bytes back, the earlier exam is found again with its D, and not with the A
        // chosen meanwhile.
        QCOMPARE(*savedExam(12)->answers.find(1), QString("D"));
    }

    void submissionIsKeptBeforeAnythingIsSent()
    {
        m_server->on("POST", "/api/attempts/881/submit", ScriptedServer::Reply{200, {}, {}, true}); // never answers
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startTask());
        s.choose("A");
        // Not awaited, so that the test can look at the state while the request hangs.
        auto submitting = s.submitExam();
        QTRY_VERIFY(!m_server->requests().isEmpty() && m_server->requests().last().path == "/api/attempts/881/submit");
        // While the service is silent: the outbox has it, the saved exam is gone, and QUIT cannot open.
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        // The entry goes into the outbox before the saved exam is removed and the request is
        // answered, so the answers are held in one place or the other if the program stops here.
        QVERIFY(!savedExam(12));
        QVERIFY(s.submitting());
        test::await(s.showExitWarning());
        QCOMPARE(s.dialog(), ExamScreenState::NoDialog);
        // During a submission quit() does nothing, and the route stays where it was.
        s.quit();
        QCOMPARE(Navigator::instance()->currentRoute(), QString("exam"));
        // The deadline passes: the result opens, the submission waits in the outbox.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QString("examResult"), 30000);
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        QCOMPARE(SubmissionOutbox::entries().front().attemptId, std::optional<qint64>(881));
    }

private:
    // Makes the given id the current student by way of the scripted profile request. The reset
    // comes first, so nothing of the previous student is left when the new profile arrives.
    void signInAs(int user)
    {
        AppSession::reset();
        m_server->onJson("GET", "/api/me", 200, QByteArray("{\"id\": ") + QByteArray::number(user) + "}");
        test::await(AppSession::refreshMe());
        QCOMPARE(AppSession::userId(), std::optional<qint64>(user));
    }

    // Members are destroyed in reverse order, so the server goes before the environment, the same
    // order as in cleanup().
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstExamScreen)
#include "tst_exam_screen.moc"
