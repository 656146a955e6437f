/*
 * Presses the controls of the Practice tab on a real application window and compares what appears
 * with the hub's state object, the service's own answers and the navigator's routes. The
 * environment, the service and the signed-in account are set up once, while init() opens a window
 * for every data row, walks to the tab and stores the page and its state. The tests then look up
 * items inside that page through find(), or across the whole window through shown(). They rely on
 * init() having waited for the subjects and universities to load, since several of them read those
 * lists straight away.
 */
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/practice/practice_hub_screen_state.h"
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
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A statically linked QML plugin is registered only if something refers to it. Without this line
// the engine could fail to find the module when the window is opened.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findVisible;

// Every control of the Practice tab pressed by the mouse or the keyboard on
// the shown window, against the stand-in service.
class TstPracticeHubControls : public QObject
{
    Q_OBJECT

private slots:
    // Both helpers return a failure text, and an empty string means success, so the text doubles
    // as the message of the failed check.
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnv>();
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    // Qt Test calls this before each data row, not once per test function, so a row never inherits
    // the exam, search text or sheet that another row left behind.
    void init()
    {
        test::failOnQmlWarnings();
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The navigator is one instance for the whole process and the tests compare its complete
        // route list, so each row has to start from "shell" alone.
        Navigator::instance()->pushAndRemoveAll("shell");
        QTRY_VERIFY_WITH_TIMEOUT(test::settled(shown("appShell")), 10000);
        ZORVANE_CLICK(m_window, shown("practiceTabButton"));
        // The assignment sits inside the retried expression: the lookup is repeated until it
        // returns an item, and the pointer that ended the wait is the one kept.
        QTRY_VERIFY(m_hubPage = shown("practiceTab"));
        m_hub = stateOf(m_hubPage);
        // The tab is laid out to the window once it is shown, its exam tiles
        // side by side rather than stacked at the row's start.
        QTRY_COMPARE(find("examChoices")->width(), std::min(m_window->width() - 32.0, 880.0));
        QTRY_VERIFY(find("examChoice_NECO")->x() > find("examChoice_WAEC")->x());
        // stateOf() gives null when the page has no state of the expected type, so this has to
        // come before the first use of m_hub.
        QVERIFY(m_hub);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->subjectsStatus(), LoadStatus::Ready, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_hub->universitiesPending(), 10000);
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine, true);
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    void examTile_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("universitySelector");
        QTest::addColumn<bool>("mockCard");
        QTest::newRow("UTME") << "UTME" << false << true;
        QTest::newRow("POST-UTME") << "POST-UTME" << true << true;
        QTest::newRow("WAEC") << "WAEC" << false << false;
        QTest::newRow("NECO") << "NECO" << false << false;
    }
    // A tile makes its exam the selected one: heading, selector and mock card
    // follow, and the grid holds the subjects the service lists for it.
    void examTile()
    {
        QFETCH(QString, exam);
        QFETCH(bool, universitySelector);
        QFETCH(bool, mockCard);
        if (exam == QLatin1String("UTME")) {
            // UTME is where the hub opens: leave it first so the tap has something to change.
            m_hub->switchExam(QStringLiteral("WAEC"));
            QTRY_COMPARE_WITH_TIMEOUT(m_hub->subjectsStatus(), LoadStatus::Ready, 10000);
        }
        // Asked of the service directly rather than read from the hub, so the later comparison
        // does not measure the hub against itself. An empty list is refused because the tile loop
        // would then check nothing.
        const QStringList expected = await(ApiService::fetchSubjects(exam));
        QVERIFY2(!expected.isEmpty(), qPrintable(exam));

        ZORVANE_CLICK(m_window, find("examChoice_" + exam));
        // Compared without a retry: the selection must change within the click itself. Only the
        // subject list further down is given time, as it comes from the service.
        QCOMPARE(m_hub->selectedExam(), exam);
        QCOMPARE(find("subjectHeading")->property("text").toString(), QStringLiteral("Subjects • ") + exam);
        QCOMPARE(find("universitySelector")->isVisible(), universitySelector);
        QCOMPARE(find("mockCard")->isVisible(), mockCard);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->visibleSubjects(), expected, 10000);
        for (const QString &subject : expected)
            QTRY_VERIFY2(findVisible(find("subjectGrid"), "subjectTile_" + subject), qPrintable(subject));
        QVERIFY(!find("subjectsMessage")->isVisible());
    }

    void subjectSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("part of a name, lower case") << "math" << "";
        QTest::newRow("a whole name, upper case") << "PHYSICS" << "";
        QTest::newRow("nothing by that name") << "qqzz" << "Search returned no results.";
    }
    // Typed into the field by keys, the search leaves the tiles whose names hold it.
    void subjectSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Worked out from the list before typing, independently of the hub's own filter. The match
        // ignores case and may fall anywhere in the name, so "math" would keep "Mathematics".
        QStringList expected;
        for (const QString &s : m_hub->visibleSubjects())
            if (s.contains(typed, Qt::CaseInsensitive))
                expected << s;
        // Ties the row to the service's data: a row expecting a message must match no subject, and
        // a row without one must match at least one.
        QCOMPARE(expected.isEmpty(), !message.isEmpty());

        QQuickItem *field = find("subjectSearch");
        ZORVANE_CLICK(m_window, field);
        // Typed keys go to the item with active focus, so typing before the field has it would
        // lose the first letters.
        QTRY_VERIFY(field->hasActiveFocus());
        test::typeText(m_window, typed);
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(m_hub->visibleSubjects(), expected);
        QQuickItem *grid = find("subjectGrid");
        // Runs over subjects(), the unfiltered list, so that tiles which should have disappeared
        // are checked as well as those that stay.
        for (const QString &s : m_hub->subjects())
            QTRY_COMPARE(findVisible(grid, "subjectTile_" + s) != nullptr, expected.contains(s));
        QCOMPARE(find("subjectsMessage")->isVisible(), !message.isEmpty());
        QCOMPARE(find("subjectsMessage")->property("text").toString(), message);
    }

    void subjectTile_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::newRow("UTME") << "UTME";
        QTest::newRow("POST-UTME") << "POST-UTME";
        QTest::newRow("WAEC") << "WAEC";
        QTest::newRow("NECO") << "NECO";
    }
    // The last tile of the grid, scrolled to, opens that subject's papers of the selected exam.
    void subjectTile()
    {
        QFETCH(QString, exam);
        ZORVANE_CLICK(m_window, find("examChoice_" + exam));
        QCOMPARE(m_hub->selectedExam(), exam);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->subjectsStatus(), LoadStatus::Ready, 10000);
        QVERIFY(!m_hub->visibleSubjects().isEmpty());
        const QString subject = m_hub->visibleSubjects().constLast();
        QQuickItem *tile = nullptr;
        QTRY_VERIFY(tile = findVisible(find("subjectGrid"), "subjectTile_" + subject));
        QCOMPARE(m_hub->selectedExam(), exam);
        ZORVANE_CLICK(m_window, tile);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments. The route changes before the screen is necessarily visible, which is why the
        // screen gets its own wait below.
        QTRY_COMPARE(Navigator::instance()->routes(), (QStringList{"shell", "paperList"}));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        QCOMPARE(args.value("examBody").toString(), exam);
        QCOMPARE(args.value("subject").toString(), subject);
        QTRY_VERIFY(findVisible(m_window->contentItem(), "paperListScreen"));
    }

    void mockCard_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("UTME opens its setup") << "UTME" << QStringList{"shell", "utmeMockSetup"} << "";
        QTest::newRow("POST-UTME asks for a university first")
            << "POST-UTME" << QStringList{"shell"} << "Please select a university first";
    }
    void mockCard()
    {
        QFETCH(QString, exam);
        QFETCH(QStringList, routes);
        QFETCH(QString, notice);
        // UTME is already selected after init(), so only the other exam needs its tile pressed.
        if (exam != m_hub->selectedExam())
            ZORVANE_CLICK(m_window, find("examChoice_" + exam));
        QTRY_VERIFY(find("mockCard")->isVisible());
        ZORVANE_CLICK(m_window, find("mockCard"));
        // For POST-UTME the routes are the same before and after the press, so this passes at
        // once. The notice checked below is what proves that the press was handled.
        QTRY_COMPARE(Navigator::instance()->routes(), routes);
        if (notice.isEmpty()) {
            QTRY_VERIFY(findVisible(m_window->contentItem(), "utmeMockSetupScreen"));
        } else {
            // This local hides the member function shown() for the rest of the block, hence the
            // direct call to findVisible().
            QQuickItem *shown = nullptr;
            QTRY_VERIFY(shown = findVisible(m_window->contentItem(), "noticeText"));
            QCOMPARE(shown->property("text").toString(), notice);
        }
    }

    void universitySheet_data()
    {
        QTest::addColumn<bool>("last");
        QTest::newRow("first university") << false;
        QTest::newRow("last university") << true;
    }
    // The sheet opens from its own button only. Pressing outside closes it with
    // nothing chosen; a university closes it and opens that university's setup.
    // A drag up from the bottom edge opens it neither on the hub, nor on the
    // screen it led to, nor on another tab.
    void universitySheet()
    {
        QFETCH(bool, last);
        QStringList keys;
        const Json patterns = await(ApiService::fetchPostUtmePatterns());
        for (auto it = patterns.begin(); it != patterns.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The position in this order is also the number in the item names: with five keys the last
        // row looks for "university_4" and expects keys[4].
        std::sort(keys.begin(), keys.end());
        // With a single university the first and last rows would test the same item.
        QVERIFY(keys.size() >= 2);

        ZORVANE_CLICK(m_window, find("examChoice_POST-UTME"));
        QTRY_VERIFY(find("universitySelector")->isVisible());
        // Not built until it is asked for, so nothing can pull it up before.
        QVERIFY(!m_hubPage->findChild<QObject *>(QStringLiteral("universitySheet")));
        dragUpFromBottom();
        QVERIFY(!m_hubPage->findChild<QObject *>(QStringLiteral("universitySheet")));

        ZORVANE_CLICK(m_window, find("universityPicker"));
        QObject *sheet = nullptr;
        // The sheet is created by the press, so the lookup is retried too. Waiting for "opened" as
        // well keeps the next press from landing while the sheet is still on its way up.
        QTRY_VERIFY((sheet = m_hubPage->findChild<QObject *>(QStringLiteral("universitySheet")))
                    && sheet->property("opened").toBool());
        QCOMPARE(m_hub->universities(), keys);
        // Above the sheet, on the dimmed hub.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(m_window->width() / 2, 40));
        QTRY_VERIFY(!sheetShown(sheet));
        QCOMPARE(Navigator::instance()->routes(), QStringList{"shell"});

        ZORVANE_CLICK(m_window, find("universityPicker"));
        // The pointer from the first opening is used again: closing the sheet hides it but does
        // not destroy it.
        QTRY_VERIFY(sheet->property("opened").toBool());
        const int index = last ? int(keys.size()) - 1 : 0;
        QQuickItem *choice = nullptr;
        QTRY_VERIFY(choice = findVisible(m_window->contentItem(), "university_" + QString::number(index)));
        QCOMPARE(findVisible(choice, "universityName")->property("text").toString(), keys[index]);
        ZORVANE_CLICK(m_window, choice);
        QTRY_COMPARE(Navigator::instance()->routes(), (QStringList{"shell", "postUtmeMockSetup"}));
        QCOMPARE(Navigator::instance()->entries().back().args.value("university").toString(), keys[index]);
        QTRY_VERIFY(!sheetShown(sheet));
        QQuickItem *setup = nullptr;
        QTRY_VERIFY(test::settled(setup = findVisible(m_window->contentItem(), "postUtmeMockSetupScreen")));
        QCOMPARE(setup->property("university").toString(), keys[index]);

        dragUpFromBottom();
        QVERIFY(!sheetShown(sheet));
        Navigator::instance()->pop();
        QTRY_VERIFY(test::settled(shown("appShell")));
        ZORVANE_CLICK(m_window, shown("homeTabButton"));
        QTRY_VERIFY(shown("homeTab"));
        // The page still exists while hidden, and so does its sheet, which is why a drag on
        // another tab is worth trying.
        QVERIFY(!m_hubPage->isVisible());
        dragUpFromBottom();
        QVERIFY(!sheetShown(sheet));
    }

private:
    static PracticeHubScreenState *stateOf(QQuickItem *hub)
    {
        return hub ? qobject_cast<PracticeHubScreenState *>(hub->property("hubState").value<QObject *>()) : nullptr;
    }
    // Within the hub shown on the Practice tab.
    QQuickItem *find(const QString &name) const { return test::findItem(m_hubPage, name); }
    // Gives null until the item is visible, which suits the retrying macros. find() must return
    // hidden items too, because tests ask its results for isVisible() and expect false.
    QQuickItem *shown(const QString &name) const { return findVisible(m_window->contentItem(), name); }
    // A sheet partly pulled out counts as shown, so waiting for the opposite lasts until it is
    // both invisible and back at position zero.
    static bool sheetShown(QObject *sheet)
    {
        return sheet->property("visible").toBool() || sheet->property("position").toReal() > 0;
    }
    // In a window 800 high this presses at 798, moves from 790 to 270 in steps of 20 and releases
    // at 266. The small steps make it a drag rather than a jump.
    void dragUpFromBottom()
    {
        const int x = m_window->width() / 2;
        QTest::mousePress(m_window, Qt::LeftButton, {}, QPoint(x, m_window->height() - 2));
        for (int y = m_window->height() - 10; y > m_window->height() / 3; y -= 20)
            QTest::mouseMove(m_window, QPoint(x, y), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(x, m_window->height() / 3));
        // The callers check that nothing opened, which would hold trivially straight after the
        // release. The pause gives a sheet time to appear.
        QTest::qWait(400);
    }

    // Declared first and therefore destroyed last, after the engine and the service.
    std::unique_ptr<test::TestEnv> m_env;
    test::DemoService m_service;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // This and the two pointers below are not owned. They are set by init() and not reset by
    // cleanup(), so they must not be used between rows.
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_hubPage = nullptr;
    PracticeHubScreenState *m_hub = nullptr;
};

QTEST_MAIN(TstPracticeHubControls)
#include "tst_practice_hub_controls.moc"
