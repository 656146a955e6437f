// A mock cut to fewer questions than its paper and a revision of one topic,
// sat in the real interface against the stand-in service: what the device
// shows, what the service records, the history after a fresh sign-in, Home's
// average and the subject's mastery all tell the same score. With
// ZORVANE_SHOT_DIR set it saves a mock question with its images and its
// explanation.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/models/percent.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/paper_asset_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/question_card_state.h"
#include "features/dashboard/exam_dashboard_screen_state.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/mock/mock_models.h"
#include "features/mock/utme_mock_session_screen_state.h"
#include "features/results/ai_explanation_panel_state.h"
#include "features/results/exam_result_screen_state.h"
#include "features/results/exam_review_screen_state.h"
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>
#include <functional>
#include <set>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::stateOf;
using zorvane::test::await;
using zorvane::test::findItem;

namespace {

constexpr qint64 kPhysics = 102;     // 11 questions; question 3 and the options of question 1 have images
constexpr qint64 kMathematics = 101; // Calculus: two of its 12 questions


QString answerOf(const Json &record)
{
    return QString::fromStdString(json::readText(record, "answer", ""));
}

QString wrongFor(const Json &record)
{
    return answerOf(record) == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A");
}

const Json *entryOf(const std::vector<Json> &history, qint64 attemptId)
{
    for (const Json &e : history)
        if (json::readText(e, "attempt_id", "") == std::to_string(attemptId))
            return &e;
    return nullptr;
}

const Json *rowOf(const std::vector<Json> &rows, qint64 attemptId)
{
    for (const Json &r : rows)
        if (json::textForm(json::at(r, "attempt_id")) == std::to_string(attemptId))
            return &r;
    return nullptr;
}

QMap<QString, qint64> topicsOf(const Json &scores)
{
    QMap<QString, qint64> out;
    for (auto it = scores.begin(); it != scores.end(); ++it)
        out.insert(QString::fromStdString(it.key()), json::readInt(it.value(), -1));
    return out;
}

double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

} // namespace

