// From the exam to every results screen in the real interface, offscreen,
// against the stand-in service: sit a paper, submit, the result, the review
// with a TeX explanation, the drill, the study plan with a learning track,
// revision; a theory paper with its grading and model answers. With
// ZORVANE_SHOT_DIR set it saves pictures of each screen in light and dark.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/results/ai_explanation_panel_state.h"
#include "features/results/exam_result_screen_state.h"
#include "features/results/exam_review_screen_state.h"
#include "features/results/study_plan_screen_state.h"
#include "features/results/theory_model_answers_screen_state.h"
#include "features/results/theory_result_screen_state.h"
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/test_env.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Refers to the statically linked QML plugin by name, so the linker keeps it and its types are
// registered for the engine.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;

// Drives the real window through whole user journeys. The service and the sign-in are set up once
// and shared, while each test opens its own window and closes it in cleanup(). Screens are reached
// through the Navigator, and each screen item exposes a state object as a property, on which the
// tests call actions and read results. Later steps in a test build on the stack and scores left by
// earlier ones.
class TstResultsUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both helpers return an empty string on success and a message otherwise, which QVERIFY2
        // prints. The service has to run before the account can sign in to it.
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    void init()
    {
        test::failOnQmlWarnings();
    }
    void cleanup()
    {
        // QtTest calls this after each test, even one stopped by a failed check, so the next test
        // does not inherit an open window.
        test::closeAppWindow(m_engine);
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    // Sits the same paper twice, first with a high score and then with a low one. The review,
    // revision, drill and study plan all work from the second result, so the order of the steps
    // matters.
    void objectiveRoad()
    {
        const PaperPtr paper = await(ApiService::fetchPaper(1000));
        // The low run below reads the third question, and with six questions a single wrong answer
        // still leaves 5 of 6 right for the top badge.
        QVERIFY(paper->questions.size() >= 6);
        QQuickWindow *w = openWindow();
        QVERIFY(w);
        // The id is an optional, read without a test because initTestCase() has already signed an
        // account in.
        const qint64 user = *AppSession::userId();
        // Entries are counted against this starting point, so the checks hold whatever history the
        // account already has.
        const size_t historyBefore = AttemptHistoryStore::readAll(user).size();

        // A high score: every question but one right, submitted directly.
        ExamScreenState *exam = sit(w, paper);
        QVERIFY(exam);
        for (size_t i = 0; i < paper->questions.size(); ++i) {
            const QString answer = QString::fromStdString(paper->questions[i]["answer"].get<std::string>());
            // Only the first question gets a wrong letter: B when the right one is A, otherwise A.
            exam->choose(i == 0 ? (answer == "A" ? "B" : "A") : answer);
            if (i + 1 < paper->questions.size())
                exam->next();
        }
        // With every question answered, finish() leads straight to the result; the low run below
        // shows the dialog that blank questions bring up.
        exam->finish();
        ExamResultScreenState *result = resultOf(w);
        QVERIFY(result);
        QCOMPARE(result->correct(), int(paper->questions.size()) - 1);
        QCOMPARE(result->badgeWord(), QString("LEGENDARY"));
        QVERIFY(result->attemptId().has_value());
        // The entry may be written after the result is shown, hence the wait. The next check
        // relies on the newest entry standing first and on the id being stored as text.
        QTRY_COMPARE(AttemptHistoryStore::readAll(user).size(), historyBefore + 1);
        QCOMPARE(AttemptHistoryStore::readAll(user).front()["attempt_id"], Json(std::to_string(*result->attemptId())));
        shoot(w, "result-high");
        w->resize(1100, 1000); // a redraw
        QTest::qWait(100);
        // The lower half: drill, study plan panel, review.
        QObject *flick = findItem(w->contentItem(), "resultScroller")->property("contentItem").value<QObject *>();
        QVERIFY(flick);
        // Content height less visible height is the furthest scroll position: content of 1800 in a
        // view of 1000 would scroll to 800.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->property("height").toReal());
        shoot(w, "result-high-lower");
        w->resize(1100, 800);
        QTest::qWait(100);
        QCOMPARE(AttemptHistoryStore::readAll(user).size(), historyBefore + 1); // redrawn, still one entry

        // A low score: two answered wrongly, the rest left, submitted anyway.
        exam = sit(w, paper);
        QVERIFY(exam);
        // Two answers, each followed by next(), leave the exam on the third question, where the
        // wait below is spent.
        for (int i = 0; i < 2; ++i) {
            const QString answer = QString::fromStdString(paper->questions[size_t(i)]["answer"].get<std::string>());
            exam->choose(answer == "A" ? "B" : "A");
            exam->next();
        }
        // 2200 ms leaves a margin over the two whole seconds checked later, even if the time is
        // rounded down.
        QTest::qWait(2200); // the third question holds the student longest
        exam->finish();
        // Blank questions make finish() ask first; the attempt is handed in only through
        // submitAnyway().
        QTRY_COMPARE(exam->dialog(), ExamScreenState::IncompleteExam);
        exam->submitAnyway();
        result = resultOf(w);
        QVERIFY(result);
        QCOMPARE(result->correct(), 0);
        QCOMPARE(result->badgeWord(), QString("RECHARGING"));
        QVERIFY(result->topicTiles().size() >= 3);
        QCOMPARE(result->weakestTopic(), QString("Number Bases"));
        // The card may not exist yet, so each try looks it up again and tests its visibility only
        // once it is found.
        QTRY_VERIFY(findItem(w->contentItem(), "timeCard") && findItem(w->contentItem(), "timeCard")->isVisible());
        // value(0) on an empty list gives an invalid QVariant and so an empty map, which fails the
        // label check instead of reading past the end.
        const QVariantMap slowest = result->slowestQuestions().value(0).toMap();
        // The label uses the question's own number from the paper, which need not equal its
        // position in the list.
        const qint64 third = *json::intOf(paper->questions[2]["number"]);
        QCOMPARE(slowest.value("label").toString(), QString("Question %1").arg(third));
        QVERIFY(slowest.value("seconds").toLongLong() >= 2);
        shoot(w, "result-low");

        // The review, by keys, and an explanation with TeX.
        result->openReview();
        QQuickItem *review = screen(w, "examReviewScreen");
        QVERIFY(review);
        auto *reviewState = review->property("reviewState").value<ExamReviewScreenState *>();
        // Key events go to the item with active focus, so without this the arrow keys below might
        // not reach the review.
        review->forceActiveFocus();
        QTRY_VERIFY(!reviewState->assetsLoading());
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(reviewState->reviewIndex(), 1);
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(reviewState->reviewIndex(), 0);
        QCOMPARE(reviewState->isCorrect(), false);
        // The card is shown whole: its last row lies inside it.
        QQuickItem *reviewCard = findItem(review, "questionCard");
        QQuickItem *reload = findItem(review, "reloadButton");
        QVERIFY(reviewCard && reload);
        // The button's bottom edge is mapped into the card's coordinates: in a card 400 high it
        // must lie at 400 or less. The check is retried because the layout may still be settling.
        QTRY_VERIFY2(reload->mapToItem(reviewCard, QPointF(0, reload->height())).y() <= reviewCard->height(),
                     qPrintable(QString("card %1 high").arg(reviewCard->height())));
        QQuickItem *explain = findItem(review, "explainButton");
        QVERIFY(explain);
        // Emits the signal directly, so the click does not depend on where the button lies or
        // whether it is scrolled into view.
        QMetaObject::invokeMethod(explain, "clicked");
        auto *sheet = review->property("explanationSheet").value<QObject *>();
        QVERIFY(sheet);
        auto *panel = sheet->property("panelState").value<AiExplanationPanelState *>();
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The search starts at the window's content item rather than at the review, since the
        // sheet's items need not be children of the screen that opened it.
        QQuickItem *preview = findItem(w->contentItem(), "questionPreview");
        QVERIFY(preview);
        QQuickItem *previewCard = findItem(preview, "questionCard");
        QVERIFY(previewCard);
        QTRY_VERIFY(findItem(previewCard, "reloadButton"));
        QQuickItem *previewReload = findItem(previewCard, "reloadButton");
        QTRY_VERIFY2(previewReload->mapToItem(previewCard, QPointF(0, previewReload->height())).y() <= previewCard->height(),
                     qPrintable(QString("preview %1 high").arg(previewCard->height())));
        // The explanation has to come from the service, so it gets ten seconds instead of the
        // default five.
        QTRY_VERIFY_WITH_TIMEOUT(panel->hasExplanation(), 10000);
        // One line of kind "math" is enough to show that the TeX was recognised and not passed on
        // as plain text.
        bool mathLine = false;
        for (const QVariant &l : panel->lines())
            mathLine = mathLine || l.toMap()["kind"].toString() == "math";
        QVERIFY(mathLine);
        shoot(w, "review-explanation", true, 4000);
        QTest::keyClick(w, Qt::Key_Escape);
        // "visible" is awaited rather than "opened", because a popup stays visible until its
        // closing transition ends. The route check that follows shows that Escape closed the sheet
        // without also leaving the review.
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examReview"));
        review->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_Right); // the keys work again once the sheet is gone
        QCOMPARE(reviewState->reviewIndex(), 1);
        shoot(w, "review", false);
        shoot(w, "review-card-whole");
        // The time the third question was on screen, under its answers.
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(reviewState->reviewIndex(), 2);
        QTRY_VERIFY(findItem(review, "timeSpentRow")->isVisible());
        // The value is looked up inside the time row, so a field of the same name elsewhere is not
        // picked up. It must match the text the result screen gave for this question.
        QCOMPARE(findItem(findItem(review, "timeSpentRow"), "answerValue")->property("text").toString(),
                 slowest.value("time").toString());
        // Goes back to the second question, because practiceTopic() takes the topic of the
        // question on display.
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(reviewState->reviewIndex(), 1);

        // Revision of the question's topic: a fresh timed exam of its questions.
        reviewState->practiceTopic();
        QQuickItem *revision = screen(w, "revisionLoaderScreen");
        QVERIFY(revision);
        QTRY_VERIFY(findItem(revision, "examScreen"));
        // The exam sits inside the loader screen, so it is found as a child of it and not as a
        // route of its own.
        auto *revisionExam = findItem(revision, "examScreen")->property("examState").value<ExamScreenState *>();
        QCOMPARE(revisionExam->questionCount(), 2); // Number Bases: two questions
        QCOMPARE(revisionExam->timerText(), QString("5:00"));
        // Two pops, one for the revision and one for the review, bring the result screen back.
        Navigator::instance()->pop();
        Navigator::instance()->pop();

        // The drill.
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QString("examResult"));
        // The state is fetched again from the screen now shown instead of trusting the pointer
        // taken before the other screens were opened.
        result = resultOf(w);
        result->openDrill();
        QQuickItem *drill = screen(w, "weakTopicDrillScreen");
        QVERIFY(drill);
        drill->forceActiveFocus();
        // The title follows the topic of the question on display. Number Bases has two questions,
        // so two presses of Right move past both and reach Indices.
        QTRY_COMPARE(findItem(drill, "screenTitle")->property("text").toString(), QString("Drill: Number Bases"));
        QTest::keyClick(w, Qt::Key_Right);
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_COMPARE(findItem(drill, "screenTitle")->property("text").toString(), QString("Drill: Indices"));
        shoot(w, "drill");
        Navigator::instance()->pop();

        // The study plan with one entry open and its learning track.
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QString("examResult"));
        resultOf(w)->openStudyPlan();
        QQuickItem *plan = screen(w, "studyPlanScreen");
        QVERIFY(plan);
        QTRY_VERIFY(findItem(plan, "planEntryHeader"));
        QMetaObject::invokeMethod(findItem(plan, "planEntryHeader"), "clicked");
        // The summary appears only after the entry is opened and its track has arrived, so both
        // its existence and its visibility are awaited.
        QTRY_VERIFY(findItem(plan, "trackSummary") && findItem(plan, "trackSummary")->isVisible());
        // A failed fetch also shows a summary, one that begins with "Error", so visibility alone
        // would not prove that the track was loaded.
        QVERIFY(!findItem(plan, "trackSummary")->property("text").toString().startsWith("Error"));
        shoot(w, "study-plan");
    }

    // Follows a theory paper from typed answers through grading to the model answers. Answers are
    // stored under part labels such as "1.a", and the same label and text must come out again on
    // the last screen.
    void theoryRoad()
    {
        const PaperPtr paper = await(ApiService::fetchPaper(201));
        QQuickWindow *w = openWindow();
        QVERIFY(w);
        ExamScreenState *exam = sit(w, paper);
        QVERIFY(exam);
        QVERIFY(exam->isTheoryPaper());
        exam->setTheoryAnswer("1.a", "x = 3 or x = -1");
        exam->setTheoryAnswer("1.b", "2");
        exam->finish();
        // A theory paper asks for confirmation with a dialog of its own, and finishTheory() is
        // what moves on to the result.
        QTRY_COMPARE(exam->dialog(), ExamScreenState::FinishTheory);
        exam->finishTheory();
        QQuickItem *theory = screen(w, "theoryResultScreen");
        QVERIFY(theory);
        auto *theoryState = theory->property("theoryState").value<TheoryResultScreenState *>();
        // Grading runs on the service, so the answer cards are read only after loading has ended.
        // Two parts were answered and two cards are expected.
        QTRY_VERIFY_WITH_TIMEOUT(!theoryState->loading(), 10000);
        QCOMPARE(theoryState->answerCards().size(), 2);
        shoot(w, "theory-result");

        theoryState->openModelAnswers();
        QQuickItem *models = screen(w, "theoryModelAnswersScreen");
        QVERIFY(models);
        auto *modelState = models->property("modelState").value<TheoryModelAnswersScreenState *>();
        QTRY_VERIFY_WITH_TIMEOUT(!modelState->loading(), 10000);
        // Loading also ends when the request fails, so the error text is checked before the cards
        // are read.
        QCOMPARE(modelState->error(), QString());
        const QVariantList cards = modelState->cards();
        QVERIFY(!cards.isEmpty());
        QCOMPARE(cards.first().toMap()["title"].toString(), QString("Question 1.a"));
        QCOMPARE(cards.first().toMap()["yourAnswer"].toString(), QString("x = 3 or x = -1"));
        QVERIFY(!cards.first().toMap()["steps"].toStringList().isEmpty());
        shoot(w, "model-answers", true, 2500);
    }

    // Uses a handmade paper with one Heat question to reach the screens' empty messages: a plan
    // with no weak topic, a drill with no wrong answer and a revision with no matching question.
    void emptyStates()
    {
        Json questions = Json::array({{{"number", 1}, {"question", "Q"}, {"options", {{"A", "a"}, {"B", "b"}}}, {"answer", "A"}, {"topic", "Heat"}}});
        // The paper is shared and constant, and PaperRef wraps it so that it can travel to the
        // screens inside a QVariant.
        const PaperRef paper(std::make_shared<const Paper>(
            Paper::fromJson({{"id", 5}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"sections", {{{"questions", questions}}}}})));
        QQuickWindow *w = openWindow();
        QVERIFY(w);
        Navigator *nav = Navigator::instance();
        // 60 is the lowest score that needs no study, so the plan stays empty. The pair is wrapped
        // in a QVariant to remain one element of the outer list.
        nav->pushAndRemoveAll("studyPlan", {{"topicScores", QVariantList{QVariant(QVariantList{"Heat", 60})}}});
        QQuickItem *plan = screen(w, "studyPlanScreen");
        QVERIFY(plan && findItem(plan, "emptyPlan")->isVisible());
        QCOMPARE(findItem(plan, "emptyPlan")->property("text").toString(), QString("Great job! No weak areas detected 🎉"));

        // Answers are passed as [number, letter] pairs. Question 1 is answered with its right
        // letter A, which leaves nothing to drill.
        const QVariantList allRight{QVariant(QVariantList{1, "A"})};
        nav->push("weakTopicDrill", {{"paper", QVariant::fromValue(paper)}, {"answers", allRight}});
        QQuickItem *drill = screen(w, "weakTopicDrillScreen");
        QVERIFY(drill && findItem(drill, "noWeakAreas")->isVisible());
        QCOMPARE(findItem(drill, "screenTitle")->property("text").toString(), QString("Weak Topic Drill"));
        shoot(w, "drill-none", false);

        // The only question belongs to Heat, so asking for General matches none, and no exam may
        // be created for an empty set.
        nav->push("revisionLoader", {{"paper", QVariant::fromValue(paper)}, {"topic", "General"}});
        QQuickItem *revision = screen(w, "revisionLoaderScreen");
        QVERIFY(revision && findItem(revision, "noQuestions")->isVisible());
        QCOMPARE(findItem(revision, "screenTitle")->property("text").toString(), QString("Revision"));
        QVERIFY(!findItem(revision, "examScreen"));
        nav->pop();
        QTRY_COMPARE(nav->currentRoute(), QString("weakTopicDrill"));
    }

