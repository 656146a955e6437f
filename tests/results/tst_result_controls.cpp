// Every control a student presses on the result of an objective paper and on
// its review, with the explanation sheet: pressed by mouse or key on the shown
// window against the stand-in service, and what each visibly does.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/url_opener.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/results/ai_explanation_panel_state.h"
#include "features/results/exam_result_screen_state.h"
#include "features/results/exam_review_screen_state.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/card_actions.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QGuiApplication>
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

// Fifteen plain-text questions over several topics.
constexpr qint64 kPaper = 1104;
// openResult() hands this to the app as communityGroupUrl, and reviewCardActions() gives it to the
// card check as the address to expect.
const QString kCommunity = QStringLiteral("https://chat.example/invite/zorvane");

} // namespace

// One service serves the whole class, while init() gives each row its own TestEnv and a signed-in
// account. A test starts from openResult(), which sits the paper and leaves m_paper, m_chosen and
// m_answers as the yardstick for what the screens show; those about the review go on through
// openReview(). Both return null when a screen fails to come up, so callers check the pointer
// before using it. The presses under test go through the window, while the steps leading up to
// them call the screen states directly.
class TstResultControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The helper returns a text, empty on success, which QVERIFY2 prints otherwise.
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Kept because explanationTryAgain() points ApiService elsewhere and has to find its way
        // back.
        m_origin = ApiService::origin();
    }
    void init()
    {
        test::failOnQmlWarnings();
        // Without this reset, make_unique would build the new environment while the old one still
        // existed, and only then destroy the old.
        m_env.reset();
        m_env = std::make_unique<test::TestEnv>();
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    void cleanup()
    {
        // The window closes first, while the service and the environment it uses are still there.
        test::closeAppWindow(m_engine);
        // Repeated here for the case that explanationTryAgain() stops before it puts the origin
        // back.
        ApiService::setOrigin(m_origin);
        // Drops the handler of reviewCardActions(), which holds a reference to a list local to
        // that test.
        UrlOpener::setHandler({});
        m_env.reset();
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    // Each row pairs a button with the route it must lead to and the screen that must show. The
    // first three open a screen over the result; Back uncovers the dashboard beneath it.
    void resultButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screenName");
        QTest::newRow("PRACTICE MY WEAK TOPICS") << "drillButton" << "weakTopicDrill" << "weakTopicDrillScreen";
        QTest::newRow("GENERATE MY STUDY PLAN") << "studyPlanButton" << "studyPlan" << "studyPlanScreen";
        QTest::newRow("REVIEW EVERY QUESTION") << "reviewButton" << "examReview" << "examReviewScreen";
        QTest::newRow("Back") << "backButton" << "examDashboard" << "examDashboardScreen";
    }
    void resultButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, route);
        QFETCH(QString, screenName);
        QQuickWindow *w = openResult();
        QVERIFY(w);
        QQuickItem *result = screen(w, "examResultScreen");
        auto *resultState = result->property("resultState").value<ExamResultScreenState *>();
        Navigator *nav = Navigator::instance();
        // Back must land on examDashboard exactly one entry down. That holds only if the result
        // took the exam's place on the stack instead of lying over it.
        const int depth = nav->depth();

        ZORVANE_CLICK(w, findItem(result, button));
        QTRY_COMPARE(nav->currentRoute(), route);
        QQuickItem *shown = screen(w, screenName);
        QVERIFY(shown);
        if (route == "examDashboard") {
            QCOMPARE(nav->depth(), depth - 1);
            return;
        }
        QCOMPARE(nav->depth(), depth + 1);
        // The screen opened is about this attempt.
        if (route == "studyPlan") {
            // The study plan is given topic scores only; the drill and the review get the answers
            // and the paper, whose id is compared.
            QCOMPARE(shown->property("topicScores").toList(), resultState->topicScoresForView());
        } else {
            QCOMPARE(shown->property("answers").toList(), m_answers);
            QCOMPARE(shown->property("paper").value<PaperRef>().id(), kPaper);
        }
        if (route == "examReview")
            QCOMPARE(shown->property("reviewState").value<ExamReviewScreenState *>()->reviewIndex(), 0);
        // Polled, as the title may get its topic only after the screen has opened.
        if (route == "weakTopicDrill")
            QTRY_VERIFY(findItem(shown, "screenTitle")->property("text").toString().startsWith("Drill: "));
        // Its back button returns to the same result.
        ZORVANE_CLICK(w, test::findVisible(shown, "backButton"));
        QTRY_COMPARE(nav->currentRoute(), QString("examResult"));
        // The pointers are compared: the very item left behind must return, not a rebuilt one.
        QCOMPARE(screen(w, "examResultScreen"), result);
    }

    void reviewButtons_data()
    {
        // from and to are positions counted from 0, so 14 is the last of the fifteen questions,
        // where the next button reads DONE and leads back to the result.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: the review is left
        QTest::addColumn<QString>("route");
        QTest::newRow("NEXT") << "nextButton" << 0 << 1 << "examReview";
        QTest::newRow("PREV") << "prevButton" << 3 << 2 << "examReview";
        QTest::newRow("DONE on the last") << "nextButton" << 14 << -1 << "examResult";
        QTest::newRow("Back") << "backButton" << 2 << -1 << "examResult";
        QTest::newRow("PRACTICE THIS TOPIC") << "practiceTopicButton" << 4 << -1 << "revisionLoader";
    }
    void reviewButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, route);
        QQuickWindow *w = openResult();
        QVERIFY(w);
        QQuickItem *review = openReview(w);
        QVERIFY(review);
        auto *state = review->property("reviewState").value<ExamReviewScreenState *>();
        // Moving to the starting question goes through the state; only the button of the row is
        // pressed.
        for (int i = 0; i < from; ++i)
            state->next();
        // The label shows the paper's own question number, which need not be the position plus
        // one.
        QTRY_COMPARE(findItem(review, "questionNumber")->property("text").toString(), "Question " + numberAt(from));
        QCOMPARE(findItem(review, "nextButton")->property("text").toString(), QString(from == 14 ? "DONE" : "NEXT"));
        // Read before the press, while the review still stands at the question whose topic the
        // revision must take up.
        const QString topic = state->topic();

        // PREV shows from the second question on: the bar is laid out anew first.
        QTRY_VERIFY(!test::findVisible(review, "prevButton")
                    || test::findVisible(review, "prevButton")->x() + test::findVisible(review, "prevButton")->width()
                           <= findItem(review, "nextButton")->x());
        // The wait above ends at once while PREV is hidden, as on the first question. Otherwise
        // PREV's right edge must not reach past NEXT's left edge, so that the press lands on the
        // button meant.
        ZORVANE_CLICK(w, test::findVisible(review, button));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), route);
        if (to >= 0) {
            QTRY_COMPARE(state->reviewIndex(), to);
            QTRY_COMPARE(findItem(review, "questionNumber")->property("text").toString(), "Question " + numberAt(to));
            // Even positions were answered wrongly, odd ones rightly.
            const bool right = to % 2 == 1;
            // NEXT arrives at position 1, which is odd: "Correct", and no focus panel. PREV
            // arrives at 2, which is even: "Wrong", with the panel shown.
            QCOMPARE(findItem(review, "statusText")->property("text").toString(), QString(right ? "Correct" : "Wrong"));
            // m_chosen is indexed by position, as openResult() filled it.
            QCOMPARE(findItem(findItem(review, "yourAnswerRow"), "answerValue")->property("text").toString(), m_chosen.at(to));
            QCOMPARE(findItem(review, "focusPanel")->isVisible(), !right);
            QCOMPARE(test::findVisible(review, "prevButton") != nullptr, to > 0);
        } else if (route == "examResult") {
            QVERIFY(screen(w, "examResultScreen"));
        } else {
            // The topic's questions, sat again as a timed exam.
            QQuickItem *revision = screen(w, "revisionLoaderScreen");
            QVERIFY(revision);
            QCOMPARE(revision->property("topic").toString(), topic);
            // The exam is looked for inside the revision screen, because the route stays
            // revisionLoader while the exam appears within it.
            QTRY_VERIFY(findItem(revision, "examScreen"));
            auto *exam = findItem(revision, "examScreen")->property("examState").value<ExamScreenState *>();
            int inTopic = 0;
            for (const Json &q : m_paper->questions)
                inTopic += questionTopic(q) == topic ? 1 : 0;
            // The expected number is counted from the fetched paper, so it follows the topic of
            // the question at position 4 and not a fixed figure.
            QCOMPARE(exam->questionCount(), inTopic);
        }
    }

    // The explanation sheet opened by its button, then one of its controls.
    void explanationSheet_data()
    {
        // The first three rows must close the sheet; share and the two thumbs must leave it open.
        QTest::addColumn<QString>("control");
        QTest::newRow("close button") << "closeSheetButton";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("press above the sheet") << "outside";
        QTest::newRow("share") << "shareButton";
        QTest::newRow("helpful") << "thumbUp";
        QTest::newRow("not helpful") << "thumbDown";
    }
    void explanationSheet()
    {
        QFETCH(QString, control);
        QQuickWindow *w = openResult();
        QVERIFY(w);
        QQuickItem *review = openReview(w);
        QVERIFY(review);
        auto *state = review->property("reviewState").value<ExamReviewScreenState *>();
        auto *sheet = review->property("explanationSheet").value<QObject *>();
        auto *panel = sheet->property("panelState").value<AiExplanationPanelState *>();
        QVERIFY(!sheet->property("visible").toBool());

        ZORVANE_CLICK(w, findItem(review, "explainButton"));
        // Opening waits for opened and closing for visible to turn false, so neither is judged
        // while the sheet is still moving.
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(panel->hasExplanation(), 10000);
        // The sheet's contents are searched from the window's content item, so the lookup doesn't
        // depend on the sheet lying under the review.
        QQuickItem *card = test::findVisible(w->contentItem(), "explanationCard");
        QVERIFY(card);
        // The service's explanation of the question on screen.
        const QString answer = QString::fromStdString(m_paper->questions[0]["answer"].get<std::string>());
        // The review opens on position 0, so with key "C" there the first line must read "Correct
        // option: C".
        QCOMPARE(panel->lines().first().toMap().value("text").toString(), "Correct option: " + answer);

        if (control == "escape" || control == "outside" || control == "closeSheetButton") {
            // The press outside lands ten pixels below the window's top edge, at (550, 10) for the
            // width openResult() asks for; the sheet must leave that spot uncovered.
            if (control == "escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else if (control == "outside")
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, 10));
            else
                ZORVANE_CLICK(w, test::findVisible(w->contentItem(), "closeSheetButton"));
            QTRY_VERIFY(!sheet->property("visible").toBool());
            // Escape in particular must close the sheet alone and not take the review off the
            // stack with it.
            QCOMPARE(Navigator::instance()->currentRoute(), QString("examReview"));
            // The review's keys work again, though Explain, pressed by mouse, keeps the focus.
            QTest::keyClick(w, Qt::Key_Right);
            // The move from 0 to 1 shows that the key reached the review.
            QTRY_COMPARE(state->reviewIndex(), 1);
        } else if (control == "shareButton") {
            // Emptied first, or text left from before could pass for a fresh copy.
            QGuiApplication::clipboard()->clear();
            ZORVANE_CLICK(w, test::findVisible(w->contentItem(), "shareButton"));
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), panel->shareText());
            // Equality with shareText() would also hold for a text lacking the explanation, so its
            // presence is checked separately.
            QVERIFY(QGuiApplication::clipboard()->text().contains(panel->explanation()));
            QTRY_VERIFY(test::findVisible(w->contentItem(), "noticeText"));
            QCOMPARE(test::findVisible(w->contentItem(), "noticeText")->property("text").toString(),
                     QString("Explanation copied to clipboard!"));
            QVERIFY(sheet->property("opened").toBool());
        } else {
            const bool up = control == "thumbUp";
            // Both thumbs are looked up before the press, so the tints read afterwards belong to
            // the same two items.
            QQuickItem *pressed = test::findVisible(w->contentItem(), control);
            QQuickItem *other = test::findVisible(w->contentItem(), up ? "thumbDown" : "thumbUp");
            ZORVANE_CLICK(w, pressed);
            QTRY_COMPARE(panel->rating(), up ? 1 : -1);
            // Compared without waiting: the tint has to be in place as soon as the rating is, with
            // the other thumb grey.
            QCOMPARE(pressed->property("tint").value<QColor>(), QColor(up ? "#4CAF50" : "#F44336"));
            QCOMPARE(other->property("tint").value<QColor>(), QColor("#9E9E9E"));
            QVERIFY(sheet->property("opened").toBool());
        }
    }

    void explanationTryAgain()
    {
        QQuickWindow *w = openResult();
        QVERIFY(w);
        QQuickItem *review = openReview(w);
        QVERIFY(review);
        auto *sheet = review->property("explanationSheet").value<QObject *>();
        auto *panel = sheet->property("panelState").value<AiExplanationPanelState *>();
        // Nothing listens there: the explanation cannot be fetched.
        ApiService::setOrigin(QStringLiteral("http://127.0.0.1:1"));
        ZORVANE_CLICK(w, findItem(review, "explainButton"));
        // The sheet must open even though the fetch will fail, since the error and the retry
        // button are shown in it.
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(test::findVisible(w->contentItem(), "explanationError"), 10000);
        QVERIFY(!panel->error().isEmpty());
        QVERIFY(!test::findVisible(w->contentItem(), "explanationCard"));

        // Put back before the press, so the retry succeeds only if it asks the origin now set and
        // not the one of the failed request.
        ApiService::setOrigin(m_origin);
        ZORVANE_CLICK(w, test::findVisible(w->contentItem(), "tryAgainButton"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->hasExplanation(), 10000);
        QTRY_VERIFY(test::findVisible(w->contentItem(), "explanationCard"));
        // Error and explanation exclude each other: above, the error stood without a card, and
        // here the card stands without an error.
        QVERIFY(!test::findVisible(w->contentItem(), "explanationError"));
        QVERIFY(!panel->hasError());
    }

    void reviewCardActions_data() { test::cardActionRows(); }
    void reviewCardActions()
    {
        QFETCH(QString, button);
        QList<QUrl> opened;
        // The handler notes each address in opened instead of passing it on, and is set before the
        // window opens so that no press can miss it.
        UrlOpener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QQuickWindow *w = openResult();
        QVERIFY(w);
        QQuickItem *review = openReview(w);
        QVERIFY(review);
        auto *state = review->property("reviewState").value<ExamReviewScreenState *>();
        test::pressCardAction(w, findItem(review, "questionCard"), button, opened, QUrl(kCommunity),
                              "Question " + numberAt(0));
        // A check failing inside pressCardAction() returns only from that helper. Without this
        // test the function would carry on after the failure.
        if (QTest::currentTestFailed())
            return;
        // Whatever the card's button did, the review must still be on its first question and in
        // front.
        QCOMPARE(state->reviewIndex(), 0);
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examReview"));
    }

private:
    // The paper sat on the exam screen, even positions answered wrongly and odd
    // ones rightly, and submitted: its result in front.
    QQuickWindow *openResult()
    {
        // Fetched before the window opens, because both routes pushed below take their arguments
        // from it.
        m_paper = await(ApiService::fetchPaper(kPaper));
        auto *w = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"communityGroupUrl", kCommunity}});
        if (!w)
            return nullptr;
        w->resize(1100, 800);
        // Clicks need a window that is really on screen.
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        Navigator *nav = Navigator::instance();
        // The dashboard is laid down first so that the result's Back button has something to
        // return to.
        nav->pushAndRemoveAll("examDashboard", {{"examBody", m_paper->examBody}});
        nav->push("exam", {{"paper", QVariant::fromValue(PaperRef(m_paper))}});
        QQuickItem *exam = screen(w, "examScreen");
        if (!exam)
            return nullptr;
        auto *state = exam->property("examState").value<ExamScreenState *>();
        // Answers are given only once the exam is running.
        if (!QTest::qWaitFor([&] { return state->running(); }, 10000))
            return nullptr;
        // The member outlives a single call, and old entries would shift every position.
        m_chosen.clear();
        for (size_t i = 0; i < m_paper->questions.size(); ++i) {
            const QString right = QString::fromStdString(m_paper->questions[i]["answer"].get<std::string>());
            // The pattern that reviewButtons() relies on: with key "C", position 0 gets "A", which
            // is wrong, and position 1 gets "C". With key "A", an even position gets "B".
            m_chosen << (i % 2 == 1 ? right : right == "A" ? QString("B") : QString("A"));
            // choose() names no question and answers the current one, so the jump has to come
            // first.
            state->jumpTo(int(i));
            state->choose(m_chosen.last());
        }
        state->finish();
        QQuickItem *result = screen(w, "examResultScreen");
        if (!result)
            return nullptr;
        // Taken from the result screen itself: resultButtons() checks that the next screens
        // receive exactly these.
        m_answers = result->property("answers").toList();
        return w;
    }
    QQuickItem *openReview(QQuickWindow *w)
    {
        QQuickItem *result = screen(w, "examResultScreen");
        if (!result)
            return nullptr;
        // Opened through the state, since resultButtons() already covers the button that does the
        // same.
        result->property("resultState").value<ExamResultScreenState *>()->openReview();
        QQuickItem *review = screen(w, "examReviewScreen");
        if (!review)
            return nullptr;
        auto *state = review->property("reviewState").value<ExamReviewScreenState *>();
        // The review is handed over only when its assets have stopped loading.
        if (!QTest::qWaitFor([&] { return !state->assetsLoading(); }, 10000))
            return nullptr;
        // Puts the keyboard focus on the review.
        review->forceActiveFocus();
        return review;
    }
    // The screen in front once the stack's transition is over, so clicks land on it.
    static QQuickItem *screen(QQuickWindow *w, const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor([&] {
            // Looked up afresh on every poll, as the item may not exist yet at the first. If ten
            // seconds pass, found may still hold a screen in mid-transition, which the last line
            // turns into null.
            found = test::findVisible(w->contentItem(), name);
            return test::settled(found);
        }, 10000);
        return test::settled(found) ? found : nullptr;
    }
    QString numberAt(int index) const
    {
        // A question without a number gives "-1", which matches no label, and at() throws for a
        // position beyond the paper.
        return QString::number(questionNumber(m_paper->questions.at(size_t(index))).value_or(-1));
    }

    test::DemoService m_service;
    QString m_origin;
    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order, so the engine goes before the environment and the
    // service, the same order as in the cleanup functions.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    PaperPtr m_paper;
    QStringList m_chosen;
    QVariantList m_answers;
};

QTEST_MAIN(TstResultControls)
#include "tst_result_controls.moc"
