/*
 * Opens sample papers in the app's real window and checks that keys, clicks and a blocked store
 * lead to the expected exam state. init() starts an environment and a scripted server for each
 * test, open() loads a paper, brings up the exam screen and gives it focus, and cleanup() takes it
 * all down again. In between, the tests send input to the window and read the outcome from the
 * ExamScreenState that the screen exposes, polling where a change may come late. open() must
 * succeed first, since the lookups search inside the window it returns.
 */
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/theme/theme_controller.h"
#include "features/exam/session/exam_screen_state.h"
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/scripted_server.h"
#include "support/qml_find.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;

// The exam screen in the real interface, offscreen, driven by the keys a
// student uses at a CBT centre. With ZORVANE_SHOT_DIR set it also saves
// pictures of each state in light and dark.
class TstExamUi : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The style has to be chosen before any Qt Quick Controls
    // QML is loaded, since a later setStyle() has no effect.
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    void init()
    {
        test::failOnQmlWarnings();
        QVERIFY(test::startScriptedService(m_env, m_server));
    }
    // Runs even when a check failed halfway. The window goes first, so no QML is left running
    // against a server or environment that is gone.
    void cleanup()
    {
        test::closeAppWindow(m_engine);
        m_server.reset();
        m_env.reset();
    }

    void sitsAPaperByKeyboard_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("english with a passage") << "utme-english-2019.json";
        QTest::newRow("mathematics with formulas") << "utme-mathematics-2019.json";
    }
    void sitsAPaperByKeyboard()
    {
        QFETCH(QString, file);
        QQuickWindow *w = open(file);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QVERIFY(state);
        // The scripted service starts no attempt; the countdown runs all the same.
        QTRY_VERIFY(state->running());
        QCOMPARE(state->currentIndex(), 0);
        // B answers the question at index 0, Right moves to index 1, D answers that one and P goes
        // back to index 0, which leaves two answers in all.
        QTest::keyClick(w, Qt::Key_B);
        QCOMPARE(state->selectedLetter(), QString("B"));
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(state->currentIndex(), 1);
        QTest::keyClick(w, Qt::Key_D);
        QTest::keyClick(w, Qt::Key_P);
        QCOMPARE(state->currentIndex(), 0);
        QCOMPARE(state->answeredCount(), 2);
        shoot(w, QFileInfo(file).baseName() + "-question");

        QTest::keyClick(w, Qt::Key_S);
        QCOMPARE(state->dialog(), ExamScreenState::ReviewSummary);
        shoot(w, QFileInfo(file).baseName() + "-summary", false);
        state->closeDialog();
        state->requestExit();
        QTRY_COMPARE(state->dialog(), ExamScreenState::ExitWarning);
        shoot(w, QFileInfo(file).baseName() + "-exit", false);
        state->closeDialog();
    }

    void warningBadgeAndSummary()
    {
        QQuickWindow *w = open("utme-physics-2021.json");
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->setTimerEnabled(false);
        // The countdown is driven by hand: 30 * 60 - 200 = 1800 - 200 = 1600 calls of tick() bring
        // the warning up without a long wait.
        for (int i = 0; i < 30 * 60 - 200; ++i)
            state->tick();
        QVERIFY(state->timerWarning());
        shoot(w, "exam-warning");
        // Indexes start at 0, so the last question is questionCount() - 1; there the next button
        // reads FINISH and opens the summary instead of moving on.
        state->jumpTo(state->questionCount() - 1);
        QTRY_COMPARE(findItem(w->contentItem(), "nextButton")->property("text").toString(), QString("FINISH"));
        QMetaObject::invokeMethod(findItem(w->contentItem(), "nextButton"), "clicked");
        QTRY_COMPARE(state->dialog(), ExamScreenState::ReviewSummary);
        shoot(w, "exam-summary", false);
    }

    void theoryPaperTakesTypedAnswers()
    {
        QQuickWindow *w = open("waec-mathematics-2019-theory.json");
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QVERIFY(state->isTheoryPaper());
        const QStringList keys = state->currentTheoryKeys();
        QVERIFY(!keys.isEmpty());
        QTRY_VERIFY(state->running());
        QQuickItem *field = findItem(w->contentItem(), "theoryAnswer_" + keys.first());
        QVERIFY(field);
        // open() left the focus on the screen; without this the typed letters would go there and
        // act as shortcuts.
        field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());
        // The text holds p and s, which are shortcuts outside a field. Looping over a QByteArray
        // leaves out the closing null that a plain string literal would add as one more key.
        for (const char c : QByteArray("pythagoras gives 5"))
            QTest::keyClick(w, c);
        QCOMPARE(state->theoryAnswer(keys.first()), QString("pythagoras gives 5"));
        // Letters typed in a field are text, not CBT keys: nothing moved.
        QCOMPARE(state->currentIndex(), 0);
        shoot(w, "exam-theory");
    }

    void paletteCellJumpsToItsQuestion()
    {
        QQuickWindow *w = open("utme-physics-2021.json");
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QTRY_VERIFY(state->running());
        QTest::keyClick(w, Qt::Key_C); // question 1 answered
        clickOn(w, findItem(w->contentItem(), "paletteButton"));
        QObject *sheet = findObject(w, "paletteSheet");
        QVERIFY(sheet);
        // A cell clicked while the sheet is still moving could be missed, so the test waits until
        // it is fully open.
        QTRY_VERIFY(sheet->property("opened").toBool());
        shoot(w, "exam-palette", false);
        QQuickItem *cell = findItem(w->contentItem(), "paletteCell4");
        QVERIFY(cell);
        clickOn(w, cell);
        QTRY_COMPARE(state->currentIndex(), 4);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // The grid rings the question on screen.
        QVERIFY(state->palette().at(4).toMap().value("current").toBool());
        QVERIFY(!state->palette().at(0).toMap().value("current").toBool());
    }

    void storeThatFailsShowsTheBanner()
    {
        QQuickWindow *w = open("utme-physics-2021.json");
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QTRY_VERIFY(state->running());
        QQuickItem *banner = findItem(w->contentItem(), "saveErrorBanner");
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        // Another writer holds the store, as a second copy of the app mid-write would.
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(Preferences::path()).constData(), &other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, and the transaction is left open, so
        // the app's own write cannot go through until the ROLLBACK, which also drops the 'held'
        // row.
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs(key, kind, value) VALUES('held', 0, '1');", nullptr, nullptr, nullptr);
        QTest::keyClick(w, Qt::Key_B);
        QCOMPARE(state->selectedLetter(), QString("B"));
        QTRY_VERIFY(banner->isVisible());
        shoot(w, "exam-not-saved");
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // With the lock gone, the next key the screen handles is enough to make the banner go;
        // nothing has to dismiss it.
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_VERIFY(!banner->isVisible());
    }