private:
    // Returns null when the window cannot be opened, which callers check. The fixed size keeps
    // layouts and pictures comparable between tests.
    QQuickWindow *openWindow()
    {
        auto *w = test::openAppWindow(m_engine);
        if (!w)
            return nullptr;
        w->resize(1100, 800);
        return w;
    }
    // Clears the navigation stack, opens the exam and returns its state only once the attempt is
    // running. It gives null if the screen does not appear or the attempt has not started within
    // ten seconds.
    ExamScreenState *sit(QQuickWindow *w, const PaperPtr &paper)
    {
        Navigator::instance()->pushAndRemoveAll("exam", {{"paper", QVariant::fromValue(PaperRef(paper))}});
        QQuickItem *examScreen = screen(w, "examScreen");
        if (!examScreen)
            return nullptr;
        auto *state = examScreen->property("examState").value<ExamScreenState *>();
        // Wait for the attempt to start before answering.
        return QTest::qWaitFor([&] { return state->running(); }, 10000) ? state : nullptr;
    }
    static QQuickItem *screen(QQuickWindow *w, const QString &name) { return test::waitForScreen(w, name); }
    // Waits for the result screen before reading its state, so it can be called right after
    // finishing an exam or going back. Null means that the screen did not appear.
    ExamResultScreenState *resultOf(QQuickWindow *w)
    {
        QQuickItem *item = screen(w, "examResultScreen");
        return item ? item->property("resultState").value<ExamResultScreenState *>() : nullptr;
    }
    void shoot(QQuickWindow *w, const QString &name, bool bothThemes = true, int settleMs = 800)
    {
        test::shoot(w, name, bothThemes, settleMs);
    }

    // Members are destroyed in reverse order, so the engine goes first, then the service, and the
    // test environment outlives both.
    test::TestEnv m_env;
    test::DemoService m_service;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstResultsUi)
#include "tst_results_ui.moc"
