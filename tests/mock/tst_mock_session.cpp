/*
 * Takes a timed mock of one or more subjects from its plan to its report against a scripted
 * server, covering the shuffled papers, both clocks, submission, the local history, the outbox and
 * resuming. A test gives the session a plan, starts it and waits for loading to end, then opens an
 * exam screen on the prepared paper to answer, tick and submit. The session answers a submission
 * by loading the next subject or by showing the report. With timers switched off, time moves only
 * through explicit ticks, which makes the expected seconds exact.
 */
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/paper_asset_store.h"
#include "core/widgets/question_card_state.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/session/mock_run_store.h"
#include "core/session/submission_outbox.h"
#include "features/exam/session/exam_screen_state.h"
#include "core/models/answer_sheet.h"
#include "features/mock/utme_mock_session_screen_state.h"
#include "features/mock/utme_mock_summary_screen_state.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>
#include <algorithm>
#include <set>

using namespace zorvane;
using zorvane::test::ScriptedServer;
using zorvane::test::await;

namespace {

// A paper of n questions whose answer is always "A"; each record keeps its
// original number under "origin".
QByteArray paperDocument(qint64 id, const char *subject, int n, const char *examBody = "UTME")
{
    // With n at 0 the document is still well formed and simply has an empty question list. Its 60
    // minutes differ from the minutes of each plan used here, so a test can tell which of the two
    // drives a clock.
    Json questions = Json::array();
    for (int i = 1; i <= n; ++i)
        questions.push_back(Json{{"number", i}, {"origin", i}, {"question", "Q"}, {"answer", "A"},
                                 {"topics", Json::array({i % 2 ? "Odd" : "Even"})}});
    Json doc{{"meta", {{"id", id}, {"exam_body", examBody}, {"subject", subject}, {"year", 2020}, {"duration_minutes", 60}}},
             {"sections", Json::array({Json{{"questions", questions}}})}};
    return QByteArray::fromStdString(doc.dump());
}

// Goes through text and the parser, so the preparation tests work on a paper read the same way as
// one built from a document.
Paper paperOf(int n)
{
    return Paper::fromJson(json::parse(paperDocument(1, "Physics", n).toStdString()));
}

AnswerMap answerA(int count)
{
    AnswerMap answers;
    for (int i = 1; i <= count; ++i)
        answers.set(i, QStringLiteral("A"));
    return answers;
}

// Each subject is given as name, minutes, paper id and question limit. For example {"English", 40,
// 11, 10} allows 40 minutes for paper 11 cut to 10 questions, and nullopt as the last value keeps
// the whole paper.
MockPlan planOf(const QString &examBody, std::vector<MockSubjectPlan> subjects)
{
    MockPlan plan;
    plan.examBody = examBody;
    plan.subjects = std::move(subjects);
    return plan;
}

// The subject on screen, sat as the session's page sits it: an exam screen on
// the prepared paper, under the run's identity and allowance, attached to it.
std::unique_ptr<ExamScreenState> openExam(UTMEMockSessionScreenState &session, bool timer = false)
{
    // The screen is fully configured and attached before startTask runs, so the start finds the
    // run id, the allowance and the paper already in place. The session must have finished loading
    // by then, or there is no paper to hand over.
    auto exam = std::make_unique<ExamScreenState>();
    exam->setTimerEnabled(timer);
    exam->setMockMode(true);
    exam->setSitting(QStringLiteral("mock"));
    exam->setRun(session.runId());
    exam->setEmbedded(true);
    exam->setMinutes(session.currentMinutes());
    exam->setSecondsAllowed(session.currentSecondsAllowed());
    exam->setPaper(session.paper());
    session.attachExam(exam.get());
    // Confirming the exit warning only makes the exam emit this signal; ending the run is the
    // session's part. The session is also the context object, so the connection goes when the
    // session does and the captured reference is not used after that.
    QObject::connect(exam.get(), &ExamScreenState::quitRequested, &session, [&session] { session.endRun(); });
    await(exam->startTask());
    return exam;
}

// Chooses A on the first COUNT questions as presented.
void answerFirst(ExamScreenState &exam, int count)
{
    // The choice applies to the question on screen, so the jump has to come first. As each right
    // answer is A, the score equals the count however the paper was shuffled.
    for (int i = 0; i < count; ++i) {
        exam.jumpTo(i);
        exam.choose(QStringLiteral("A"));
    }
}

// Both clocks, a second at a time, as their timers would.
void tickBoth(UTMEMockSessionScreenState &session, ExamScreenState &exam, int seconds)
{
    // The clocks advance in turn, second by second, so each sees the other's state as it would in
    // a real sitting. Running one to its end before the other could submit the subject too early.
    for (int i = 0; i < seconds; ++i) {
        exam.tick();
        session.tick();
    }
}

} // namespace

class TstMockSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The signed-in user is process-wide and would otherwise leak in from the test before.
        // Tests that need user 5 call refreshMe themselves, once the reply below is scripted.
        AppSession::reset();
        await(TokenStore::save(QStringLiteral("tok")));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 5})");
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("shell"));
        Navigator::instance()->push(QStringLiteral("utmeMockSetup"));
        // The stack is that of a student who came through the setup, so the end of a run can be
        // checked to lead all the way back to the shell.
        Navigator::instance()->push(QStringLiteral("utmeMockSession"));
    }
    void cleanup()
    {
        // Runs the event loop briefly so that pending replies and deferred work finish while the
        // server and the environment still exist.
        QTest::qWait(20);
        m_server.reset();
        m_env.reset();
    }

    void preparePaper_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit"); // -1: none
        QTest::addColumn<int>("kept");
        QTest::newRow("10 of 50") << 50 << 10 << 10;
        QTest::newRow("limit above the count keeps all") << 5 << 10 << 5;
        QTest::newRow("limit equal to the count") << 8 << 8 << 8;
        QTest::newRow("no limit") << 12 << -1 << 12;
        // Zero acts as no limit, so it must not produce an empty paper.
        QTest::newRow("limit 0 keeps all") << 6 << 0 << 6;
        QTest::newRow("empty paper") << 0 << 3 << 0;
    }
    void preparePaper()
    {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, kept);
        // A fixed seed repeats the same shuffle on each run, so a failure can be reproduced.
        std::mt19937 random(42);
        const Paper prepared = UTMEMockSessionScreenState::preparePaper(
            paperOf(count), limit < 0 ? std::nullopt : std::optional<int>(limit), random);
        QCOMPARE(int(prepared.questions.size()), kept);
        // Collecting the original numbers in a set reveals a record picked twice: 10 kept from 50
        // must give 10 different values, each between 1 and 50.
        std::set<qint64> origins;
        for (int i = 0; i < kept; ++i) {
            const Json &record = prepared.questions[std::size_t(i)];
            QCOMPARE(json::intOf(json::at(record, "number")).value_or(-1), i + 1);
            // The paper's own number stays beside the shown one, for the service.
            QCOMPARE(json::intOf(json::at(record, "original_number")), json::intOf(json::at(record, "origin")));
            QCOMPARE(questionNumber(record), std::optional<qint64>(i + 1));
            // The two helpers read different numbers. If question 37 is shown third,
            // questionNumber gives 3 for the screen and serviceQuestionNumber gives 37, the number
            // under which the service knows it.
            QCOMPARE(serviceQuestionNumber(record), json::intOf(json::at(record, "origin")));
            origins.insert(json::readInt(json::at(record, "origin"), -1));
        }
        QCOMPARE(int(origins.size()), kept); // no record twice
        for (qint64 o : origins)
            QVERIFY(o >= 1 && o <= count);
    }

    void shuffles()
    {
        std::mt19937 random(7);
        const Paper prepared = UTMEMockSessionScreenState::preparePaper(paperOf(30), std::nullopt, random);
        // Counts the questions that left their place. A shuffle may leave some where they were, so
        // the test asks only for one move, not for thirty.
        int moved = 0;
        for (int i = 0; i < 30; ++i)
            moved += json::readInt(json::at(prepared.questions[std::size_t(i)], "origin"), -1) != i + 1;
        QVERIFY(moved > 0);
    }

    void clockText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Minutes are not folded into hours, so 10800 seconds read 180:00, while seconds are
        // padded to two digits. A negative value is shown as zero.
        QTest::newRow("65") << qint64(65) << "1:05";
        QTest::newRow("10800") << qint64(10800) << "180:00";
        QTest::newRow("0") << qint64(0) << "0:00";
        QTest::newRow("59") << qint64(59) << "0:59";
        QTest::newRow("below zero") << qint64(-5) << "0:00";
    }
    // The mock's global clock and the exam's share one formatter.
    void clockText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(zorvane::clockText(seconds), text);
    }

    void report_data()
    {
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<int>("totalSeconds");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("time");
        // The mean is taken over the percentages: (50 + 100) / 2 = 75. Time is turned into
        // minutes, 6000 / 60 = 100.
        QTest::newRow("mean, not pooled") << QList<double>{50.0, 100.0} << 6000 << "Average: 75%" << "Total time: 100 mins";
        // Both values lie on a half: 62.5 becomes 63, where rounding to even would give 62, and 90
        // seconds are 1.5 minutes, shown as 2.
        QTest::newRow("halves away from zero") << QList<double>{62.5} << 90 << "Average: 63%" << "Total time: 2 mins";
        // With no results the average is 0% rather than a division by zero, and the total time is
        // still shown.
        QTest::newRow("nothing submitted") << QList<double>{} << 10800 << "Average: 0%" << "Total time: 180 mins";
    }
    void report()
    {
        QFETCH(QList<double>, percents);
        QFETCH(int, totalSeconds);
        QFETCH(QString, average);
        QFETCH(QString, time);
        QVariantList results;
        // The counts disagree with the percentages on purpose: pooling 1 of 2 over the cards would
        // give 50%, not the 75% expected in the first row.
        for (double p : percents)
            results << QVariantMap{{"subject", "S"}, {"percent", p}, {"correct", 1}, {"total", 2}};
        UTMEMockSummaryScreenState summary;
        summary.setResults(results);
        summary.setTotalSeconds(totalSeconds);
        QCOMPARE(summary.averageText(), average);
        QCOMPARE(summary.totalTimeText(), time);
        QCOMPARE(summary.cards().size(), percents.size());
    }

    // Two subjects, 5 of 10 then 40 of 40: history entries with the mock group,
    // the report with the plain mean, and the pace after a quick first subject.
    void runsToReport_data()
    {
        QTest::addColumn<QString>("examBody");
        QTest::addColumn<QString>("group");
        QTest::newRow("UTME") << "UTME" << "utme";
        QTest::newRow("Post-UTME") << "POST_UTME_UNILAG" << "post_utme";
    }
    void runsToReport()
    {
        QFETCH(QString, examBody);
        QFETCH(QString, group);
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 50));
        m_server->onJson("GET", "/api/paper/12", 200, paperDocument(12, "Physics", 40));
        // The first subject gets an attempt on the service and the second is refused with a 500,
        // so one run shows both kinds of history entry.
        m_server->onJson("POST", "/api/papers/11/start", 201, R"({"attempt_id": 901})");
        m_server->onJson("POST", "/api/attempts/901/submit", 200, R"({"ok": true})");
        m_server->onJson("POST", "/api/papers/12/start", 500, R"({"message": "down"})");
        // Has to finish before the session starts, so that the run and its history belong to user
        // 5.
        await(AppSession::refreshMe());
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf(examBody, {{"English", 40, 11, 10}, {"Physics", 40, 12, std::nullopt}}));
        session.start();
        // The global clock starts at the sum of the subjects' minutes: (40 + 40) * 60 = 4800.
        QCOMPARE(session.globalRemaining(), 4800);
        QTRY_VERIFY(!session.loading());
        QCOMPARE(session.paper().questionCount(), 10);
        QCOMPARE(session.titleLine(), examBody + QStringLiteral(" • 1/2"));
        QCOMPARE(session.paceText(), QStringLiteral("On pace"));
        auto english = openExam(session);
        answerFirst(*english, 5);
        // Ten minutes pass on both clocks, which leaves 4800 - 600 = 4200 seconds, or 70:00. The
        // subject part of the line keeps showing its full 40 minutes.
        tickBoth(session, *english, 600);
        QCOMPARE(session.clockLine(), QStringLiteral("Global: 70:00 • English: 40 mins"));

        english->reviewBeforeSubmitting();
        english->submitFromSummary();
        // The submission and the next load run through the event loop, so the index is waited for
        // before loading is checked. Testing loading alone could pass while English is still the
        // current subject.
        QTRY_COMPARE(session.currentIndex(), 1);
        QTRY_VERIFY(!session.loading());
        QCOMPARE(session.paper().questionCount(), 40);
        // English had 40 minutes and took 10, so the student is 30 minutes ahead.
        QCOMPARE(session.paceText(), QStringLiteral("30 min ahead"));
        std::vector<Json> history = AttemptHistoryStore::readAll(5);
        QCOMPARE(history.size(), std::size_t(1));
        QCOMPARE(json::readText(history[0], "mock_group"), group.toStdString());
        QCOMPARE(json::readText(history[0], "attempt_id"), std::string("901"));
        // The body comes from the paper, which says UTME in both rows, while the group above
        // follows the plan. The Post-UTME row would fail if the two were mixed up.
        QCOMPARE(json::readText(history[0], "exam_body"), std::string("UTME"));
        QCOMPARE(history[0]["percent"].get<double>(), 50.0);

        auto physics = openExam(session);
        answerFirst(*physics, 40);
        physics->reviewBeforeSubmitting();
        physics->submitFromSummary();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        // This is the time the plan allows, not the time spent: only 600 seconds have been ticked.
        QCOMPARE(args.value("totalSeconds").toInt(), 4800);
        const QVariantList results = args.value("results").toList();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].toMap().value("total").toInt(), 10);
        QCOMPARE(results[0].toMap().value("correct").toInt(), 5);
        QCOMPARE(AttemptHistoryStore::readAll(5).size(), std::size_t(2));
        // Entries are read newest first, so index 0 is Physics. Its start was refused, so it has
        // no attempt id, but the sitting is recorded all the same.
        QVERIFY(json::at(AttemptHistoryStore::readAll(5)[0], "attempt_id").is_null());
        // The run is over: nothing is left to resume.
        QVERIFY(!MockRunStore::load(QStringLiteral("5")));

        UTMEMockSummaryScreenState summary;
        summary.setResults(results);
        summary.setTotalSeconds(args.value("totalSeconds").toInt());
        // The plain mean of 50 and 100 is 75. Pooling the answers, 45 right of 50, would give 90%.
        QCOMPARE(summary.averageText(), QStringLiteral("Average: 75%"));
        QCOMPARE(summary.cards()[0].toMap().value("scoreLine").toString(), QStringLiteral("5/10 correct"));
        // Cards are indexed from 0 in the order of the results, so this opens Physics.
        summary.openResult(1);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("examResult"));
        const QVariantMap resultArgs = Navigator::instance()->entries().back().args;
        // The result screen is told which recorded sitting it shows.
        const std::string sitting = json::readText(AttemptHistoryStore::readAll(5)[0], "sitting_id", "");
        // Both ids falling back to an empty text would also compare equal, so the id is first
        // shown to exist.
        QVERIFY(!sitting.empty());
        QCOMPARE(resultArgs.value("sittingId").toString().toStdString(), sitting);
        QVERIFY(json::readText(AttemptHistoryStore::readAll(5)[1], "sitting_id", "") != sitting);
        QCOMPARE(resultArgs.value("paper").value<PaperRef>().subject(), QStringLiteral("Physics"));
        QCOMPARE(resultArgs.value("answers").toList().size(), 40);
        summary.done();
        // Leaving the report clears what lies above the shell, including the result screen opened
        // on top of it.
        QCOMPARE(Navigator::instance()->routes(), QStringList{"shell"});
    }

    // The subject's images come with its paper, and each shuffled question
    // finds its own by the paper's number, never by the one it shows.
    void assetsLoadedAndMatchedByOwnNumber()
    {
        m_server->onJson("GET", "/api/paper/13", 200, paperDocument(13, "Physics", 6));
        m_server->onJson("GET", "/api/paper/13/paper_assets", 200,
                         R"({"assets": [{"scope": "question", "question_number": 3, "asset_url": "three.png"},
                                        {"scope": "option", "question_number": 5, "option_key": "B", "asset_url": "five-b.png"}]})");
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf("UTME", {{"Physics", 10, 13, std::nullopt}}));
        session.start();
        QTRY_VERIFY(!session.loading());
        // Read as soon as loading ends, so the session has to store the assets before it reports
        // the paper as ready.
        const std::vector<Json> stored = PaperAssetStore::getAssets(13);
        QCOMPARE(stored.size(), std::size_t(2));
        Json assets = Json::array();
        for (const Json &a : stored)
            assets.push_back(a);
        // Counts the images found over the whole paper. Without the total, a paper that had lost
        // questions 3 and 5 would pass the checks in the loop.
        int matched = 0;
        for (const Json &record : session.paper().paper()->questions) {
            const qint64 own = json::readInt(json::at(record, "origin"), -1);
            const QStringList images =
                QuestionCardState::questionImageAddresses(QuestionCardState::assetsForQuestion(record, assets));
            const QStringList options =
                QuestionCardState::optionImageAddresses(QuestionCardState::assetsForQuestion(record, assets), "B");
            // Should question 3 be shown as number 5, it must still get three.png and must not
            // pick up the option image meant for the paper's question 5.
            QCOMPARE(images.size(), own == 3 ? 1 : 0);
            QCOMPARE(options.size(), own == 5 ? 1 : 0);
            matched += images.size() + options.size();
        }
        QCOMPARE(matched, 2);
    }

    void oneSubjectWithoutUserGoesStraightToReport()
    {
        // Replaces the reply from init with a record that has no id, and refreshMe is not called
        // either, so the run has no user to file its history under.
        m_server->onJson("GET", "/api/me", 200, R"({"name": "No id"})");
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 4));
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf("UTME", {{"English", 5, 11, std::nullopt}}));
        session.start();
        QTRY_VERIFY(!session.loading());
        auto exam = openExam(session);
        answerFirst(*exam, 4);
        // Submits straight from the questions, without the review step that the longer run above
        // goes through.
        exam->submitAsItStands();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        QCOMPARE(Navigator::instance()->entries().back().args.value("results").toList().size(), 1);
        // The result still reaches the report through the route arguments; only the history entry
        // needs a user.
        QVERIFY(AttemptHistoryStore::readAll(5).empty());
    }

    // Loading a paper and handing a subject over do not spend the student's time.
    void clockRunsOnlyWhileQuestionsAreOnScreen()
    {
        m_server->on("GET", "/api/paper/11", {200, {}, {}, true});
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf("UTME", {{"English", 1, 11, std::nullopt}}));
        session.start();
        // Twice the one-minute allowance is ticked away. A clock that also ran during loading
        // would have reached zero and ended the run.
        for (int i = 0; i < 120; ++i)
            session.tick();
        QCOMPARE(session.globalRemaining(), 60);
        QVERIFY(session.loading());
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSession"));
    }

    void clockFollowsTimeNotTicks()
    {
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 3));
        UTMEMockSessionScreenState session;
        // The session's timer is left on here, unlike in the other session tests, because real
        // elapsed time is what is measured.
        session.setPlan(planOf("UTME", {{"English", 30, 11, std::nullopt}}));
        session.start();
        QTRY_VERIFY(!session.loading());
        auto exam = openExam(session, true);
        session.tick(); // the questions are on screen: the clock starts
        // The interface thread is busy for three seconds: no tick runs.
        QThread::sleep(3);
        // A single tick has to account for the whole pause. Taking one second per tick would leave
        // about 1799 instead of at most 1797.
        session.tick();
        // An upper bound rather than an exact value, since a slow machine may spend more than
        // three seconds.
        QVERIFY2(session.globalRemaining() <= 1800 - 3, qPrintable(QString::number(session.globalRemaining())));
        // Both timers are live in this test, so each screen is detached before it goes out of
        // scope.
        session.detach();
        exam->detach();
    }

    void loadFailureShowsError()
    {
        m_server->onJson("GET", "/api/paper/11", 500, R"({"message":"down"})");
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf("UTME", {{"Chemistry", 30, 11, std::nullopt}}));
        session.start();
        // Loading ends on failure too; only the missing paper and the error text tell it from
        // success.
        QTRY_VERIFY(!session.loading());
        QVERIFY(!session.paper().valid());
        QCOMPARE(session.error(), QStringLiteral("Failed to load paper for Chemistry"));
        session.closeError();
        QVERIFY(session.error().isEmpty());
        // No questions on screen: no time is spent.
        session.tick();
        // The full 30 * 60 seconds remain although the clock was ticked, even with the error
        // message already closed.
        QCOMPARE(session.globalRemaining(), 1800);
        // The back arrow ends the run, with nothing to report.
        session.leave();
        // With no exam attached, leaving goes to the report at once. With a subject on screen it
        // raises the exit warning first, as the "back" row further down shows.
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        QVERIFY(Navigator::instance()->entries().back().args.value("results").toList().isEmpty());
        // No user was loaded in this test, so a run left behind would be looked up under "guest".
        QVERIFY(!MockRunStore::load(QStringLiteral("guest")));
    }

    void closedWhileLoadingDoesNothing()
    {
        m_server->onJson("GET", "/api/paper/11", 500, R"({"message":"down"})");
        auto session = std::make_unique<UTMEMockSessionScreenState>();
        session->setTimerEnabled(false);
        session->setPlan(planOf("UTME", {{"Chemistry", 30, 11, std::nullopt}}));
        session->start();
        // The request is still under way. Detaching first lets go of it, so that its late reply
        // finds no session to act on.
        session->detach();
        session.reset();
        // Gives the failing reply time to arrive. Had it still been handled, the route could have
        // changed or the destroyed session been used.
        QTest::qWait(200);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSession"));
    }

    // When the cumulative clock ends, or the student quits after the warning,
    // the subject on screen is submitted as it stands and reaches the report
    // and the history with the subjects before it.
    void runEndsWithTheSubjectOnScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cumulative clock at 0:00") << "clock";
        QTest::newRow("QUIT after the warning") << "quit";
        QTest::newRow("back arrow, then QUIT") << "back";
    }
    void runEndsWithTheSubjectOnScreen()
    {
        QFETCH(QString, how);
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 4));
        m_server->onJson("GET", "/api/paper/12", 200, paperDocument(12, "Physics", 4));
        m_server->onJson("GET", "/api/papers/12/exam-body", 200, R"({"exam_body": "UTME"})");
        // The service is down: both subjects wait in the outbox.
        m_server->onJson("POST", "/api/papers/11/start", 503, R"({"message": "down"})");
        m_server->onJson("POST", "/api/papers/12/start", 503, R"({"message": "down"})");
        await(AppSession::refreshMe());
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        // One minute for each subject gives a global clock of 120 seconds, short enough to be
        // ticked down to its end.
        session.setPlan(planOf("UTME", {{"English", 1, 11, std::nullopt}, {"Physics", 1, 12, std::nullopt}}));
        session.start();
        QTRY_VERIFY(!session.loading());
        auto english = openExam(session);
        answerFirst(*english, 4);
        tickBoth(session, *english, 10);
        english->submitAsItStands();
        QTRY_COMPARE(session.currentIndex(), 1);
        QTRY_VERIFY(!session.loading());
        auto physics = openExam(session);
        QCOMPARE(physics->remainingSeconds(), 60);
        // English used 10 of the 120 seconds, so 110 remain. Physics still gets its own 60: time
        // saved on one subject stays on the global clock and is not added to the next one.
        QCOMPARE(session.globalRemaining(), 110);
        answerFirst(*physics, 2);
        // Physics reaches zero after 60 ticks and the run after 110, so 111 passes both limits by
        // at least one second.
        if (how == "clock") {
            // The subject's own clock ends first; its dialog waits, the run's clock does not.
            tickBoth(session, *physics, 111);
        } else {
            // The back arrow belongs to the session and the QUIT request to the exam, yet both
            // have to raise the same warning on the exam screen.
            if (how == "back")
                session.leave();
            else
                physics->requestExit();
            QTRY_COMPARE(physics->dialog(), ExamScreenState::ExitWarning);
            // The exam emits quitRequested, and the connection made in openExam turns that into
            // the end of the run.
            physics->quit();
        }
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        const QVariantList results = Navigator::instance()->entries().back().args.value("results").toList();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[1].toMap().value("subject").toString(), QStringLiteral("Physics"));
        // Two of the four questions were answered, both with A. The unanswered ones count as not
        // correct and do not hold the submission back.
        QCOMPARE(results[1].toMap().value("correct").toInt(), 2);
        QCOMPARE(AttemptHistoryStore::readAll(5).size(), std::size_t(2));
        // A finished run has to leave the store, or the student could resume it and sit the same
        // subject again.
        QVERIFY(!MockRunStore::load(QStringLiteral("5")));
        // Each subject, the one cut short too, is kept for the service once.
        QList<qint64> kept;
        for (const SubmissionOutbox::Entry &e : SubmissionOutbox::entries())
            kept << e.paperId;
        // The order of the outbox is not part of the check, so the ids are sorted. They are kept
        // in a list, not a set, so that a subject queued twice would show up.
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept, (QList<qint64>{11, 12}));
    }

    // A run left without an end (the window closed, a crash, a kill: no
    // detach at all here) resumes at its subject, on the same questions in the
    // same order, with the answers and both clocks as last saved.
    void runResumesAfterAKill()
    {
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 6));
        m_server->onJson("GET", "/api/paper/12", 200, paperDocument(12, "Physics", 8));
        await(AppSession::refreshMe());
        // These outlive the block below, which destroys the first session and its exam before the
        // second one starts.
        QString runId;
        QList<qint64> order;
        {
            UTMEMockSessionScreenState session;
            session.setTimerEnabled(false);
            session.setPlan(planOf("UTME", {{"English", 10, 11, std::nullopt}, {"Physics", 10, 12, std::nullopt}}));
            session.start();
            runId = session.runId();
            QTRY_VERIFY(!session.loading());
            auto english = openExam(session);
            answerFirst(*english, 6);
            tickBoth(session, *english, 30);
            english->submitAsItStands();
            QTRY_COMPARE(session.currentIndex(), 1);
            QTRY_VERIFY(!session.loading());
            // Taken before anything is answered. The order is random, so it has to be saved with
            // the run and cannot be worked out again.
            order = UTMEMockSessionScreenState::orderOf(*session.paper().paper());
            auto physics = openExam(session);
            // A place other than the first and an answer other than A cannot be mistaken for a
            // fresh screen's starting values.
            physics->jumpTo(3);
            physics->choose(QStringLiteral("C"));
            // Twenty is a multiple of five, so the last save falls on the last tick and the
            // restored clocks can be compared exactly.
            tickBoth(session, *physics, 20); // saved at each fifth second
            // Killed here: no detach, nothing saved on the way out.
        }
        QCOMPARE(AttemptHistoryStore::readAll(5).size(), std::size_t(1));
        UTMEMockSessionScreenState resumed;
        resumed.setTimerEnabled(false);
        // No plan is set: the subjects, their minutes and the position come from the stored run of
        // the current user.
        resumed.setResume(true);
        resumed.start();
        QTRY_VERIFY(!resumed.loading());
        QCOMPARE(resumed.runId(), runId);
        QCOMPARE(resumed.currentIndex(), 1);
        // Two subjects of 10 minutes make 1200 seconds. English took 30 of them and Physics 20
        // before the stop.
        QCOMPARE(resumed.globalRemaining(), 1200 - 50);
        QCOMPARE(UTMEMockSessionScreenState::orderOf(*resumed.paper().paper()), order);
        auto physics = openExam(resumed);
        QCOMPARE(physics->currentIndex(), 3);
        QCOMPARE(physics->selectedLetter(), QStringLiteral("C"));
        QCOMPARE(physics->answeredCount(), 1);
        // Only the 20 seconds spent on Physics count here; the 30 spent on English touch the
        // global clock alone.
        QCOMPARE(physics->remainingSeconds(), 600 - 20);
        physics->submitAsItStands();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSummary"));
        const QVariantList results = Navigator::instance()->entries().back().args.value("results").toList();
        QCOMPARE(results.size(), 2);
        // English was scored before the stop, so its six right answers have to come from the
        // stored run and not from a new sitting.
        QCOMPARE(results[0].toMap().value("correct").toInt(), 6);
        // The finished subject's questions came back from the device, for its full result.
        QVERIFY(results[0].toMap().value("paper").value<PaperRef>().valid());
        // Resuming adds an entry for Physics only. A third entry would mean that English had been
        // recorded again.
        QCOMPARE(AttemptHistoryStore::readAll(5).size(), std::size_t(2));
    }

    // A new mock after one left unfinished starts afresh: nothing of the
    // other run's subject is restored onto its own.
    void aNewRunStartsFresh()
    {
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "English", 6));
        await(AppSession::refreshMe());
        // Both runs share the user, the plan and the paper, so only the run id can keep the first
        // one's answers away from the second.
        const MockPlan plan = planOf("UTME", {{"English", 10, 11, std::nullopt}});
        {
            UTMEMockSessionScreenState first;
            first.setTimerEnabled(false);
            first.setPlan(plan);
            first.start();
            QTRY_VERIFY(!first.loading());
            auto exam = openExam(first);
            answerFirst(*exam, 3);
            tickBoth(first, *exam, 30);
            first.detach(); // the window closed
            exam->detach();
        }
        // Shows that an unfinished run really is stored at this point; without it the fresh start
        // below would prove nothing.
        QVERIFY(MockRunStore::load(QStringLiteral("5")));
        UTMEMockSessionScreenState second;
        second.setTimerEnabled(false);
        second.setPlan(plan);
        second.start();
        QTRY_VERIFY(!second.loading());
        auto exam = openExam(second);
        QCOMPARE(exam->answeredCount(), 0);
        QCOMPARE(exam->currentIndex(), 0);
        // The full 10 * 60 seconds, although the first run had already used 30 on the same paper.
        QCOMPARE(exam->remainingSeconds(), 600);
        QCOMPARE(second.globalRemaining(), 600);
        // The new run has taken the unfinished one's place in the store, so a later resume for
        // this user finds the second run.
        QCOMPARE(MockRunStore::load(QStringLiteral("5"))->id, second.runId());
    }

    // The subject's own minutes drive the exam screen's countdown and the title.
    void subjectMinutesDriveTheExam()
    {
        m_server->onJson("GET", "/api/paper/11", 200, paperDocument(11, "Physics", 3));
        m_server->onJson("GET", "/api/papers/11/exam-body", 200, R"({"exam_body":"UTME"})");
        UTMEMockSessionScreenState session;
        session.setTimerEnabled(false);
        session.setPlan(planOf("UTME", {{"Physics", 40, 11, std::nullopt}}));
        session.start();
        QTRY_VERIFY(!session.loading());
        // The paper keeps its own 60 minutes; the plan's 40 are carried beside it and do not
        // overwrite it.
        QCOMPARE(session.paper().durationMinutes(), 60);
        QCOMPARE(session.currentMinutes(), 40);
        QVERIFY(session.clockLine().endsWith(QStringLiteral("Physics: 40 mins")));
        // Built by hand rather than through openExam, as the allowance can be read without
        // attaching or starting the exam.
        ExamScreenState exam;
        exam.setPaper(session.paper());
        exam.setMockMode(true);
        exam.setMinutes(session.currentMinutes());
        // 40 * 60 = 2400 seconds; the paper's own 60 minutes would give 3600.
        QCOMPARE(exam.allowanceSeconds(), 2400);
        // The exam screen asks for its exam body as the paper is set; let it finish.
        const auto examBodyAsked = [this] {
            for (const auto &r : m_server->requests())
                if (r.path == "/api/papers/11/exam-body")
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(examBodyAsked(), 5000);
        // The server lists the request once it has arrived, which is before the exam has its
        // reply. The short wait lets that reply come back while the exam still exists.
        QTest::qWait(100);
    }

private:
    // Declared before the server, so the environment is destroyed after it even if cleanup has not
    // run.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_MAIN(TstMockSession)
#include "tst_mock_session.moc"
