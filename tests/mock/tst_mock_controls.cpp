/*
 * Drives the mock screens in a live window with clicks and key presses, then checks both what is
 * drawn and what the state objects behind the pages hold. The service is started and the account
 * signed in once, while init and cleanup open and close a window around every test row. A typical
 * test calls openSetup, openUniversities or openSitting, which pushes a route on the Navigator,
 * waits for the page and returns its state object, or null when it does not come in time. Pages,
 * popups and requests finish later on the event loop, so presses are followed by polling checks. A
 * test that redirects the service does so before it opens a page, and cleanup puts the origin
 * back.
 */
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/mock/mock_setup_state.h"
#include "features/mock/paper_selection_sheet_state.h"
#include "features/mock/post_utme_university_screen_state.h"
#include "features/mock/utme_mock_session_screen_state.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A statically linked QML plugin has to be named in the executable that uses it. Without this the
// linker may drop it, and the engine would not find its module.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::stateOf;
using zorvane::test::await;
using zorvane::test::findVisible;

// Every control of the mock screens pressed by the mouse or the keyboard on
// the shown window, against the stand-in service: both setups with their
// paper sheet, the university list, a sitting and its report.
class TstMockControls : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test. The helpers here report by text: an empty string is success,
    // anything else is the reason and becomes the failure message.
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnv>();
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Read only after the service has started, because this is the value cleanup goes back to
        // after a test has pointed ApiService elsewhere.
        m_origin = ApiService::origin();
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    // Qt Test calls this before every data row, not just every test function, so no row sees the
    // window or pages of the one before.
    void init()
    {
        test::failOnQmlWarnings();
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The Navigator is a single instance that outlives the window, so its stack is reset here.
        // Tests compare whole route lists and count on "shell" being the only entry at the start.
        Navigator::instance()->pushAndRemoveAll("shell");
        // Waiting for the shell to settle keeps the first push and click of a test from landing in
        // the middle of a page transition.
        QTRY_VERIFY_WITH_TIMEOUT(test::settled(findVisible(m_window->contentItem(), "appShell")), 10000);
    }
    // Runs after every row, also when the row failed halfway, so a redirected service cannot leak
    // into the next test.
    void cleanup()
    {
        ApiService::setOrigin(m_origin);
        // Null unless the row called silenceService; resetting an empty pointer does nothing.
        m_silent.reset();
        test::closeAppWindow(m_engine, true);
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    // ---- Setups --------------------------------------------------------------

    void setupChips_data()
    {
        // An empty university stands for the UTME setup and a key for the Post-UTME one, here and
        // in the other setup tests; openSetup makes the choice.
        QTest::addColumn<QString>("university");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("count");
        QTest::newRow("UTME: a subject joins English") << "" << QStringList{"Physics"} << QStringList{"English", "Physics"} << "2/4 Subjects";
        QTest::newRow("UTME: a second tap takes it out") << "" << QStringList{"Physics", "Physics"} << QStringList{"English"} << "1/4 Subjects";
        QTest::newRow("UTME: English cannot be taken out") << "" << QStringList{"English"} << QStringList{"English"} << "1/4 Subjects";
        // English is there from the start, so Physics, Chemistry and Biology bring the count to
        // four and the tap on Economics must change nothing.
        QTest::newRow("UTME: no fifth subject")
            << "" << QStringList{"Physics", "Chemistry", "Biology", "Economics"}
            << QStringList{"English", "Physics", "Chemistry", "Biology"} << "4/4 Subjects";
        // This setup opens with English and Mathematics already chosen, so one tap on Mathematics
        // leaves one. Unlike in UTME, English can go too, as the last row shows.
        QTest::newRow("Post-UTME: a set subject taken out") << "UNIZOR" << QStringList{"Mathematics"} << QStringList{"English"} << "1 Subjects Selected";
        QTest::newRow("Post-UTME: taken out and back")
            << "UNIZOR" << QStringList{"Mathematics", "Mathematics"} << QStringList{"English", "Mathematics"} << "2 Subjects Selected";
        QTest::newRow("Post-UTME: all taken out") << "UNIZOR" << QStringList{"English", "Mathematics"} << QStringList{} << "0 Subjects Selected";
    }
    // A chip adds or takes out its subject: the header counts it and its card
    // comes or goes; a full or empty choice cannot start.
    void setupChips()
    {
        QFETCH(QString, university);
        QFETCH(QStringList, taps);
        QFETCH(QStringList, selected);
        QFETCH(QString, count);
        MockSetupState *setup = openSetup(university);
        QVERIFY(setup);
        for (const QString &subject : taps) {
            // The chip is looked up again for every tap, so that a chip rebuilt after the previous
            // tap is not pressed through an old pointer.
            QQuickItem *chip = nullptr;
            QTRY_VERIFY(chip = findVisible(m_page, "chip_" + subject));
            ZORVANE_CLICK(m_window, chip);
        }
        // The order counts as well as the content: the list comparison expects English first and
        // the tapped subjects after it in the order of the taps.
        QTRY_COMPARE(setup->selectedSubjects(), selected);
        QCOMPARE(find(m_page, "headerCount")->property("text").toString(), count);
        // Goes over all the subjects on offer, not just the chosen ones, so a card left behind by
        // a subject taken out fails too.
        for (const QString &subject : setup->subjects())
            QTRY_COMPARE(findVisible(m_page, "configCard_" + subject) != nullptr, selected.contains(subject));
        // No row picks a paper, so Start has to be off whatever the number of subjects, even at
        // 4/4.
        QVERIFY(!find(m_page, "startMockButton")->isEnabled());
    }

    void setupMinutes_data()
    {
        QTest::addColumn<QString>("university");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("delta");
        QTest::newRow("UTME: more time") << "" << "plus_English" << 5;
        QTest::newRow("UTME: less time") << "" << "minus_English" << -5;
        QTest::newRow("Post-UTME: more time") << "UNIZOR" << "plus_Mathematics" << 5;
        // The button takes off five but the floor is five minutes: a change of -2 means the
        // subject opens at 7, where 7 - 5 = 2 is held at 5. The total must fall by the same 2, not
        // by 5.
        QTest::newRow("Post-UTME: less time stops at five minutes") << "UNIZOR" << "minus_Mathematics" << -2;
    }
    // The buttons beside a subject's minutes move them by five, on the card and in the total.
    void setupMinutes()
    {
        QFETCH(QString, university);
        QFETCH(QString, control);
        QFETCH(int, delta);
        MockSetupState *setup = openSetup(university);
        QVERIFY(setup);
        // The subject is what follows the first underscore: "plus_English" gives "English". It
        // names the minutes label to read and the subject to ask the state for.
        const QString subject = control.section('_', 1);
        // A subject without minutes becomes -1 and is stopped by the check below, rather than
        // giving a sum that could match by chance.
        const int before = setup->minutesOf(subject).value_or(-1);
        QVERIFY(before > 0);
        // Taken before the click, since the state changes in place and the old total cannot be
        // read back afterwards.
        const int total = setup->totalMinutes();
        ZORVANE_CLICK(m_window, findVisible(m_page, control));
        QTRY_COMPARE(shownText(m_page, "minutes_" + subject), QString::number(before + delta));
        QCOMPARE(setup->totalMinutes(), total + delta);
        // The header line with the total is compared for UTME alone; for Post-UTME the total is
        // checked through the state only.
        if (university.isEmpty())
            QCOMPARE(find(m_page, "headerTotal")->property("text").toString(),
                     QStringLiteral("Total Time: %1 Mins").arg(total + delta));
    }

    void paperSheet_data()
    {
        QTest::addColumn<QString>("university");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("title");
        QTest::newRow("UTME: a year picked") << "" << true << "Select English Paper";
        QTest::newRow("UTME: closed by a press outside") << "" << false << "Select English Paper";
        QTest::newRow("Post-UTME: a year picked") << "UNIZOR" << true << "Select English Year";
        QTest::newRow("Post-UTME: closed by a press outside") << "UNIZOR" << false << "Select English Year";
    }
    // A subject's year button opens the sheet of its papers; a year closes it
    // and shows on the button, a press outside closes it with none chosen.
    void paperSheet()
    {
        QFETCH(QString, university);
        QFETCH(bool, pick);
        QFETCH(QString, title);
        MockSetupState *setup = openSetup(university);
        QVERIFY(setup);
        // The sheet is a popup and not an item inside the page, so it is reached through the
        // page's property instead of by a search of the page's items.
        QObject *sheet = m_page->property("sheet").value<QObject *>();
        auto *sheetState = qobject_cast<PaperSelectionSheetState *>(sheet->property("sheetState").value<QObject *>());
        QVERIFY(sheetState);
        QQuickItem *yearButton = findVisible(m_page, "year_English");
        QVERIFY(yearButton);
        QCOMPARE(yearButton->property("text").toString(), QStringLiteral("Select"));
        // Its tinted fill is drawn, not left to a shadow effect some renderers skip.
        auto *fill = qvariant_cast<QQuickItem *>(yearButton->property("background"));
        QVERIFY(fill);
        // Takes a single point three units in from the left edge at half height, turned into
        // window coordinates, and compares what was painted there with the colour the fill
        // declares.
        const QPoint inFill = fill->mapToScene(QPointF(3, fill->height() / 2)).toPoint();
        QVERIFY(test::samePaint(m_window->grabWindow().pixelColor(inFill), fill->property("color").value<QColor>()));
        ZORVANE_CLICK(m_window, yearButton);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(sheetState->title(), title);
        // The sheet opens before its papers have come. Reading the list or looking for a year
        // while it is loading would find nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!sheetState->loading(), 10000);
        // A copy taken while the sheet is open, so the first paper's year and id can still be
        // compared after the sheet has closed.
        const QVariantList papers = sheetState->papers();
        QVERIFY(!papers.isEmpty());
        if (pick) {
            QQuickItem *year = nullptr;
            // An open popup's content hangs in the window's overlay, not under the page, hence the
            // search from the window's content item.
            QTRY_VERIFY(year = findVisible(m_window->contentItem(), "paperYear_0"));
            ZORVANE_CLICK(m_window, year);
        } else {
            // Aims at the middle of the window, 20 pixels below its top edge, which is above the
            // sheet.
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(m_window->width() / 2, 20));
        }
        // "visible" stays true until the closing animation is over, whereas "opened" turns false
        // as soon as it begins. Waiting for the former means nothing still covers the page.
        QTRY_VERIFY(!sheet->property("visible").toBool());
        const QString year = pick ? papers[0].toMap().value("year").toString() : QStringLiteral("Select");
        // The cards are built anew on every change: find the button again.
        QTRY_COMPARE(shownText(m_page, "year_English"), year);
        // Checks the state apart from the label: with a press outside there must be no paper at
        // all, not merely a button that reads "Select".
        QCOMPARE(setup->paperOf("English").has_value(), pick);
        if (pick)
            QCOMPARE(setup->paperOf("English")->id, papers[0].toMap().value("id").toLongLong());
        // Neither way of closing the sheet may leave the setup page.
        QCOMPARE(Navigator::instance()->currentRoute(), university.isEmpty() ? QStringLiteral("utmeMockSetup") : QStringLiteral("postUtmeMockSetup"));
    }

    void setupStart_data()
    {
        QTest::addColumn<QString>("university");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("title");
        // Three taps join the English that is already chosen, which makes the 4 in "1/4". The
        // Post-UTME row taps nothing and sits the two subjects it opens with, hence "1/2".
        QTest::newRow("UTME") << "" << QStringList{"Mathematics", "Physics", "Chemistry"} << "UTME • 1/4";
        QTest::newRow("Post-UTME") << "UNIZOR" << QStringList{} << "POST_UTME_UNIZOR • 1/2";
    }
    // Start waits for a paper for every subject, then opens the sitting of the
    // chosen subjects, papers and minutes in the order they were chosen.
    void setupStart()
    {
        QFETCH(QString, university);
        QFETCH(QStringList, taps);
        QFETCH(QString, title);
        MockSetupState *setup = openSetup(university);
        QVERIFY(setup);
        for (const QString &subject : taps)
            ZORVANE_CLICK(m_window, findVisible(m_page, "chip_" + subject));
        QObject *sheet = m_page->property("sheet").value<QObject *>();
        auto *sheetState = qobject_cast<PaperSelectionSheetState *>(sheet->property("sheetState").value<QObject *>());
        QQuickItem *start = find(m_page, "startMockButton");
        // Copied once and used as the expected order, both for picking the papers and for
        // comparing the plan of the sitting.
        const QStringList chosen = setup->selectedSubjects();
        QVERIFY(!chosen.isEmpty());
        for (const QString &subject : chosen) {
            // Tested at the top of every pass, so Start is seen to be off with no paper and after
            // each paper except the last.
            QVERIFY(!start->isEnabled());
            QQuickItem *yearButton = nullptr;
            // Choosing a paper rebuilds the cards, so a button found in an earlier pass cannot be
            // kept.
            QTRY_VERIFY(yearButton = findVisible(m_page, "year_" + subject));
            ZORVANE_CLICK(m_window, yearButton);
            QTRY_VERIFY(sheet->property("opened").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!sheetState->loading(), 10000);
            QQuickItem *year = nullptr;
            QTRY_VERIFY(year = findVisible(m_window->contentItem(), "paperYear_0"));
            ZORVANE_CLICK(m_window, year);
            // The same sheet serves every subject. It has to be gone before the next pass, or the
            // next click would hit the sheet or its shade instead of a year button.
            QTRY_VERIFY(!sheet->property("visible").toBool());
            QVERIFY2(setup->paperOf(subject), qPrintable(subject));
        }
        QTRY_VERIFY(start->isEnabled());
        ZORVANE_CLICK(m_window, start);
        QQuickItem *sessionPage = waitFor("utmeMockSessionScreen");
        QVERIFY(sessionPage);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSession"));
        auto *session = stateOf<UTMEMockSessionScreenState>(sessionPage, "sessionState");
        QVERIFY(session);
        QCOMPARE(shownText(sessionPage, "mockTitle"), title);
        QCOMPARE(int(session->plan().subjects.size()), int(chosen.size()));
        // Compares position by position, so the right subjects in the wrong order, or a paper
        // given to the wrong subject, fail as well.
        for (std::size_t i = 0; i < session->plan().subjects.size(); ++i) {
            const MockSubjectPlan &s = session->plan().subjects[i];
            QCOMPARE(s.subject, chosen[int(i)]);
            QCOMPARE(s.paperId, setup->paperOf(s.subject)->id);
            QCOMPARE(s.minutes, setup->minutesOf(s.subject).value_or(-1));
        }
        // The setup counts in minutes and the sitting's clock in seconds: a total of 40 minutes
        // has to start the clock at 2400.
        QCOMPARE(session->globalRemaining(), setup->totalMinutes() * 60);
    }

    void setupBack_data()
    {
        QTest::addColumn<QString>("university");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("control");
        QTest::newRow("UTME") << "" << false << "setupBack";
        QTest::newRow("UTME, subjects still loading") << "" << true << "setupLoadingBack";
        QTest::newRow("Post-UTME") << "UNIZOR" << false << "setupBack";
        QTest::newRow("Post-UTME, subjects still loading") << "UNIZOR" << true << "setupLoadingBack";
    }
    // The back arrow leaves the setup, also while its subjects are still coming.
    void setupBack()
    {
        QFETCH(QString, university);
        QFETCH(bool, loading);
        QFETCH(QString, control);
        // Has to come before the page opens: the subjects are requested on opening, and a request
        // already answered could not be held back.
        if (loading)
            QVERIFY(silenceService());
        // With loading wanted, openSetup is told not to wait for the subjects; otherwise it would
        // run into its time limit and return null.
        MockSetupState *setup = openSetup(university, !loading);
        QVERIFY(setup);
        // Makes sure the row tests the stage it names, since the two stages have different back
        // buttons.
        QCOMPARE(setup->subjectsLoading(), loading);
        ZORVANE_CLICK(m_window, findVisible(m_page, control));
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList{"shell"});
        QTRY_VERIFY(test::settled(findVisible(m_window->contentItem(), "appShell")));
    }

    // ---- University list -----------------------------------------------------

    void universitySearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::newRow("part of the full name, lower case") << "lagoon" << "Lagoon Tech";
        QTest::newRow("the key, upper case") << "UNIZOR" << "UNIZOR";
    }
    // Typed by keys, the search leaves the matching tile only; the tile opens
    // that university's exam dashboard.
    void universitySearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        PostUtmeUniversityScreenState *state = openUniversities();
        QVERIFY(state);
        // The number before typing. At least three are required so that a list cut down to one
        // shows that the search filtered something.
        const int all = int(state->universities().size());
        QVERIFY(all >= 3);
        QQuickItem *field = findVisible(m_page, "universitySearch");
        ZORVANE_CLICK(m_window, field);
        // Key events go to the item with focus, so typing before the field has it would lose the
        // first letters.
        QTRY_VERIFY(field->hasActiveFocus());
        test::typeText(m_window, typed);
        QCOMPARE(field->property("text").toString(), typed);
        // The state is compared at once because it filters as the text changes; the list view on
        // screen is given time to follow.
        QCOMPARE(state->universities().size(), 1);
        QCOMPARE(state->universities()[0].toMap().value("key").toString(), key);
        QTRY_COMPARE(find(m_page, "universityList")->property("count").toInt(), 1);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY(tile = findVisible(m_page, "universityTile_" + key));
        ZORVANE_CLICK(m_window, tile);
        QTRY_COMPARE(Navigator::instance()->routes(), (QStringList{"shell", "postUtmeUniversities", "examDashboard"}));
        QCOMPARE(Navigator::instance()->entries().back().args.value("examBody").toString(), postUtmeExamBody(key));
    }

    // With the service out of reach the list says so; Try Again asks again.
    void universityTryAgain()
    {
        QVERIFY(refuseService());
        // Here failure is the awaited outcome: openUniversities returns the state once its status
        // is Failed, and null if the list loads after all.
        PostUtmeUniversityScreenState *state = openUniversities(LoadStatus::Failed);
        QVERIFY(state);
        QVERIFY(findVisible(m_page, "universityError"));
        // The origin is put right before the press, so that the new request made by Try Again can
        // succeed on the same page.
        ApiService::setOrigin(m_origin);
        ZORVANE_CLICK(m_window, findVisible(m_page, "universityRetry"));
        QTRY_COMPARE_WITH_TIMEOUT(state->status(), LoadStatus::Ready, 10000);
        QTRY_VERIFY(findVisible(m_page, "universityList"));
        QVERIFY(!findVisible(m_page, "universityError"));
        QVERIFY(!state->universities().isEmpty());
        const QString first = state->universities()[0].toMap().value("key").toString();
        QTRY_VERIFY(findVisible(m_page, "universityTile_" + first));
    }

    // The arrow over the finished list and the one over the loading or failed page are separate
    // controls, so each is pressed in its own row.
    void universityBack_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("control");
        QTest::newRow("list shown") << false << "universityBack";
        QTest::newRow("service out of reach") << true << "universityLoadingBack";
    }
    void universityBack()
    {
        QFETCH(bool, failed);
        QFETCH(QString, control);
        if (failed)
            QVERIFY(refuseService());
        QVERIFY(openUniversities(failed ? LoadStatus::Failed : LoadStatus::Ready));
        ZORVANE_CLICK(m_window, findVisible(m_page, control));
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList{"shell"});
    }

    // ---- Sitting -------------------------------------------------------------

    void sittingQuestionControls_data()
    {
        // A row names either a control to click or, with the control empty, a key to press.
        // "index" and "letter" are what must hold afterwards, not what is pressed.
        QTest::addColumn<int>("startAt");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("letter");
        QTest::newRow("NEXT QUESTION") << 0 << "nextButton" << 0 << 1 << "";
        // Starts at 2 and not at 1, so that going back ends on a question which is neither the
        // first nor the one it began at.
        QTest::newRow("PREVIOUS") << 2 << "previousButton" << 0 << 1 << "";
        QTest::newRow("N key") << 0 << "" << int(Qt::Key_N) << 1 << "";
        QTest::newRow("right arrow") << 0 << "" << int(Qt::Key_Right) << 1 << "";
        QTest::newRow("P key") << 2 << "" << int(Qt::Key_P) << 1 << "";
        QTest::newRow("left arrow") << 2 << "" << int(Qt::Key_Left) << 1 << "";
        // Choosing an answer does not move on, so the index stays 1. The two rows that answer
        // question 1 stand last, after those that expect it blank.
        QTest::newRow("option B pressed") << 1 << "option_B" << 0 << 1 << "B";
        QTest::newRow("C key") << 1 << "" << int(Qt::Key_C) << 1 << "C";
    }
    // Inside a subject of the sitting, the buttons and keys move between
    // questions and choose answers, and the screen shows it.
    void sittingQuestionControls()
    {
        QFETCH(int, startAt);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, index);
        QFETCH(QString, letter);
        // The default limit leaves five questions, indexes 0 to 4, so both starting points have a
        // neighbour on either side or, at 0, after it.
        QVERIFY(openSitting({"Physics"}));
        ExamScreenState *exam = currentExam();
        QVERIFY(exam);
        exam->jumpTo(startAt);
        QCOMPARE(exam->currentIndex(), startAt);
        if (control.isEmpty())
            QTest::keyClick(m_window, Qt::Key(key));
        else
            ZORVANE_CLICK(m_window, findVisible(m_sitting, control));
        QTRY_COMPARE(exam->currentIndex(), index);
        QCOMPARE(exam->selectedLetter(), letter);
        // The palette is the state's own list with one entry per question, so it is checked beside
        // the current index: the same press must show in both.
        QCOMPARE(exam->palette().at(index).toMap().value("current").toBool(), true);
        QCOMPARE(exam->palette().at(index).toMap().value("answered").toBool(), !letter.isEmpty());
        QCOMPARE(shownText(m_sitting, "headerLine"), exam->headerLine());
        if (!letter.isEmpty())
            QTRY_VERIFY(findVisible(m_sitting, "option_" + letter)->property("chosen").toBool());
    }

    // The palette button opens the grid of questions; a cell jumps to its question and closes it.
    void sittingPalette()
    {
        QVERIFY(openSitting({"Physics"}));
        ExamScreenState *exam = currentExam();
        // Found through the object tree, since a popup is a QObject and not one of the items the
        // visible search walks through.
        QObject *palette = m_sitting->findChild<QObject *>(QStringLiteral("paletteSheet"));
        QVERIFY(palette);
        ZORVANE_CLICK(m_window, findVisible(m_sitting, "paletteButton"));
        QTRY_VERIFY(palette->property("opened").toBool());
        QQuickItem *cell = nullptr;
        // Cells are numbered from zero like the questions: paletteCell3 is the fourth one and must
        // set the index to 3.
        QTRY_VERIFY(cell = findVisible(m_window->contentItem(), "paletteCell3"));
        ZORVANE_CLICK(m_window, cell);
        QTRY_COMPARE(exam->currentIndex(), 3);
        QTRY_VERIFY(!palette->property("visible").toBool());
        QVERIFY(exam->palette().at(3).toMap().value("current").toBool());
        QCOMPARE(shownText(m_sitting, "headerLine"), exam->headerLine());
    }

    // The controls of a row are pressed in turn: the first opens the warning and the second
    // answers it. The routes are the whole stack expected at the end.
    void sittingExit_data()
    {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("quit, then RESUME") << QStringList{"quitButton", "exitDialogCancel"} << QStringList{"shell", "utmeMockSession"};
        QTest::newRow("quit, then QUIT") << QStringList{"quitButton", "exitDialogAccept"} << QStringList{"shell", "utmeMockSummary"};
        QTest::newRow("back arrow, then RESUME") << QStringList{"mockBack", "exitDialogCancel"} << QStringList{"shell", "utmeMockSession"};
        QTest::newRow("back arrow, then QUIT") << QStringList{"mockBack", "exitDialogAccept"} << QStringList{"shell", "utmeMockSummary"};
    }
    // Leaving a sitting: the cross and the arrow ask first, and RESUME carries
    // on under the running clock; QUIT ends the run, the subject on screen
    // submitted as it stands, and opens the report.
    void sittingExit()
    {
        QFETCH(QStringList, controls);
        QFETCH(QStringList, routes);
        // Two subjects, so that QUIT during the first leaves one that was never begun.
        UTMEMockSessionScreenState *session = openSitting({"Physics", "Chemistry"});
        QVERIFY(session);
        ExamScreenState *exam = currentExam();
        for (const QString &control : controls) {
            QQuickItem *item = nullptr;
            // One loop serves page buttons and dialog buttons: popupSettled is true straight away
            // for an item outside a popup, and makes the loop wait for one inside.
            QTRY_VERIFY_WITH_TIMEOUT((item = findVisible(m_window->contentItem(), control)) && popupSettled(item), 10000);
            ZORVANE_CLICK(m_window, item);
            // The warning must be up in the state before the next pass looks for its buttons.
            if (control == QLatin1String("quitButton") || control == QLatin1String("mockBack"))
                QTRY_COMPARE_WITH_TIMEOUT(exam->dialog(), ExamScreenState::ExitWarning, 10000);
        }
        QTRY_COMPARE(Navigator::instance()->routes(), routes);
        if (routes.last() == QLatin1String("utmeMockSession")) {
            QTRY_COMPARE(exam->dialog(), ExamScreenState::NoDialog);
            QTRY_VERIFY(!findVisible(m_window->contentItem(), "exitDialogCancel"));
            // A running clock can only be told from a stopped one by watching it: the value is
            // read after the dialog has gone and has to drop within five seconds.
            const int remaining = session->globalRemaining();
            QTRY_VERIFY_WITH_TIMEOUT(session->globalRemaining() < remaining, 5000);
            QVERIFY(exam->running());
        } else {
            // The report's results travel as arguments of the route, so they are read from the top
            // entry of the Navigator.
            const QVariantList results = Navigator::instance()->entries().back().args.value("results").toList();
            // Physics alone: Chemistry was planned but not begun, and gets no entry in the
            // results.
            QCOMPARE(results.size(), 1);
            QCOMPARE(results[0].toMap().value("subject").toString(), QStringLiteral("Physics"));
        }
    }

    // A run left on screen when the window closes is offered again, on Home
    // and on the mock setup, and RESUME goes on at its subject with the
    // answers it had.
    void savedRunIsOfferedAndResumes_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("Home") << "Home";
        QTest::newRow("mock setup") << "setup";
    }
    void savedRunIsOfferedAndResumes()
    {
        QFETCH(QString, where);
        // No other test here sits Government or Commerce. Both rows of this one give B to the same
        // question, so the count is 1 even if an answer of the first row came back in the second.
        UTMEMockSessionScreenState *session = openSitting({"Government", "Commerce"}, 3);
        QVERIFY(session);
        ExamScreenState *exam = currentExam();
        ZORVANE_CLICK(m_window, findVisible(m_sitting, "nextButton"));
        QTRY_COMPARE(exam->currentIndex(), 1);
        ZORVANE_CLICK(m_window, findVisible(m_sitting, "option_B"));
        QTRY_COMPARE(exam->answeredCount(), 1);
        // The id and title are copied now because the session goes with the window that is about
        // to close.
        const QString runId = session->runId();
        const QString title = session->titleLine();

        // Closed as the app is closed: no warning, no submission.
        test::closeAppWindow(m_engine, true);
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        Navigator::instance()->pushAndRemoveAll("shell");
        QQuickItem *resume = nullptr;
        if (where == "Home") {
            resume = test::waitForScreen(m_window, QStringLiteral("resumeMockRunButton"));
            QVERIFY(resume);
            QCOMPARE(findVisible(m_window->contentItem(), "mockRunTitle")->property("text").toString(), title);
        } else {
            // On the setup page the offer is another button. The helper also stores the page in
            // m_page, but only the resume button is needed here.
            QVERIFY(openSetup(QString()));
            resume = test::waitForScreen(m_window, QStringLiteral("resumeMockButton"));
            QVERIFY(resume);
        }
        ZORVANE_CLICK(m_window, resume);
        // The old page was destroyed with its engine, so m_sitting has to be set again before
        // currentExam may look inside it.
        m_sitting = waitFor("utmeMockSessionScreen");
        QVERIFY(m_sitting);
        session = stateOf<UTMEMockSessionScreenState>(m_sitting, "sessionState");
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT((exam = currentExam()) && exam->running(), 15000);
        // The same id shows that the saved run was taken up again and not replaced by a new one
        // for the same subjects.
        QCOMPARE(session->runId(), runId);
        QCOMPARE(exam->currentIndex(), 1);
        QCOMPARE(exam->selectedLetter(), QStringLiteral("B"));
        QCOMPARE(exam->answeredCount(), 1);
    }

    // Submitting: FINISH and the S key open the summary and Go back stays;
    // its Submit hands over to the next subject; the last subject's Submit
    // opens the report, whose cards open each result and whose DONE goes home.
    void sittingSubmitThroughReport()
    {
        // Subjects no other test here sits, so no saved answers come back.
        UTMEMockSessionScreenState *session = openSitting({"Biology", "Mathematics"}, 3);
        QVERIFY(session);
        ExamScreenState *exam = currentExam();
        ZORVANE_CLICK(m_window, findVisible(m_sitting, "option_A"));
        QTRY_COMPARE(exam->answeredCount(), 1);
        QTest::keyClick(m_window, Qt::Key_S);
        QTRY_COMPARE(exam->dialog(), ExamScreenState::ReviewSummary);
        clickInDialog("summaryDialogCancel");
        QTRY_COMPARE(exam->dialog(), ExamScreenState::NoDialog);
        // Three questions are numbered 0 to 2, so two presses reach the last.
        for (int i = 0; i < 2; ++i)
            ZORVANE_CLICK(m_window, findVisible(m_sitting, "nextButton"));
        QTRY_COMPARE(exam->currentIndex(), 2);
        // The button keeps its object name on the last question and only its text changes to
        // FINISH, which is why it is still looked up as nextButton.
        QQuickItem *finish = findVisible(m_sitting, "nextButton");
        QTRY_COMPARE(finish->property("text").toString(), QStringLiteral("FINISH"));
        ZORVANE_CLICK(m_window, finish);
        QTRY_COMPARE(exam->dialog(), ExamScreenState::ReviewSummary);
        clickInDialog("summaryDialogCancel");
        QTRY_COMPARE(exam->dialog(), ExamScreenState::NoDialog);
        // Going back from the summary twice must not have handed in the subject: the run is still
        // on its first.
        QCOMPARE(session->currentIndex(), 0);
        ZORVANE_CLICK(m_window, finish);
        QTRY_COMPARE(exam->dialog(), ExamScreenState::ReviewSummary);
        clickInDialog("summaryDialogAccept");

        // Given a long limit because the first subject is submitted and the next paper loaded in
        // between.
        QTRY_COMPARE_WITH_TIMEOUT(session->currentIndex(), 1, 15000);
        QTRY_COMPARE(shownText(m_sitting, "mockTitle"), QStringLiteral("UTME • 2/2"));
        QVERIFY(findVisible(m_sitting, "mockClock")->property("text").toString().contains("Mathematics"));
        // The next subject gets an exam screen of its own, so the earlier pointer is replaced. The
        // subject is checked too, since the old screen could still be found during the change.
        QTRY_VERIFY_WITH_TIMEOUT((exam = currentExam()) && exam->paper().subject().startsWith("Mathematics") && exam->running(), 15000);
        for (int i = 0; i < 3; ++i) {
            ZORVANE_CLICK(m_window, findVisible(m_sitting, "option_A"));
            QTRY_COMPARE(exam->answeredCount(), i + 1);
            // No press after the third answer: by then the button reads FINISH and would open the
            // summary, which the S key is meant to do below.
            if (i < 2)
                ZORVANE_CLICK(m_window, findVisible(m_sitting, "nextButton"));
        }
        QTest::keyClick(m_window, Qt::Key_S);
        QTRY_COMPARE(exam->dialog(), ExamScreenState::ReviewSummary);
        clickInDialog("summaryDialogAccept");

        QQuickItem *report = waitFor("utmeMockSummaryScreen");
        QVERIFY(report);
        QTRY_VERIFY(test::settled(report));
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"shell", "utmeMockSummary"}));
        // Cards count from zero, so card 1 is the second subject; its presence and the absence of
        // card 2 mean that two are reported.
        QTRY_VERIFY(findVisible(report, "reportCard_1"));
        QVERIFY(!findVisible(report, "reportCard_2"));
        ZORVANE_CLICK(m_window, findVisible(report, "reportCard_1"));
        QTRY_COMPARE(Navigator::instance()->routes(), (QStringList{"shell", "utmeMockSummary", "examResult"}));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        // Card 1 has to open Mathematics, which shows that the report keeps the order of the
        // sitting.
        QVERIFY2(args.value("paper").value<PaperRef>().subject().startsWith("Mathematics"),
                 qPrintable(args.value("paper").value<PaperRef>().subject()));
        // Goes back through the Navigator and not by a button, as only the report's own DONE is
        // under test here.
        Navigator::instance()->pop();
        QTRY_VERIFY(test::settled(findVisible(m_window->contentItem(), "utmeMockSummaryScreen")));
        ZORVANE_CLICK(m_window, findVisible(m_window->contentItem(), "reportDone"));
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList{"shell"});
    }

    // A paper that cannot load says so in a dialog whose OK closes it.
    void sittingErrorDialog()
    {
        // Builds its plan by hand, because openSitting would wait for a running exam, which never
        // comes when the paper fails to load.
        MockPlan plan;
        plan.examBody = QStringLiteral("UTME");
        // The values are the subject, its minutes, the paper id and the question limit; without a
        // limit the paper would not be cut.
        plan.subjects.push_back({QStringLiteral("Physics"), 10, 987654, std::nullopt});
        Navigator::instance()->push("utmeMockSession", {{"plan", plan.toVariant()}});
        m_sitting = waitFor("utmeMockSessionScreen");
        QVERIFY(m_sitting);
        auto *session = stateOf<UTMEMockSessionScreenState>(m_sitting, "sessionState");
        QObject *dialog = m_sitting->findChild<QObject *>(QStringLiteral("mockErrorDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        QCOMPARE(session->error(), QStringLiteral("Failed to load paper for Physics"));
        ZORVANE_CLICK(m_window, findVisible(m_window->contentItem(), "mockErrorOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // OK has to clear the message in the state as well as close the dialog, while the page
        // goes on showing that the load failed.
        QCOMPARE(session->error(), QString());
        QVERIFY(findVisible(m_sitting, "mockLoadFailed"));
    }

private:
    QQuickItem *find(QQuickItem *root, const QString &name) const { return test::findItem(root, name); }
    // Gives an empty string when the item is missing or hidden, so a polling comparison can simply
    // try again while a card is being rebuilt.
    static QString shownText(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = findVisible(root, name);
        return item ? item->property("text").toString() : QString();
    }
    QQuickItem *find(const QString &name) const { return test::findItem(m_window->contentItem(), name); }
    // Waits up to ten seconds for an item to be visible and at rest. The result of the wait is
    // dropped and the last item found is tested once more, so callers get either a settled item or
    // null.
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor([&] { return test::settled(found = findVisible(m_window->contentItem(), name)); }, 10000);
        return test::settled(found) ? found : nullptr;
    }
    // A dialog's buttons take clicks once it has finished opening.
    static bool popupSettled(QQuickItem *item)
    {
        // Climbs from the button to the item that carries its popup. Opacity and scale both reach
        // 1 when the opening animation ends; before that the button is still moving under the
        // click point.
        for (QQuickItem *p = item; p; p = p->parentItem())
            if (p->inherits("QQuickPopupItem"))
                return qFuzzyCompare(p->opacity(), 1.0) && qFuzzyCompare(p->scale(), 1.0);
        // No popup among the parents means there is no opening animation to wait for.
        return true;
    }
    // Returns only after the button has left the screen, so the caller can press something on the
    // page straight away.
    void clickInDialog(const QString &name)
    {
        QQuickItem *item = nullptr;
        QTRY_VERIFY((item = findVisible(m_window->contentItem(), name)) && popupSettled(item));
        ZORVANE_CLICK(m_window, item);
        // The closing dialog's shade takes the clicks until it has gone.
        QTRY_VERIFY(!findVisible(m_window->contentItem(), name));
    }

    // The UTME setup, or the Post-UTME one of UNIVERSITY, over the shell; with
    // LOADED, once its subjects have come.
    MockSetupState *openSetup(const QString &university, bool loaded = true)
    {
        if (university.isEmpty())
            Navigator::instance()->push("utmeMockSetup");
        else
            Navigator::instance()->push("postUtmeMockSetup", {{"university", university}});
        m_page = waitFor(university.isEmpty() ? "utmeMockSetupScreen" : "postUtmeMockSetupScreen");
        if (!m_page)
            return nullptr;
        auto *setup = qobject_cast<MockSetupState *>(m_page->property("setupState").value<QObject *>());
        // A setup whose subjects do not come within ten seconds counts as not opened. With LOADED
        // false the page is handed over in whatever stage it is.
        if (setup && loaded && !QTest::qWaitFor([&] { return !setup->subjectsLoading(); }, 10000))
            return nullptr;
        return setup;
    }
    PostUtmeUniversityScreenState *openUniversities(LoadStatus::Value status = LoadStatus::Ready)
    {
        Navigator::instance()->push("postUtmeUniversities");
        m_page = waitFor("postUtmeUniversityScreen");
        auto *state = stateOf<PostUtmeUniversityScreenState>(m_page, "universityState");
        // The status is compared with the one asked for, so a list that fails when Ready was
        // wanted ends as null after the time limit.
        if (!state || !QTest::qWaitFor([&] { return state->status() == status; }, 10000))
            return nullptr;
        return state;
    }
    // A sitting of the first UTME paper of each subject, cut to LIMIT questions
    // when given, with its first subject's exam screen running.
    UTMEMockSessionScreenState *openSitting(const QStringList &subjects, std::optional<int> limit = 5)
    {
        MockPlan plan;
        plan.examBody = QStringLiteral("UTME");
        for (const QString &subject : subjects) {
            // The papers are fetched from the running service instead of being fixed here, so the
            // plan holds an id the service knows.
            const std::vector<PaperPtr> papers = await(ApiService::fetchSubPapers(subject, QStringLiteral("UTME")));
            // A subject without papers ends the opening here; taking the front of an empty vector
            // would be undefined behaviour.
            if (papers.empty())
                return nullptr;
            plan.subjects.push_back({subject, 10, papers.front()->id, limit});
        }
        Navigator::instance()->push("utmeMockSession", {{"plan", plan.toVariant()}});
        m_sitting = waitFor("utmeMockSessionScreen");
        auto *session = stateOf<UTMEMockSessionScreenState>(m_sitting, "sessionState");
        // Looks the exam up again on every poll, since its screen appears only after the first
        // paper has loaded, and running is a later step still.
        if (!session || !QTest::qWaitFor([&] { ExamScreenState *e = currentExam(); return e && e->running(); }, 15000))
            return nullptr;
        return session;
    }
    // Searches anew on every call and keeps no pointer, because the exam screen is replaced when
    // the sitting moves to its next subject.
    ExamScreenState *currentExam() const
    {
        return m_sitting ? stateOf<ExamScreenState>(findVisible(m_sitting, "examScreen"), "examState") : nullptr;
    }
    // Requests to a service that takes them and never answers: screens stay loading.
    bool silenceService()
    {
        // Held in a member so that it goes on listening after this function returns; cleanup
        // destroys it. Given no port, listen takes a free one, which goes into the origin.
        m_silent = std::make_unique<QTcpServer>();
        if (!m_silent->listen(QHostAddress::LocalHost))
            return false;
        ApiService::setOrigin(QStringLiteral("http://127.0.0.1:%1").arg(m_silent->serverPort()));
        return true;
    }
    // Requests to a port nothing listens on: they fail at once.
    bool refuseService()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return false;
        // Must be read before close, after which the server reports port 0. The system picked it
        // as free, so nothing should be listening there once the probe is gone.
        const quint16 port = probe.serverPort();
        probe.close();
        ApiService::setOrigin(QStringLiteral("http://127.0.0.1:%1").arg(port));
        return true;
    }

    // Members are destroyed in reverse order, so the environment, declared first, outlasts the
    // service and the engine below it.
    std::unique_ptr<test::TestEnv> m_env;
    test::DemoService m_service;
    QString m_origin;
    std::unique_ptr<QTcpServer> m_silent;
    // Filled by openAppWindow and emptied by closeAppWindow, which both take it by reference; one
    // test closes and opens it in the middle to act as a restart of the app.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // This pointer and the two below own nothing: they point into the window of the current
    // engine, and have to be set again whenever that window is opened anew.
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_page = nullptr;
    QQuickItem *m_sitting = nullptr;
};

// Makes the application object and runs the private slots as tests. As the class is declared in
// this source file, its meta-object code has to be included at the end; without it the program
// would not link.
QTEST_MAIN(TstMockControls)
#include "tst_mock_controls.moc"