class TstSittingScoresE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnv>();
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        // The cards read the asset store, as main() wires them.
        QuestionCardState::setAssetSource([](qint64 paperId) {
            Json assets = Json::array();
            for (Json &a : PaperAssetStore::getAssets(paperId))
                assets.push_back(std::move(a));
            return assets;
        });
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        // Tall enough that the review's "Explain with AI" sits on screen below
        // a pictured question, where a real click reaches it.
        m_window->resize(1000, 1400);
        Navigator::instance()->pushAndRemoveAll("shell");
    }
    void init() { test::failOnQmlWarnings(); }
    void cleanupTestCase()
    {
        test::closeAppWindow(m_engine, true);
        m_service.stop();
    }

    // A UTME mock of Physics cut to 10 of its 11 questions, six answered
    // right, through the report and back into the subject's result.
    void mockWithQuestionLimit()
    {
        const qint64 user = *AppSession::userId();
        MockPlan plan;
        plan.examBody = QStringLiteral("UTME");
        plan.subjects.push_back({QStringLiteral("Physics"), 10, kPhysics, 10});
        Navigator::instance()->push("utmeMockSession", {{"plan", plan.toVariant()}});
        QQuickItem *sessionPage = waitFor("utmeMockSessionScreen");
        QVERIFY(sessionPage);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(sessionPage, "examScreen"), 10000);
        QQuickItem *examItem = findItem(sessionPage, "examScreen");
        auto *exam = stateOf<ExamScreenState>(examItem, "examState");
        QVERIFY(exam);
        QTRY_VERIFY_WITH_TIMEOUT(exam->running(), 10000);
        const PaperPtr sat = exam->paper().paper();
        QCOMPARE(int(sat->questions.size()), 10);

        // Answered by keys: the first six right, the rest wrong.
        examItem->forceActiveFocus();
        for (int i = 0; i < 10; ++i) {
            const Json &record = sat->questions[std::size_t(i)];
            const QString letter = i < 6 ? answerOf(record) : wrongFor(record);
            QTest::keyClick(m_window, Qt::Key(Qt::Key_A + (letter.at(0).unicode() - 'A')));
            QCOMPARE(exam->answers().value(i + 1).value_or(QString()), letter);
            // The question with the circuit (or the one with pictured options)
            // as the student sees it: its own images under its new number.
            const qint64 own = *serviceQuestionNumber(record);
            if ((own == 3 || own == 1) && !m_imageQuestion) {
                m_imageQuestion = own;
                m_imageIndex = i;
                shoot("mock-question-images", 2500);
            }
            if (i < 9)
                QTest::keyClick(m_window, Qt::Key_Right);
        }
        QVERIFY(m_imageQuestion); // 10 of 11 always keeps question 1 or 3
        exam->finish();

        QQuickItem *report = waitFor("utmeMockSummaryScreen");
        QVERIFY(report);
        const std::vector<Json> history = AttemptHistoryStore::readAll(user);
        QVERIFY(!history.empty());
        const Json recorded = history.front();
        QCOMPARE(json::readText(recorded, "mock_group"), std::string("utme"));
        QCOMPARE(recorded["percent"].get<double>(), 60.0);
        QVERIFY(!json::at(recorded, "attempt_id").is_null());
        m_mockAttempt = json::parseInt(json::textForm(recorded["attempt_id"])).value_or(0);
        QCOMPARE(findItem(report, "reportAverage")->property("text").toString(), QStringLiteral("Average: 60%"));

        // The subject's result opened from the report finds its entry: the
        // history is exactly as the session left it.
        QVERIFY(clickUntil(findItem(report, "reportCard_0"), [] { return Navigator::instance()->currentRoute() == "examResult"; }));
        auto *result = stateOf<ExamResultScreenState>(waitFor("examResultScreen"), "resultState");
        QVERIFY(result);
        QTRY_VERIFY(result->savedToHistory());
        QTest::qWait(500);
        const std::vector<Json> after = AttemptHistoryStore::readAll(user);
        QCOMPARE(after.size(), history.size());
        QCOMPARE(after.front().dump(), recorded.dump());
        QCOMPARE(result->accuracyText(), QStringLiteral("60%"));

        // The review's explanation of the pictured question is the paper's own
        // question's, asked for by the paper's number.
        result->openReview();
        QQuickItem *review = waitFor("examReviewScreen");
        auto *reviewState = stateOf<ExamReviewScreenState>(review, "reviewState");
        QVERIFY(reviewState);
        QTRY_VERIFY(!reviewState->assetsLoading());
        review->forceActiveFocus();
        for (int i = 0; i < m_imageIndex; ++i)
            QTest::keyClick(m_window, Qt::Key_Right);
        QCOMPARE(reviewState->reviewIndex(), m_imageIndex);
        QCOMPARE(reviewState->number(), m_imageIndex + 1);
        QCOMPARE(qint64(reviewState->serviceNumber()), m_imageQuestion);
        auto *sheet = review->property("explanationSheet").value<QObject *>();
        auto *panel = sheet->property("panelState").value<AiExplanationPanelState *>();
        QVERIFY(clickUntil(findItem(review, "explainButton"), [&] { return sheet->property("opened").toBool(); }));
        QCOMPARE(panel->property("questionNumber").toLongLong(), m_imageQuestion);
        QTRY_VERIFY_WITH_TIMEOUT(panel->hasExplanation(), 10000);
        const QString expected = await(ApiService::fetchAiExplanation(kPhysics, m_imageQuestion));
        QCOMPARE(panel->explanation(), AiExplanationPanelState::sanitizeMath(expected));
        shoot("mock-question-explanation", 4000);
        QVERIFY(clickUntil(findItem(m_window->contentItem(), "closeSheetButton"),
                           [&] { return !sheet->property("visible").toBool(); }));
        Navigator::instance()->pushAndRemoveAll("shell");
    }

    // Calculus from the Mathematics paper: two questions, one right.
    void revisionOfOneTopic()
    {
        const qint64 user = *AppSession::userId();
        Navigator::instance()->pushAndRemoveAll("shell");
        const PaperPtr paper = await(ApiService::fetchPaper(kMathematics));
        Navigator::instance()->push("revisionLoader",
                                    {{"paper", QVariant::fromValue(PaperRef(paper))}, {"topic", "Calculus"}});
        QQuickItem *revision = waitFor("revisionLoaderScreen");
        QVERIFY(revision);
        QTRY_VERIFY(findItem(revision, "examScreen"));
        QQuickItem *examItem = findItem(revision, "examScreen");
        auto *exam = stateOf<ExamScreenState>(examItem, "examState");
        QTRY_VERIFY_WITH_TIMEOUT(exam->running(), 10000);
        const PaperPtr sat = exam->paper().paper();
        QCOMPARE(int(sat->questions.size()), 2);
        examItem->forceActiveFocus();
        const QString right = answerOf(sat->questions[0]);
        QTest::keyClick(m_window, Qt::Key(Qt::Key_A + (right.at(0).unicode() - 'A')));
        QTest::keyClick(m_window, Qt::Key_Right);
        const QString wrong = wrongFor(sat->questions[1]);
        QTest::keyClick(m_window, Qt::Key(Qt::Key_A + (wrong.at(0).unicode() - 'A')));
        QCOMPARE(exam->answeredCount(), 2);
        exam->finish();
        auto *result = stateOf<ExamResultScreenState>(waitFor("examResultScreen"), "resultState");
        QVERIFY(result);
        QCOMPARE(result->accuracyText(), QStringLiteral("50%"));
        QVERIFY(result->attemptId());
        m_revisionAttempt = *result->attemptId();
        QTRY_VERIFY(entryOf(AttemptHistoryStore::readAll(user), m_revisionAttempt));
        QCOMPARE((*entryOf(AttemptHistoryStore::readAll(user), m_revisionAttempt))["percent"].get<double>(), 50.0);
        Navigator::instance()->pushAndRemoveAll("shell");
    }

    // The service recorded the device's figures; a fresh sign-in brings them
    // back unchanged, the mock still a mock; Home and mastery agree.
    void serviceHistoryHomeAndMasteryAgree()
    {
        QVERIFY(m_mockAttempt && m_revisionAttempt);
        const qint64 user = *AppSession::userId();
        const std::vector<Json> before = AttemptHistoryStore::readAll(user);

        const std::vector<Json> rows = await(ApiService::studentAttempts());
        for (qint64 id : {m_mockAttempt, m_revisionAttempt}) {
            const Json *row = rowOf(rows, id);
            const Json *entry = entryOf(before, id);
            QVERIFY(row && entry);
            QVERIFY2((*row)["percent"].get<double>() == (*entry)["percent"].get<double>(), (*row).dump().c_str());
            // The same figures; the service lists topics in the paper's order, a mock in its shuffled one.
            QCOMPARE(topicsOf((*row)["topic_percent"]), topicsOf((*entry)["topic_scores"]));
        }
        QCOMPARE((*rowOf(rows, m_mockAttempt))["total"], Json(10));
        QCOMPARE((*rowOf(rows, m_revisionAttempt))["total"], Json(2));

        // A fresh sign-in: the service's rows merged into the device's list.
        const QString signedIn = test::signInDemoAccount();
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        await(AppSession::afterLogin());
        const std::vector<Json> history = AttemptHistoryStore::readAll(user);
        const Json &mock = *entryOf(history, m_mockAttempt);
        const Json &mockBefore = *entryOf(before, m_mockAttempt);
        QCOMPARE(mock["percent"].get<double>(), 60.0);
        QCOMPARE(topicsOf(mock["topic_scores"]), topicsOf(mockBefore["topic_scores"]));
        QCOMPARE(json::readText(mock, "mock_group"), std::string("utme"));
        QCOMPARE(json::readText(mock, "sitting_id"), json::readText(mockBefore, "sitting_id"));
        QCOMPARE((*entryOf(history, m_revisionAttempt))["percent"].get<double>(), 50.0);
        // Every service row is on the device, and nothing twice.
        for (const Json &row : rows)
            QVERIFY(entryOf(history, json::parseInt(json::textForm(row["attempt_id"])).value_or(-1)));
        std::set<std::string> ids;
        for (const Json &e : history)
            if (!json::at(e, "attempt_id").is_null())
                QVERIFY(ids.insert(json::readText(e, "attempt_id", "")).second);

        // Home: the service's average and the device's own give one figure.
        double sum = 0;
        int count = 0;
        for (const Json &e : history) {
            sum += e["percent"].get<double>();
            ++count;
        }
        const Json summary = await(ApiService::analyticsSummary());
        QCOMPARE(wholePercent(summary["avg"].get<double>()), wholePercent(sum / count));

        // Mastery of Physics: the service's figure is the mean of the device's
        // Physics entries, and the dashboard shows it rounded, never cut.
        double physicsSum = 0;
        int physicsCount = 0;
        for (const Json &e : history) {
            if (json::readText(e, "subject", "") == "Physics" && json::readText(e, "exam_body", "") == "UTME") {
                physicsSum += e["percent"].get<double>();
                ++physicsCount;
            }
        }
        const std::optional<MasteryReport> mastery = await(AnalyticService::fetchSubjectMastery("Physics", "UTME"));
        QVERIFY(mastery);
        QCOMPARE(mastery->overallMastery, round1(physicsSum / physicsCount));
        QCOMPARE(ExamDashboardScreenState::masteryText(mastery->overallMastery / 100.0),
                 QString::number(wholePercent(mastery->overallMastery)) + QStringLiteral("% Mastery"));
    }

private:
    QQuickItem *waitFor(const QString &name) { return test::waitForScreen(m_window, name); }
    // Screens slide in and take no clicks until they settle: click the item's
    // centre until DONE holds.
    bool clickUntil(QQuickItem *item, const std::function<bool()> &done)
    {
        if (!item)
            return false;
        return QTest::qWaitFor([&] {
            if (done())
                return true;
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
            QTest::qWait(150);
            return done();
        }, 10000);
    }
    void shoot(const QString &name, int settleMs) { test::shoot(m_window, name, false, settleMs); }

    std::unique_ptr<test::TestEnv> m_env;
    test::DemoService m_service;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    qint64 m_imageQuestion = 0;
    int m_imageIndex = 0;
    qint64 m_mockAttempt = 0;
    qint64 m_revisionAttempt = 0;
};

QTEST_MAIN(TstSittingScoresE2e)
#include "tst_sitting_scores_e2e.moc"
