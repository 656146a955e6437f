/*
 * Each test pushes a route on the Navigator, waits until the page appears in the window, and takes
 * the C++ state object behind it, which it then both steers and reads. The environment, the
 * service and the signed-in account last for the whole class, while every test gets a new window
 * that starts at the shell route. The attempt history also outlives a single test, so its checks
 * compare with an earlier count or look at the front entries. Loads, page changes and hand-overs
 * between subjects finish later in the event loop, so these are polled with a timeout before the
 * next step.
 */
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/mock/paper_selection_sheet_state.h"
#include "features/mock/post_utme_mock_setup_screen_state.h"
#include "features/mock/post_utme_university_screen_state.h"
#include "features/mock/utme_mock_session_screen_state.h"
#include "features/mock/utme_mock_setup_screen_state.h"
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

// The QML module is linked in statically, and this import makes the linker keep its plugin so the
// engine can find it. It has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::stateOf;
using zorvane::test::await;
using zorvane::test::findItem;
using zorvane::test::findVisible;

// Mock examinations in the real interface against the stand-in service:
// setup, the paper sheet, every subject submitted on the embedded exam
// screen, the report. With ZORVANE_SHOT_DIR set it saves pictures.
class TstMockE2e : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, and the order matters: the environment comes first, sign-in needs the running
    // service, and userId() is dereferenced only after sign-in has been checked. The history is
    // cleared last, for that user.
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnv>();
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        AttemptHistoryStore::clear(*AppSession::userId());
    }
    // Runs before every test. Going to the shell with an empty stack behind it lets the tests
    // compare the full list of routes, whatever the test before left open.
    void init()
    {
        test::failOnQmlWarnings();
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        Navigator::instance()->pushAndRemoveAll("shell");
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine, true);
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    void utmeMockRunsToReport()
    {
        const qint64 userId = *AppSession::userId();
        // Counted before the run, so the later check is for exactly four new entries and not for a
        // fixed total.
        const std::size_t before = AttemptHistoryStore::readAll(userId).size();
        Navigator::instance()->push("utmeMockSetup");
        QQuickItem *page = waitFor("utmeMockSetupScreen");
        QVERIFY(page);
        auto *setup = stateOf<UTMEMockSetupScreenState>(page, "setupState");
        QVERIFY(setup);
        QTRY_VERIFY_WITH_TIMEOUT(!setup->subjectsLoading(), 10000);
        const QStringList chosen{"English", "Mathematics", "Physics", "Chemistry"};
        for (const QString &s : chosen) {
            QVERIFY2(setup->subjects().contains(s), qPrintable(setup->subjects().join(",")));
            setup->tapChip(s);
        }
        // The selection must keep the order of the taps: the session loop below expects subject i
        // to be chosen[i].
        QCOMPARE(setup->selectedSubjects(), chosen);
        auto *sheet = page->property("sheet").value<QObject *>();
        QVERIFY(sheet);
        for (const QString &s : chosen) {
            // Functions written in QML take their arguments as QVariant, hence the wrapping here
            // and for pick.
            QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, s));
            auto *sheetState = qobject_cast<PaperSelectionSheetState *>(sheet->property("sheetState").value<QObject *>());
            QTRY_VERIFY_WITH_TIMEOUT(!sheetState->loading(), 10000);
            QVERIFY2(!sheetState->papers().isEmpty(), qPrintable(s));
            if (s == "English")
                shoot("utme-paper-sheet", false);
            // Index 0 takes the first paper listed, which the check above has shown to exist.
            QMetaObject::invokeMethod(sheet, "pick", Q_ARG(QVariant, 0));
            QVERIFY(setup->paperOf(s));
            // Short subjects: one minute each keeps the run quick; the clock still runs.
            for (int i = 0; i < 24; ++i)
                setup->minusMinutes(s);
        }
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Four subjects at five minutes each: the 24 taps per subject must have brought every one
        // down to five, and the session then shows 4 x 5 x 60 = 1200 seconds.
        QCOMPARE(setup->totalMinutes(), 20);
        QVERIFY(setup->canStart());
        shoot("utme-setup");

        // Emits the button's signal by name, so the start does not depend on where the button lies
        // or whether the page is still moving.
        QMetaObject::invokeMethod(findItem(page, "startMockButton"), "clicked");
        QQuickItem *sessionPage = waitFor("utmeMockSessionScreen");
        QVERIFY(sessionPage);
        auto *session = stateOf<UTMEMockSessionScreenState>(sessionPage, "sessionState");
        QVERIFY(session);
        QCOMPARE(session->globalRemaining(), 1200);
        for (int i = 0; i < 4; ++i) {
            // The exam item is looked up again on each pass, because a pointer from the previous
            // subject must not be relied on after the hand-over.
            QTRY_VERIFY_WITH_TIMEOUT(findItem(sessionPage, "examScreen"), 10000);
            QCOMPARE(session->currentIndex(), i);
            QQuickItem *examItem = findItem(sessionPage, "examScreen");
            auto *exam = stateOf<ExamScreenState>(examItem, "examState");
            QVERIFY(exam);
            // Five minutes are 300 seconds. Each subject gets its own full allowance, not a share
            // of what the earlier ones left over.
            QCOMPARE(exam->allowanceSeconds(), 300);
            QVERIFY(exam->paper().subject().startsWith(chosen[i]));
            exam->choose("A");
            if (i == 1)
                shoot("utme-session");
            exam->finish();
            // With only one question answered, finish() may stop at the incomplete dialog instead
            // of submitting. The dialog is read straight after the call, and submitAnyway()
            // carries on from there.
            if (exam->dialog() == ExamScreenState::IncompleteExam)
                exam->submitAnyway();
            // Only the first three subjects have a successor to wait for. After the fourth the
            // session gives way to the report, which is awaited below the loop.
            if (i < 3)
                QTRY_COMPARE_WITH_TIMEOUT(session->currentIndex(), i + 1, 15000);
        }
        QQuickItem *report = waitFor("utmeMockSummaryScreen");
        QVERIFY(report);
        QVERIFY(findItem(report, "reportAverage")->property("text").toString().startsWith("Average: "));
        // The report shows the planned 20 minutes, not the short time the test really took.
        QCOMPARE(findItem(report, "reportTime")->property("text").toString(), QStringLiteral("Total time: 20 mins"));
        QVERIFY(findItem(report, "reportCard_3"));
        shoot("utme-report");
        const std::vector<Json> history = AttemptHistoryStore::readAll(userId);
        QCOMPARE(history.size(), before + 4);
        // The newest entries come first, so indexes 0 to 3 are the four subjects just submitted.
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(json::readText(history[i], "mock_group"), std::string("utme"));

        QQuickItem *card = findItem(report, "reportCard_0");
        // Worked out anew at every call, since the card's place in the window changes while the
        // page slides in.
        const auto centre = [&] { return card->mapToScene(QPointF(card->width() / 2, card->height() / 2)); };
        // The report slides in and takes no clicks until it has settled: click until one lands.
        const auto clickOpens = [&] {
            // The polling macro can call this again after the result page has opened. Without the
            // check, a further click would land on that page.
            if (Navigator::instance()->currentRoute() != QStringLiteral("examResult"))
                QTest::mouseClick(m_window, Qt::LeftButton, {}, centre().toPoint());
            return Navigator::instance()->currentRoute() == QStringLiteral("examResult");
        };
        QTRY_VERIFY_WITH_TIMEOUT(clickOpens(), 10000);
        // The session route is missing from the stack because the report took its place, so going
        // back from the report leads to the setup and not into a finished run.
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"shell", "utmeMockSetup", "utmeMockSummary", "examResult"}));
        Navigator::instance()->pop();
        QTRY_VERIFY(waitFor("utmeMockSummaryScreen"));
        QMetaObject::invokeMethod(findItem(m_window->contentItem(), "reportDone"), "clicked");
        QCOMPARE(Navigator::instance()->routes(), QStringList{"shell"});
    }

    void universityListWithSearch()
    {
        Navigator::instance()->push("postUtmeUniversities");
        QQuickItem *page = waitFor("postUtmeUniversityScreen");
        QVERIFY(page);
        auto *state = stateOf<PostUtmeUniversityScreenState>(page, "universityState");
        QTRY_COMPARE_WITH_TIMEOUT(state->status(), LoadStatus::Ready, 10000);
        // At least two entries are needed here, or the single result after the search would not
        // show that anything was filtered out.
        QVERIFY(state->universities().size() >= 2);
        shoot("university-list");
        findItem(page, "universitySearch")->setProperty("text", "LAGOON");
        QCOMPARE(state->query(), QStringLiteral("LAGOON"));
        QCOMPARE(state->universities().size(), 1);
        // "LAGOON" finds "Lagoon Tech", so the match ignores case.
        QCOMPARE(state->universities()[0].toMap().value("key").toString(), QStringLiteral("Lagoon Tech"));
        shoot("university-search");
    }

    // A university whose pattern names a count per subject: each subject sits at most that many questions.
    void postUtmeMockWithQuestionLimit()
    {
        const qint64 userId = *AppSession::userId();
        Navigator::instance()->push("postUtmeMockSetup", {{"university", "UNIZOR"}});
        QQuickItem *page = waitFor("postUtmeMockSetupScreen");
        QVERIFY(page);
        auto *setup = stateOf<PostUTMEMockSetupScreenState>(page, "setupState");
        QTRY_VERIFY_WITH_TIMEOUT(!setup->subjectsLoading(), 10000);
        QVERIFY(!setup->subjectsFailed());
        // Nothing was tapped here: both subjects come already selected for this university.
        QCOMPARE(setup->selectedSubjects(), (QStringList{"English", "Mathematics"}));
        // A missing value becomes -1, which fails the comparison with a readable number instead of
        // reading an empty optional.
        QCOMPARE(setup->questionCountOf("English").value_or(-1), 20);
        QCOMPARE(setup->minutesOf("English").value_or(-1), 7);
        auto *sheet = page->property("sheet").value<QObject *>();
        for (const QString &s : setup->selectedSubjects()) {
            QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, s));
            auto *sheetState = qobject_cast<PaperSelectionSheetState *>(sheet->property("sheetState").value<QObject *>());
            QTRY_VERIFY_WITH_TIMEOUT(!sheetState->loading(), 10000);
            QVERIFY2(!sheetState->papers().isEmpty(), qPrintable(s));
            if (s == "Mathematics")
                shoot("post-utme-paper-sheet", false);
            QMetaObject::invokeMethod(sheet, "pick", Q_ARG(QVariant, 0));
        }
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(setup->canStart());
        shoot("post-utme-setup");
        QMetaObject::invokeMethod(findItem(page, "startMockButton"), "clicked");
        QQuickItem *sessionPage = waitFor("utmeMockSessionScreen");
        QVERIFY(sessionPage);
        auto *session = stateOf<UTMEMockSessionScreenState>(sessionPage, "sessionState");
        QCOMPARE(session->titleLine(), QStringLiteral("POST_UTME_UNIZOR • 1/2"));
        for (int i = 0; i < 2; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(findItem(sessionPage, "examScreen"), 10000);
            auto *exam = stateOf<ExamScreenState>(findItem(sessionPage, "examScreen"), "examState");
            // The count is an upper limit, so a paper with fewer than 20 questions also passes,
            // but an empty one does not.
            QVERIFY(exam->questionCount() <= 20);
            QVERIFY(exam->questionCount() > 0);
            exam->finish();
            if (exam->dialog() == ExamScreenState::IncompleteExam)
                exam->submitAnyway();
            if (i == 0)
                QTRY_COMPARE_WITH_TIMEOUT(session->currentIndex(), 1, 15000);
        }
        QVERIFY(waitFor("utmeMockSummaryScreen"));
        const std::vector<Json> history = AttemptHistoryStore::readAll(userId);
        QVERIFY(history.size() >= 2);
        // After the UTME test the history already holds "utme" entries, so finding "post_utme" at
        // index 0 also relies on the newest entry being first.
        QCOMPARE(json::readText(history[0], "mock_group"), std::string("post_utme"));
        // rfind with position 0 can match only at the very start, so this is a prefix test:
        // "POST_UTME_UNIZOR" gives 0, and a text without the prefix gives npos.
        QCOMPARE(json::readText(history[0], "exam_body").rfind("POST_UTME", 0), std::size_t(0));
    }

    // A paper the service does not have: the "Error" dialog, then "Could not
    // load paper"; with no questions on screen no time is spent, and the back
    // arrow ends the run with nothing to report.
    void paperThatCannotLoad()
    {
        // The plan is built by hand and passed straight to the session, because the setup page
        // offers only papers the service lists.
        MockPlan plan;
        plan.examBody = QStringLiteral("UTME");
        plan.subjects.push_back({QStringLiteral("Physics"), 10, 987654, std::nullopt});
        Navigator::instance()->push("utmeMockSession", {{"plan", plan.toVariant()}});
        QQuickItem *sessionPage = waitFor("utmeMockSessionScreen");
        QVERIFY(sessionPage);
        auto *session = stateOf<UTMEMockSessionScreenState>(sessionPage, "sessionState");
        QTRY_COMPARE_WITH_TIMEOUT(session->error(), QStringLiteral("Failed to load paper for Physics"), 10000);
        QVERIFY(findItem(sessionPage, "mockLoadFailed")->isVisible());
        shoot("session-load-error", false);
        session->closeError();
        // The 10 in the plan is minutes, so 600 seconds is the untouched full time, even after the
        // failed load and the open dialog.
        QCOMPARE(session->globalRemaining(), 600);
        // The dialog must be gone before the real mouse click below, or it could catch the click
        // meant for the back arrow.
        QTRY_VERIFY(!findVisible(m_window->contentItem(), "mockErrorOk"));
        ZORVANE_CLICK(m_window, findVisible(sessionPage, "mockBack"));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        QVERIFY(Navigator::instance()->entries().back().args.value("results").toList().isEmpty());
    }

private:
    // Gives the item, or null after ten seconds. QVERIFY only returns from the function it stands
    // in, so the callers check the pointer themselves to end their test.
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = findItem(m_window->contentItem(), name)) != nullptr; }, 10000)
                   ? found
                   : nullptr;
    }
    void shoot(const QString &name, bool bothThemes = true) { test::shoot(m_window, name, bothThemes, 600); }

    // Members are destroyed in reverse order, so the environment declared first outlives the
    // service and the engine.
    std::unique_ptr<test::TestEnv> m_env;
    test::DemoService m_service;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Not owned here: init() sets it for each test, and it must not be used once cleanup() has
    // closed the window.
    QQuickWindow *m_window = nullptr;
};

// These tests open windows and send mouse clicks, so they need the main function that creates a
// GUI application.
QTEST_MAIN(TstMockE2e)
#include "tst_mock_e2e.moc"