private:
    // Returns the window once the exam screen is ready for input, or null when the file cannot be
    // opened, the window does not come up or a wait runs out (10 s for the screen, 5 s for the
    // transition).
    QQuickWindow *open(const QString &file)
    {
        QFile f(QStringLiteral(ZORVANE_CONTENT_DIR) + "/papers/" + file);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        const Json doc = Json::parse(f.readAll().toStdString());
        m_paper = PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc["document"])));
        auto *w = test::openAppWindow(m_engine);
        if (!w)
            return nullptr;
        Navigator::instance()->pushAndRemoveAll("exam", {{"paper", QVariant::fromValue(m_paper)}});
        if (!QTest::qWaitFor([&] { return findItem(w->contentItem(), "examScreen") != nullptr; }, 10000))
            return nullptr;
        QQuickItem *screen = findItem(w->contentItem(), "examScreen");
        // Clicks land where the screen is once the stack's transition is over.
        if (!QTest::qWaitFor([&] { return qFuzzyIsNull(screen->mapToScene(QPointF(0, 0)).x()); }, 5000))
            return nullptr;
        screen->forceActiveFocus();
        return w;
    }
    // Clicks the middle of the item in window coordinates: an 80 by 40 item with its corner at
    // (100, 200) is clicked at (140, 220). QVERIFY returns from this helper only, so after a null
    // item the calling test still goes on.
    static void clickOn(QQuickWindow *w, QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    static QObject *findObject(QQuickWindow *w, const char *name)
    {
        // A sheet is a child of its screen, not of the window.
        QQuickItem *screen = findItem(w->contentItem(), "examScreen");
        return screen ? screen->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    }
    static ExamScreenState *examState(QQuickWindow *w)
    {
        QQuickItem *screen = findItem(w->contentItem(), "examScreen");
        return screen ? screen->property("examState").value<ExamScreenState *>() : nullptr;
    }
    void shoot(QQuickWindow *w, const QString &name, bool bothThemes = true) { test::shoot(w, name, bothThemes, 600); }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    PaperRef m_paper;
};

QTEST_MAIN(TstExamUi)
#include "tst_exam_ui.moc"
