// Every control a student presses on the exam screen, pressed by mouse or key
// on the shown window against the stand-in service, and what it visibly does:
// the palette, the step buttons, the options, every dialog button, the typed
// theory answers and the question card's own actions.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/exam_state_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "core/theme/zorvane_theme.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/results/exam_result_screen_state.h"
#include "core/services/url_opener.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/card_actions.h"
#include "support/qml_press.h"
#include "support/qml_find.h"
#include "support/qml_warnings.h"
#include "support/test_env.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;

namespace {

// Fifteen plain-text questions, fifteen minutes.
constexpr qint64 kObjectivePaper = 1104;
// Three questions, the first in parts a and b.
constexpr qint64 kTheoryPaper = 201;
// Four chemistry questions, the first in parts a, b.i and b.ii; nobody has marked it yet.
constexpr qint64 kGradedTheoryPaper = 2213;
const QString kCommunity = QStringLiteral("https://chat.example/invite/zorvane");

} // namespace

class TstExamControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void init()
    {
        test::failOnQmlWarnings();
        // Each case sits its paper afresh: no saved exam of an earlier one resumes.
        m_env.reset();
        m_env = std::make_unique<test::TestEnv>();
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine);
        UrlOpener::setHandler({});
        m_env.reset();
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    void paletteCellTap_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("cell");
        QTest::newRow("a later question") << 0 << 4;
        QTest::newRow("the first question") << 6 << 0;
        QTest::newRow("the last question") << 2 << 14;
        QTest::newRow("the question on screen") << 3 << 3;
    }
    void paletteCellTap()
    {
        QFETCH(int, from);
        QFETCH(int, cell);
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->jumpTo(from);
        QObject *sheet = sheetOf(w);
        QVERIFY(sheet);
        QVERIFY(!sheet->property("visible").toBool());

        ZORVANE_CLICK(w, item(w, "paletteButton"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTRY_COMPARE(ring(w, from), 3);
        QQuickItem *target = item(w, "paletteCell" + QString::number(cell));
        QVERIFY(target);
        const QString label = state->palette().at(cell).toMap().value("label").toString();
        ZORVANE_CLICK(w, target);

        QTRY_COMPARE(state->currentIndex(), cell);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + label);
        QCOMPARE(item(w, "nextButton")->property("text").toString(),
                 QString(cell == state->questionCount() - 1 ? "FINISH" : "NEXT QUESTION"));
        QCOMPARE(item(w, "previousButton") != nullptr, cell > 0);

        // Opened again, the grid rings the question now on screen and no other.
        ZORVANE_CLICK(w, item(w, "paletteButton"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        for (int i = 0; i < state->questionCount(); ++i)
            QCOMPARE(ring(w, i) == 3, i == cell);
        // The position is what a resumed exam comes back to.
        const std::optional<SavedExam> saved = ExamStateStore::restore(state->scope());
        QVERIFY(saved);
        QCOMPARE(saved->currentIndex, cell);
    }

    // The flag by its button and by R: the button and the palette show the
    // mark, the grid's flag sits on the flagged cell only, and the mark is
    // saved with the exam.
    void flagForReview()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->jumpTo(2);
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + numberAt(2));
        QVERIFY(!item(w, "flagButton")->property("flagged").toBool());

        ZORVANE_CLICK(w, item(w, "flagButton"));
        QTRY_VERIFY(state->currentFlagged());
        QTRY_VERIFY(item(w, "flagButton")->property("flagged").toBool());
        QCOMPARE(ExamStateStore::restore(state->scope())->flagged.size(), std::size_t(1));

        // R on the next question, then the palette shows both marks.
        QTest::keyClick(w, Qt::Key_N);
        QTRY_COMPARE(state->currentIndex(), 3);
        QVERIFY(!item(w, "flagButton")->property("flagged").toBool());
        QTest::keyClick(w, Qt::Key_R);
        QTRY_VERIFY(item(w, "flagButton")->property("flagged").toBool());
        ZORVANE_CLICK(w, item(w, "paletteButton"));
        QTRY_VERIFY(sheetOf(w)->property("opened").toBool());
        // The grid builds the cells it shows; every built cell but 3 and 4 is unflagged.
        for (int i = 0; i < state->questionCount(); ++i) {
            QQuickItem *flag = item(w, "paletteFlag" + QString::number(i));
            if (i == 2 || i == 3)
                QVERIFY(flag && flag->isVisible());
            else
                QVERIFY(!flag || !flag->isVisible());
        }

        // Pressed again, the button takes the mark off.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!sheetOf(w)->property("visible").toBool());
        ZORVANE_CLICK(w, item(w, "flagButton"));
        QTRY_VERIFY(!state->currentFlagged());
        QCOMPARE(state->flaggedCount(), 1);
        QCOMPARE(state->answeredCount(), 0);
    }

    void hideAndShowTimer()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QQuickItem *badge = findItem(w->contentItem(), "timerBadge");
        QVERIFY(badge && badge->isVisible());
        ZORVANE_CLICK(w, item(w, "hideTimerButton"));
        QTRY_VERIFY(!badge->isVisible());
        QVERIFY(state->timerHidden());
        ZORVANE_CLICK(w, item(w, "hideTimerButton"));
        QTRY_VERIFY(badge->isVisible());
        QVERIFY(!state->timerHidden());
    }

    // The calculator from the exam bar and by K: keys pressed by the mouse
    // and typed, the exam's own keys still reaching the exam while the panel
    // has focus, a drag by its title bar, and its close button.
    void calculator()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        ZORVANE_CLICK(w, item(w, "calculatorButton"));
        QTRY_VERIFY(state->calculatorOpen());
        QQuickItem *display = nullptr;
        QTRY_VERIFY((display = test::findVisible(w->contentItem(), "calcDisplay")));
        for (const char *key : {"calcKey_7", "calcKey_times", "calcKey_6", "calcKey_equals"})
            ZORVANE_CLICK(w, test::findVisible(w->contentItem(), key));
        QTRY_COMPARE(display->property("text").toString(), QString("42"));

        test::typeText(w, "0.1+0.2=");
        QTRY_COMPARE(display->property("text").toString(), QString("0.3"));
        // Not a calculator key: the exam takes it.
        QTest::keyClick(w, Qt::Key_B);
        QTRY_COMPARE(state->selectedLetter(), QString("B"));

        QQuickItem *title = test::findVisible(w->contentItem(), "calculatorTitleBar");
        QVERIFY(title);
        const QPointF before = title->mapToScene(QPointF(0, 0));
        const QPoint from = test::centreOf(title);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(w, from + QPoint(-20 * step, 15 * step), 10);
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(-200, 150));
        QTRY_VERIFY(title->mapToScene(QPointF(0, 0)).x() < before.x() - 100);

        ZORVANE_CLICK(w, test::findVisible(w->contentItem(), "calculatorClose"));
        QTRY_VERIFY(!state->calculatorOpen());
        QTRY_VERIFY(!test::findVisible(w->contentItem(), "calcDisplay"));
        QTest::keyClick(w, Qt::Key_K);
        QTRY_VERIFY(test::findVisible(w->contentItem(), "calcDisplay"));
        QTest::keyClick(w, Qt::Key_K);
        QTRY_VERIFY(!state->calculatorOpen());
    }

    // Flag a question, open the summary by S, go from its grid to the flagged
    // question, answer it, and submit from the summary opened by FINISH.
    void summaryJumpsAndSubmits()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->choose("A");
        state->jumpTo(1);
        state->choose("B");
        state->jumpTo(4);
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + numberAt(4));
        QTest::keyClick(w, Qt::Key_R);
        QTRY_VERIFY(state->currentFlagged());
        state->jumpTo(0);

        QTest::keyClick(w, Qt::Key_S);
        QObject *summary = popupOf(w, "summaryDialog");
        QVERIFY(summary);
        QTRY_VERIFY(summary->property("opened").toBool());
        QCOMPARE(summary->property("title").toString(), QString("Incomplete Exam"));
        QVERIFY(item(w, "summaryText")->property("text").toString().contains("Unanswered questions will be marked wrong."));
        QCOMPARE(item(w, "summaryAnswered")->property("count").toInt(), 2);
        QCOMPARE(item(w, "summaryUnanswered")->property("count").toInt(), state->questionCount() - 2);
        QCOMPARE(item(w, "summaryFlagged")->property("count").toInt(), 1);

        ZORVANE_CLICK(w, test::findVisible(w->contentItem(), "summaryCell4"));
        QTRY_VERIFY(!summary->property("visible").toBool());
        QTRY_COMPARE(state->currentIndex(), 4);
        QCOMPARE(state->dialog(), ExamScreenState::NoDialog);
        QTest::keyClick(w, Qt::Key_C);
        QTRY_COMPARE(state->selectedLetter(), QString("C"));

        state->jumpTo(state->questionCount() - 1);
        QTRY_COMPARE(item(w, "nextButton")->property("text").toString(), QString("FINISH"));
        ZORVANE_CLICK(w, item(w, "nextButton"));
        QTRY_VERIFY(summary->property("opened").toBool());
        QCOMPARE(item(w, "summaryAnswered")->property("count").toInt(), 3);
        const ExamScope scope = state->scope();
        ZORVANE_CLICK(w, item(w, "summaryDialogAccept"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QString("examResult"), 10000);
        QVERIFY(!ExamStateStore::restore(scope));
    }

    // The sheet opens from its button only, never from a drag up from the
    // bottom edge (where NEXT and PREVIOUS sit).
    void edgeDragOpensNothing()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        QObject *sheet = sheetOf(w);
        QVERIFY(sheet);
        const int x = w->width() / 2;
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(x, w->height() - 2));
        for (int y = w->height() - 10; y > w->height() / 3; y -= 30)
            QTest::mouseMove(w, QPoint(x, y), 10);
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(x, w->height() / 3));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(sheet->property("position").toDouble(), 0.0);
    }

    void stepButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("NEXT QUESTION") << "nextButton" << 0 << 1;
        QTest::newRow("NEXT QUESTION onto the last") << "nextButton" << 13 << 14;
        QTest::newRow("PREVIOUS") << "previousButton" << 5 << 4;
        QTest::newRow("PREVIOUS onto the first") << "previousButton" << 1 << 0;
    }
    void stepButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, from);
        QFETCH(int, to);
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->jumpTo(from);
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + numberAt(from));

        ZORVANE_CLICK(w, item(w, button));
        QTRY_COMPARE(state->currentIndex(), to);
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + numberAt(to));
        QCOMPARE(item(w, "previousButton") != nullptr, to > 0);
        QCOMPARE(item(w, "nextButton")->property("text").toString(),
                 QString(to == state->questionCount() - 1 ? "FINISH" : "NEXT QUESTION"));
        QCOMPARE(state->dialog(), ExamScreenState::NoDialog);
    }

    void optionByMouse_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("before");
        QTest::newRow("A") << "A" << "";
        QTest::newRow("B over A") << "B" << "A";
        QTest::newRow("C") << "C" << "";
        QTest::newRow("D over C") << "D" << "C";
    }
    void optionByMouse()
    {
        QFETCH(QString, letter);
        QFETCH(QString, before);
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->jumpTo(2);
        QTRY_COMPARE(item(w, "questionNumber")->property("text").toString(), "Question " + numberAt(2));
        if (!before.isEmpty())
            ZORVANE_CLICK(w, item(w, "option_" + before));

        ZORVANE_CLICK(w, item(w, "option_" + letter));
        QTRY_COMPARE(state->selectedLetter(), letter);
        for (const QString other : {"A", "B", "C", "D"})
            QCOMPARE(item(w, "option_" + other)->property("chosen").toBool(), other == letter);
        QCOMPARE(state->answeredCount(), 1);
        QCOMPARE(state->currentIndex(), 2);
        // The row pressed keeps the focus; → still moves on, it does not scroll the view.
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_COMPARE(state->currentIndex(), 3);
        // One answer, kept under the question's number in the saved exam.
        const std::optional<SavedExam> saved = ExamStateStore::restore(state->scope());
        QVERIFY(saved);
        QCOMPARE(saved->currentIndex, 3);
        QCOMPARE(saved->answers.size(), size_t(1));
        QCOMPARE(saved->answers.value(numberAt(2).toLongLong()).value_or("none"), letter);
        // The palette shows the question answered.
        ZORVANE_CLICK(w, item(w, "paletteButton"));
        QTRY_VERIFY(sheetOf(w)->property("opened").toBool());
        QCOMPARE(item(w, "paletteCell2")->property("color").value<QColor>(), ZorvaneTheme::instance()->successFill());
        QCOMPARE(item(w, "paletteCell1")->property("color").value<QColor>(), ZorvaneTheme::instance()->neutralSurface());
    }

    // How a sitting ends or goes on: each dialog opened the way a student opens
    // it, then one of its buttons (or Escape, or a press outside it).
    void dialogButtons_data()
    {
        QTest::addColumn<qint64>("paperId");
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("thenDialog");
        const qint64 o = kObjectivePaper;
        QTest::newRow("exit warning: RESUME") << o << 3 << "quit" << "exitDialog" << "Cancel" << "exam" << "";
        QTest::newRow("exit warning: Escape") << o << 3 << "quit" << "exitDialog" << "escape" << "exam" << "";
        QTest::newRow("exit warning: press outside") << o << 3 << "quit" << "exitDialog" << "outside" << "exam" << "";
        QTest::newRow("exit warning: QUIT") << o << 3 << "quit" << "exitDialog" << "Accept" << "examDashboard" << "";
        QTest::newRow("summary by S: Go back") << o << 3 << "key S" << "summaryDialog" << "Cancel" << "exam" << "";
        QTest::newRow("summary by S: Escape") << o << 3 << "key S" << "summaryDialog" << "escape" << "exam" << "";
        QTest::newRow("summary by S: press outside") << o << 3 << "key S" << "summaryDialog" << "outside" << "exam" << "";
        QTest::newRow("summary by S: Submit, all answered") << o << 15 << "key S" << "summaryDialog" << "Accept" << "examResult" << "";
        QTest::newRow("summary by S: Submit, some unanswered") << o << 3 << "key S" << "summaryDialog" << "Accept" << "examResult" << "";
        QTest::newRow("summary by FINISH: Submit, all answered") << o << 15 << "FINISH" << "summaryDialog" << "Accept" << "examResult" << "";
        QTest::newRow("summary by FINISH: Go back") << o << 3 << "FINISH" << "summaryDialog" << "Cancel" << "exam" << "";
        QTest::newRow("summary by FINISH: Submit, some unanswered") << o << 3 << "FINISH" << "summaryDialog" << "Accept" << "examResult" << "";
        QTest::newRow("time up: SUBMIT ANYWAY") << o << 3 << "time up" << "incompleteDialog" << "Accept" << "examResult" << "";
        QTest::newRow("theory: GO BACK") << qint64(kTheoryPaper) << 0 << "FINISH" << "theoryDialog" << "Cancel" << "exam" << "";
        QTest::newRow("theory: FINISH") << qint64(kTheoryPaper) << 0 << "FINISH" << "theoryDialog" << "Accept" << "theoryResult" << "";
    }
    void dialogButtons()
    {
        QFETCH(qint64, paperId);
        QFETCH(int, answered);
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, press);
        QFETCH(QString, route);
        QFETCH(QString, thenDialog);
        // One minute, so that running out of time takes sixty ticks.
        QQuickWindow *w = openExam(paperId, opener == "time up" ? QVariantMap{{"minutes", 1}} : QVariantMap{});
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        const ExamScope scope = state->scope();
        // The first question answered wrongly, the next ones rightly.
        for (int i = 0; i < answered; ++i) {
            const QString right = QString::fromStdString(m_paper->questions[size_t(i)]["answer"].get<std::string>());
            state->jumpTo(i);
            state->choose(i == 0 ? (right == "A" ? "B" : "A") : right);
        }
        state->jumpTo(answered > 0 ? answered - 1 : 0);
        const std::optional<qint64> attemptId = state->attemptId();

        if (opener == "quit") {
            ZORVANE_CLICK(w, item(w, "quitButton"));
        } else if (opener == "key S") {
            QTest::keyClick(w, Qt::Key_S);
        } else if (opener == "FINISH") {
            state->jumpTo(state->questionCount() - 1);
            QTRY_COMPARE(item(w, "nextButton")->property("text").toString(), QString("FINISH"));
            ZORVANE_CLICK(w, item(w, "nextButton"));
        } else {
            state->setTimerEnabled(false);
            while (state->running())
                state->tick();
            QCOMPARE(state->timerText(), QString("0:00"));
        }

        if (!dialog.isEmpty()) {
            QObject *shown = popupOf(w, dialog);
            QVERIFY(shown);
            QTRY_VERIFY(shown->property("opened").toBool());
            for (const char *other : {"exitDialog", "incompleteDialog", "theoryDialog", "summaryDialog"})
                if (dialog != other)
                    QVERIFY2(!popupOf(w, other)->property("visible").toBool(), other);
            if (press == "escape") {
                QTest::keyClick(w, Qt::Key_Escape);
            } else if (press == "outside") {
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, w->height() - 10));
            } else {
                ZORVANE_CLICK(w, item(w, dialog + press));
            }
            if (route == "exam")
                QTRY_VERIFY(!shown->property("visible").toBool());
        }

        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), route, 10000);
        if (route == "exam") {
            if (thenDialog.isEmpty()) {
                QCOMPARE(state->dialog(), ExamScreenState::NoDialog);
                // Back in the exam: the clock runs and the keys work again.
                QVERIFY(state->running());
                const int at = state->currentIndex();
                QTest::keyClick(w, at > 0 ? Qt::Key_Left : Qt::Key_Right);
                QTRY_COMPARE(state->currentIndex(), at > 0 ? at - 1 : at + 1);
            } else {
                QTRY_VERIFY(popupOf(w, thenDialog)->property("opened").toBool());
                QVERIFY(!popupOf(w, dialog)->property("visible").toBool());
            }
            QVERIFY(ExamStateStore::restore(scope).has_value());
        } else if (route == "examDashboard") {
            // Quitting keeps the sitting to resume later.
            QVERIFY(screen(w, "examDashboardScreen"));
            const std::optional<SavedExam> saved = ExamStateStore::restore(scope);
            QVERIFY(saved);
            QCOMPARE(int(saved->answers.size()), answered);
        } else if (route == "examResult") {
            QQuickItem *result = screen(w, "examResultScreen");
            QVERIFY(result);
            const int correct = qMax(0, answered - 1);
            QCOMPARE(findItem(result, "correctLine")->property("text").toString(),
                     QString("%1 / %2 correct").arg(correct).arg(m_paper->questions.size()));
            QVERIFY(!ExamStateStore::restore(scope).has_value());
            // The service holds the attempt as answered.
            QVERIFY(attemptId);
            const Json recorded = await(ApiService::reviewAttempt(*attemptId));
            QCOMPARE(recorded["correct"].get<int>(), correct);
            int chosen = 0;
            for (const Json &q : recorded["questions"])
                chosen += q["chosen"].is_string() ? 1 : 0;
            QCOMPARE(chosen, answered);
        } else {
            QVERIFY(screen(w, "theoryResultScreen"));
            QVERIFY(!ExamStateStore::restore(scope).has_value());
        }
    }

    void theoryAnswerFields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        // The letters of the CBT keys are text here: nothing moves or opens.
        QTest::newRow("part a") << "1.a" << "x = 3 or x = -1 since (x-3)(x+1) = 0";
        QTest::newRow("part b, with n, p and s") << "1.b" << "sum of roots is 2, press next";
    }
    void theoryAnswerFields()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QQuickWindow *w = openExam(kTheoryPaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QCOMPARE(state->currentTheoryKeys(), (QStringList{"1.a", "1.b"}));
        QQuickItem *field = item(w, "theoryAnswer_" + key);
        ZORVANE_CLICK(w, field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char c : typed.toLatin1())
            QTest::keyClick(w, c);

        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(state->theoryAnswer(key), typed);
        QCOMPARE(state->currentIndex(), 0);
        QCOMPARE(state->dialog(), ExamScreenState::NoDialog);
        for (const QString &other : state->currentTheoryKeys())
            if (other != key)
                QCOMPARE(item(w, "theoryAnswer_" + other)->property("text").toString(), QString());
        const std::optional<SavedExam> saved = ExamStateStore::restore(state->scope());
        QVERIFY(saved);
        QCOMPARE(saved->theoryAnswers.value(key).value_or("none"), typed);

        // Away and back by the buttons: the field shows the answer again.
        ZORVANE_CLICK(w, item(w, "nextButton"));
        QTRY_COMPARE(state->currentIndex(), 1);
        QTRY_VERIFY(!item(w, "theoryAnswer_" + key));
        ZORVANE_CLICK(w, item(w, "previousButton"));
        QTRY_COMPARE(state->currentIndex(), 0);
        QTRY_VERIFY(item(w, "theoryAnswer_" + key));
        QCOMPARE(item(w, "theoryAnswer_" + key)->property("text").toString(), typed);

        // Closed and opened again, as after a restart: resumed on this question,
        // the field shows the saved answer before anything is typed, and typing
        // adds to it rather than replacing it.
        test::closeAppWindow(m_engine);
        w = openExam(kTheoryPaper);
        QVERIFY(w);
        state = examState(w);
        QCOMPARE(state->currentIndex(), 0);
        field = item(w, "theoryAnswer_" + key);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), typed);
        ZORVANE_CLICK(w, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w, '!');
        QCOMPARE(state->theoryAnswer(key), typed + "!");
        QCOMPARE(field->property("text").toString(), typed + "!");
    }

    // "Grade with AI" under theory answers, pressed on the window against the
    // stand-in's marker: each shows its marks, a rewritten answer can be marked
    // again, a request that cannot be sent says so and is retried, and the
    // theory result adds up the parts that were marked.
    void theoryGradeWithAiToResult()
    {
        QQuickWindow *w = openExam(kGradedTheoryPaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QCOMPARE(state->currentTheoryKeys(), (QStringList{"1.a", "1.b.i", "1.b.ii"}));
        QQuickItem *gradeA = item(w, "gradeButton_1.a");
        QVERIFY(gradeA);
        QCOMPARE(gradeA->property("text").toString(), QString("Grade with AI"));
        QVERIFY2(!gradeA->isEnabled(), "nothing to mark yet");
        QVERIFY2(!item(w, "option_A"), "a theory question shows no option rows to choose from");
        QQuickItem *card = item(w, "questionCard");
        QVERIFY(card);
        QTRY_COMPARE(card->height(), card->property("wholeHeight").toReal());

        const auto type = [&](const QString &key, const QString &text) {
            QQuickItem *field = item(w, "theoryAnswer_" + key);
            ZORVANE_CLICK(w, field);
            QVERIFY(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
            QTest::keySequence(w, QKeySequence::MoveToEndOfDocument);
            test::typeText(w, text);
        };
        const auto marked = [&](const QString &key) -> double {
            const std::vector<Json> rows = await(ApiService::getTheoryAttempts(kGradedTheoryPaper));
            for (const Json &row : rows)
                if (row["question_key"] == key.toStdString())
                    return row["score"].get<double>();
            return -1;
        };

        type("1.a", "n = 6.5/65 = 0.1 mol");
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(gradeA->isEnabled());
        ZORVANE_CLICK(w, gradeA);
        QTRY_VERIFY_WITH_TIMEOUT(item(w, "gradeScore_1.a"), 10000);
        const double scoreA = marked("1.a");
        QVERIFY2(scoreA > 0, "a right answer earns marks");
        QVERIFY(item(w, "gradeScore_1.a")->property("text").toString().startsWith(
            "Marks: " + QLocale::c().toString(scoreA, 'g', 4) + " / "));
        QVERIFY(item(w, "gradeFeedback_1.a")->property("text").toString().startsWith("Found: "));
        QVERIFY2(!gradeA->isEnabled(), "the same answer is not sent twice");
        // Marking ran beside the exam: the clock kept going and the answer stayed.
        QVERIFY(state->running());
        QCOMPARE(state->theoryAnswer("1.a"), QString("n = 6.5/65 = 0.1 mol"));

        // Rewritten, the grade says it is out of date and offers to mark again.
        type("1.a", " of zinc");
        QTRY_VERIFY(item(w, "gradeStale_1.a"));
        QCOMPARE(gradeA->property("text").toString(), QString("Grade again"));
        QVERIFY(gradeA->isEnabled());

        // Without the sign-in token nothing can be sent: the row says so, and
        // "Try again" sends it once the token is back.
        const std::optional<QString> token = await(TokenStore::read());
        QVERIFY(token);
        await(TokenStore::clear());
        ZORVANE_CLICK(w, gradeA);
        QTRY_VERIFY(item(w, "gradeError_1.a"));
        QCOMPARE(item(w, "gradeError_1.a")->property("text").toString(),
                 QString("Not marked: No auth token found. Please login."));
        QCOMPARE(gradeA->property("text").toString(), QString("Try again"));
        await(TokenStore::save(*token));
        ZORVANE_CLICK(w, gradeA);
        QTRY_VERIFY_WITH_TIMEOUT(item(w, "gradeScore_1.a"), 10000);
        QVERIFY(!item(w, "gradeError_1.a"));
        QCOMPARE(marked("1.a"), scoreA);

        type("1.b.i", "V = 0.1 x 22.4 = 2.24 dm3");
        QVERIFY(!QTest::currentTestFailed());
        ZORVANE_CLICK(w, item(w, "gradeButton_1.b.i"));
        QTRY_VERIFY_WITH_TIMEOUT(item(w, "gradeScore_1.b.i"), 10000);
        const double scoreB = marked("1.b.i");
        QVERIFY(scoreB > 0);

        state->jumpTo(state->questionCount() - 1);
        QTRY_COMPARE(item(w, "nextButton")->property("text").toString(), QString("FINISH"));
        ZORVANE_CLICK(w, item(w, "nextButton"));
        QTRY_VERIFY(popupOf(w, "theoryDialog")->property("opened").toBool());
        ZORVANE_CLICK(w, item(w, "theoryDialogAccept"));
        QQuickItem *result = screen(w, "theoryResultScreen");
        QVERIFY(result);
        QTRY_VERIFY_WITH_TIMEOUT(test::findVisible(result, "gradedCard"), 10000);
        const QString line = findItem(result, "scoreLine")->property("text").toString();
        QVERIFY2(line.startsWith(QString::number(scoreA + scoreB, 'f', 1) + " / "), qPrintable(line));
        QCOMPARE(findItem(result, "partsLine")->property("text").toString(), QString("Checked parts: 2"));
    }

    // What a screen reader reads: Qt's accessibility tree is what the AT-SPI
    // bridge serves, so roles, names and states are checked in it as the
    // student acts. (The bridge's change events need a platform with an
    // accessibility bridge; the offscreen one has none, so the states that
    // those events carry are read back instead.)
    void screenReaderReadsTheExam()
    {
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(w);
        QVERIFY(root);
        struct Node
        {
            QAccessible::Role role;
            QString name;
            bool checked;
        };
        const auto tree = [&] {
            QList<Node> nodes;
            std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *i, int depth) {
                if (!i || depth > 40)
                    return;
                if (!i->state().invisible)
                    nodes.append({i->role(), i->text(QAccessible::Name), bool(i->state().checked)});
                for (int c = 0; c < i->childCount(); ++c)
                    walk(i->child(c), depth + 1);
            };
            walk(root, 0);
            return nodes;
        };
        const auto has = [](const QList<Node> &nodes, QAccessible::Role role, const QString &start, int checked = -1) {
            return std::any_of(nodes.cbegin(), nodes.cend(), [&](const Node &n) {
                return n.role == role && n.name.startsWith(start) && (checked < 0 || n.checked == bool(checked));
            });
        };
        const auto questionText = [&](int i) {
            return QString::fromStdString(m_paper->questions.at(size_t(i))["question"].get<std::string>()).left(20);
        };

        QList<Node> nodes = tree();
        QVERIFY(has(nodes, QAccessible::Heading, "Question " + numberAt(0)));
        QVERIFY2(has(nodes, QAccessible::StaticText, questionText(0)), "the question's text");
        for (const QString &letter : {"A", "B", "C", "D"})
            QVERIFY2(has(nodes, QAccessible::RadioButton, letter + ". ", 0), qPrintable("option " + letter));
        QVERIFY(has(nodes, QAccessible::Button, "Question palette"));
        QVERIFY(has(nodes, QAccessible::CheckBox, "Flag for review", 0));
        // Icons are drawn from a font by their names; the names are not read out.
        for (const QString &glyph : {"close", "timer", "visibility_off", "calculate", "apps", "flag", "refresh"})
            QVERIFY2(std::none_of(nodes.cbegin(), nodes.cend(), [&](const Node &n) { return n.name == glyph; }),
                     qPrintable("the icon " + glyph + " is read out"));

        // B by its key: B reads as checked, the others not; R: the flag reads as on.
        QTest::keyClick(w, Qt::Key_B);
        QTRY_COMPARE(state->selectedLetter(), QString("B"));
        QTest::keyClick(w, Qt::Key_R);
        QTRY_VERIFY(state->currentFlagged());
        QTRY_VERIFY2(has(tree(), QAccessible::RadioButton, "B. ", 1), "B does not read as chosen");
        nodes = tree();
        QVERIFY(has(nodes, QAccessible::RadioButton, "A. ", 0));
        QVERIFY2(has(nodes, QAccessible::CheckBox, "Flag for review", 1), "the flag does not read as on");

        // The next question: its heading and text replace the first's.
        QTest::keyClick(w, Qt::Key_N);
        QTRY_COMPARE(state->currentIndex(), 1);
        QTRY_VERIFY2(has(tree(), QAccessible::StaticText, questionText(1)), "the next question's text");
        nodes = tree();
        QVERIFY(has(nodes, QAccessible::Heading, "Question " + numberAt(1)));
        QVERIFY(!has(nodes, QAccessible::StaticText, questionText(0)));
        QVERIFY(has(nodes, QAccessible::CheckBox, "Flag for review", 0));

        // The palette: each cell says what it holds.
        ZORVANE_CLICK(w, item(w, "paletteButton"));
        QTRY_VERIFY(sheetOf(w)->property("opened").toBool());
        nodes = tree();
        QVERIFY2(has(nodes, QAccessible::Button, "Question 1, answered, flagged"), "the first cell");
        QVERIFY2(has(nodes, QAccessible::Button, "Question 2, unanswered, current"), "the cell on screen");
    }

    void cardActions_data() { test::cardActionRows(); }
    void cardActions()
    {
        QFETCH(QString, button);
        QList<QUrl> opened;
        UrlOpener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QQuickWindow *w = openExam(kObjectivePaper);
        QVERIFY(w);
        ExamScreenState *state = examState(w);
        state->jumpTo(1);
        QQuickItem *card = item(w, "questionCard");
        QTRY_COMPARE(findItem(card, "questionNumber")->property("text").toString(), "Question " + numberAt(1));
        test::pressCardAction(w, card, button, opened, QUrl(kCommunity), "Question " + numberAt(1));
        if (QTest::currentTestFailed())
            return;
        // Neither touches the exam.
        QCOMPARE(state->currentIndex(), 1);
        QCOMPARE(state->answeredCount(), 0);
        QCOMPARE(Navigator::instance()->currentRoute(), QString("exam"));
    }

    void emptyPaperGoBack()
    {
        // A paper the service lists but whose questions did not come.
        const PaperRef empty(std::make_shared<const Paper>(
            Paper::fromJson({{"id", kObjectivePaper}, {"exam_body", "UTME"}, {"subject", "Government"}, {"sections", Json::array()}})));
        auto *w = test::openAppWindow(m_engine);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll("examDashboard", {{"examBody", "UTME"}});
        nav->push("exam", {{"paper", QVariant::fromValue(empty)}});
        QVERIFY(screen(w, "examScreen"));
        ExamScreenState *state = examState(w);
        QVERIFY(!state->hasQuestions());
        QVERIFY(!item(w, "nextButton"));
        QVERIFY(!item(w, "paletteButton")->isEnabled());

        ZORVANE_CLICK(w, item(w, "goBackButton"));
        QTRY_COMPARE(nav->currentRoute(), QString("examDashboard"));
        QCOMPARE(nav->depth(), 1);
        QVERIFY(screen(w, "examDashboardScreen"));
    }

private:
    QQuickWindow *openExam(qint64 paperId, const QVariantMap &extra = {})
    {
        m_paper = await(ApiService::fetchPaper(paperId));
        auto *w = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"communityGroupUrl", kCommunity}});
        if (!w)
            return nullptr;
        w->resize(1100, 800);
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll("examDashboard", {{"examBody", m_paper->examBody}});
        QVariantMap args = extra;
        args["paper"] = QVariant::fromValue(PaperRef(m_paper));
        nav->push("exam", args);
        QQuickItem *exam = screen(w, "examScreen");
        if (!exam)
            return nullptr;
        auto *state = exam->property("examState").value<ExamScreenState *>();
        // The attempt is started and the countdown runs before a student acts.
        if (!QTest::qWaitFor([&] { return state->running(); }, 10000))
            return nullptr;
        exam->forceActiveFocus();
        return w;
    }
    // The screen in front once the stack's transition is over, so clicks land on it.
    static QQuickItem *screen(QQuickWindow *w, const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = test::findVisible(w->contentItem(), name);
            return found && qFuzzyIsNull(found->mapToScene(QPointF(0, 0)).x());
        }, 10000);
        return found && found->isVisible() ? found : nullptr;
    }
    static QQuickItem *item(QQuickWindow *w, const QString &name) { return test::findVisible(w->contentItem(), name); }
    static ExamScreenState *examState(QQuickWindow *w)
    {
        QQuickItem *exam = findItem(w->contentItem(), "examScreen");
        return exam ? exam->property("examState").value<ExamScreenState *>() : nullptr;
    }
    // Popups are children of their screen, not items of the window.
    static QObject *popupOf(QQuickWindow *w, const QString &name)
    {
        QQuickItem *exam = findItem(w->contentItem(), "examScreen");
        return exam ? exam->findChild<QObject *>(name) : nullptr;
    }
    static QObject *sheetOf(QQuickWindow *w) { return popupOf(w, "paletteSheet"); }
    static int ring(QQuickWindow *w, int cell)
    {
        QQuickItem *c = item(w, "paletteCell" + QString::number(cell));
        return c ? c->property("border").value<QObject *>()->property("width").toInt() : -1;
    }
    QString numberAt(int index) const
    {
        return QString::number(questionNumber(m_paper->questions.at(size_t(index))).value_or(-1));
    }

    test::DemoService m_service;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    PaperPtr m_paper;
};

QTEST_MAIN(TstExamControls)
#include "tst_exam_controls.moc"
