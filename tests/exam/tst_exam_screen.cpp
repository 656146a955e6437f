#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"
#include "core/services/submission_outbox.h"
#include "core/services/token_store.h"
#include "features/exam/session/exam_screen_state.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// A paper of n objective questions numbered 1..n (answer A each).
PaperRef objectivePaper(int n, qint64 id = 12, int minutes = 40, const char *type = "Objective")
{
    Json questions = Json::array();
    for (int i = 1; i <= n; ++i)
        questions.push_back({{"number", i}, {"question", "Q" + std::to_string(i)}, {"options", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}},
                             {"answer", "A"}});
    Json doc = {{"id", id}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"year", 2020}, {"duration_minutes", minutes},
                {"paper_type", type}, {"sections", {{{"questions", questions}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

PaperRef theoryPaper()
{
    Json q3 = {{"number", 3}, {"question", "Explain"},
               {"sub_questions", {{{"label", "a"}}, {{"label", "b"}, {"children", {{{"label", "i"}}, {{"label", "ii"}}}}}}}};
    Json q4 = {{"number", 4}, {"question", "Define"}};
    Json doc = {{"id", 30}, {"exam_body", "WAEC"}, {"subject", "Biology"}, {"year", 2019}, {"duration_minutes", 60},
                {"paper_type", "Theory"}, {"sections", {{{"questions", {q3, q4}}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

} // namespace

class TstExamScreen : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save("tok"));
        m_server->onJson("POST", "/api/papers/12/start", 201, R"({"attempt_id": 881})");
        Navigator::instance()->pushAndRemoveAll("exam");
    }
    void cleanup()
    {
        // Let the exam-body lines still in flight come back before the server goes.
        QTest::qWait(100);
        m_server.reset();
        m_env.reset();
    }

    void clockAndSaves()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        QCOMPARE(s.timerText(), QString("40:00"));
        test::await(s.startUp());
        QCOMPARE(s.attemptId(), std::optional<qint64>(881));
        s.tick();
        QCOMPARE(s.timerText(), QString("39:59"));
        for (int i = 0; i < 4; ++i)
            s.tick();
        QCOMPARE(s.remainingSeconds(), 2395);
        QCOMPARE(json::readInt((*ExamStateStore::restore(12))["remainingSeconds"], -1), qint64(2395)); // saved at 39:55
        s.tick();
        QCOMPARE(json::readInt((*ExamStateStore::restore(12))["remainingSeconds"], -1), qint64(2395)); // not at 39:54
        s.choose("B");
        QCOMPARE(json::readInt((*ExamStateStore::restore(12))["remainingSeconds"], -1), qint64(2394)); // every answer saves
        QSignalSpy header(&s, &ExamScreenState::headerChanged);
        s.next();
        QCOMPARE(header.count(), 1); // the header line follows the move
        QVERIFY(s.headerLine().startsWith("QUESTION 2 OF 3"));
        QCOMPARE(json::readInt((*ExamStateStore::restore(12))["currentIndex"], -1), qint64(1)); // every move saves
    }

    void allowanceAndWarning_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("warning");
        QTest::newRow("paper's 40 minutes") << 0 << 0 << "40:00" << false;
        QTest::newRow("25 given") << 25 << 0 << "25:00" << false;
        QTest::newRow("5:00 still calm") << 5 << 0 << "5:00" << false;
        QTest::newRow("4:59 warns") << 5 << 1 << "4:59" << true;
        QTest::newRow("90 minutes unpadded") << 90 << 0 << "90:00" << false;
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
        test::await(s.startUp());
        for (int i = 0; i < ticks; ++i)
            s.tick();
        QCOMPARE(s.timerText(), shown);
        QCOMPARE(s.timerWarning(), warning);
    }

    void restoresWhereItWasLeft()
    {
        AnswerMap saved;
        saved.set(2, "C");
        ExamStateStore::save(12, 7, 1234, saved, 881, {});
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(10));
        test::await(s.startUp());
        QCOMPARE(s.currentIndex(), 7);
        QCOMPARE(s.timerText(), QString("20:34"));
        QCOMPARE(s.attemptId(), std::optional<qint64>(881));
        for (const auto &r : m_server->requests())
            QVERIFY(r.path != "/api/papers/12/start"); // no new attempt
        QCOMPARE(s.headerLine().left(17), QString("QUESTION 8 OF 10"));
    }

    void restoredIndexOutsideThePaperIsBroughtIntoRange()
    {
        ExamStateStore::save(12, 99, 100, {}, 5, {});
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startUp());
        QCOMPARE(s.currentIndex(), 2);
    }

    void answeringAndMoving()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startUp());
        QVERIFY(s.isLastQuestion()); // a one-question paper shows only FINISH
        QVERIFY(!s.canGoBack());
        s.choose("B");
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
        QTest::newRow("empty") << "" << true;
        QTest::newRow("padded objective") << " objective" << true; // lower-cased, not trimmed
        QTest::newRow("absent") << "<absent>" << false;
    }
    void paperKinds()
    {
        QFETCH(QString, type);
        QFETCH(bool, theory);
        const std::optional<QString> t = type == "<absent>" ? std::nullopt : std::optional<QString>(type);
        QCOMPARE(ExamScreenState::isTheoryPaperType(t), theory);
    }

    void theoryPaper_()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(theoryPaper());
        QVERIFY(s.isTheoryPaper());
        QCOMPARE(ExamScreenState::theoryKeysForQuestion(s.paper().paper()->questions[0]), QStringList({"3.a", "3.b.i", "3.b.ii"}));
        QCOMPARE(s.currentTheoryKeys(), QStringList({"3.a", "3.b.i", "3.b.ii"}));
        s.choose("A"); // options are inert
        QVERIFY(s.answers().empty());
        QVERIFY(!s.palette().first().toMap().value("answered").toBool());
        s.setTheoryAnswer("3.a", "Diffusion");
        QVERIFY(s.palette().first().toMap().value("answered").toBool()); // one part answered shows green
        QVERIFY(s.hasUnansweredQuestions());
        s.setTheoryAnswer("3.b.i", "x");
        s.setTheoryAnswer("3.b.ii", "   ");
        QVERIFY(s.hasUnansweredQuestions()); // white space is no answer
        s.setTheoryAnswer("3.b.ii", "y");
        s.next();
        QCOMPARE(s.currentTheoryKeys(), QStringList({"4"})); // no parts: keyed by its number
        s.setTheoryAnswer("4", "z");
        QVERIFY(!s.hasUnansweredQuestions());
        QCOMPARE((*ExamStateStore::restore(30))["theoryAnswers"]["3.a"].get<std::string>(), std::string("Diffusion"));
        test::await(s.submitExam());
        QCOMPARE(s.dialog(), ExamScreenState::FinishTheory);
        s.finishTheory();
        QCOMPARE(Navigator::instance()->currentRoute(), QString("theoryResult"));
        QCOMPARE(ExamStateStore::restore(30), std::nullopt);
    }

    void directSubmission()
    {
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startUp());
        s.jumpTo(2);
        s.choose("C");
        s.jumpTo(0);
        s.choose("A");
        s.jumpTo(1);
        s.choose("B");
        for (int i = 0; i < 1800; ++i)
            s.tick();
        test::await(s.submitExam());
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"3":"C","1":"A","2":"B"},"time_spent_seconds":1800})"));
        QCOMPARE(Navigator::instance()->routes(), QStringList({"examResult"}));
        QCOMPARE(ExamStateStore::restore(12), std::nullopt);
        QVERIFY(!s.running());
        s.tick(); // no second submission
        QCOMPARE(Navigator::instance()->routes(), QStringList({"examResult"}));
    }

    void failedSubmissionIsKeptForLater()
    {
        m_server->onJson("POST", "/api/attempts/881/submit", 503, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startUp());
        s.choose("A");
        test::await(s.submitExam());
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examResult")); // the student still sees a result
        QCOMPARE(SubmissionOutbox::entries().size(), size_t(1));
        QCOMPARE(SubmissionOutbox::entries().front().attemptId, std::optional<qint64>(881));
    }

    void attemptStartRetriedAtSubmission()
    {
        m_server->onJson("POST", "/api/papers/12/start", 500, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(1));
        test::await(s.startUp());
        QCOMPARE(s.attemptId(), std::nullopt);
        m_server->onJson("POST", "/api/papers/12/start", 201, R"({"attempt_id": 900})");
        m_server->onJson("POST", "/api/attempts/900/submit", 200, "{}");
        s.choose("A");
        test::await(s.submitExam());
        QCOMPARE(m_server->requests().last().path, QByteArray("/api/attempts/900/submit"));
        QCOMPARE(ExamStateStore::restore(12), std::nullopt); // nothing saved during submission
        QVERIFY(SubmissionOutbox::entries().empty());
    }

    void incompleteExam_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("handed");
        QTest::newRow("mock of 30 minutes") << 30 << 1800;
        QTest::newRow("no minutes given") << 0 << 0;
    }
    void incompleteExam()
    {
        QFETCH(int, minutes);
        QFETCH(int, handed);
        m_server->onJson("POST", "/api/attempts/881/submit", 200, "{}");
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(minutes);
        qint64 got = -1;
        s.setOnCompleted([&](AnswerMap, qint64 timeSpent, std::optional<qint64>) -> QCoro::Task<void> {
            got = timeSpent;
            co_return;
        });
        test::await(s.startUp());
        s.choose("A");
        for (int i = 0; i < 720; ++i)
            s.tick();
        test::await(s.submitExam());
        QCOMPARE(s.dialog(), ExamScreenState::IncompleteExam);
        s.closeDialog(); // GO BACK: the exam goes on
        QCOMPARE(s.dialog(), ExamScreenState::NoDialog);
        test::await(s.submitExam());
        test::await(s.finalizeSubmission());
        QCOMPARE(got, qint64(handed));
        // The attempt still reaches the service, with the time actually spent.
        QCOMPARE(m_server->requests().last().body, QByteArray(R"({"answers":{"1":"A"},"time_spent_seconds":720})"));
    }

    void timeUpWithUnansweredOpensIncompleteOnce()
    {
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(2));
        s.setMinutes(1);
        test::await(s.startUp());
        QSignalSpy dialogs(&s, &ExamScreenState::dialogChanged);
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
        QTest::newRow("C chooses") << int(Qt::Key_C) << false << "C" << 1;
        QTest::newRow("E chooses") << int(Qt::Key_E) << false << "E" << 1;
        QTest::newRow("N moves on") << int(Qt::Key_N) << false << "" << 2;
        QTest::newRow("right moves on") << int(Qt::Key_Right) << false << "" << 2;
        QTest::newRow("P goes back") << int(Qt::Key_P) << false << "" << 0;
        QTest::newRow("left goes back") << int(Qt::Key_Left) << false << "" << 0;
        QTest::newRow("typing in a field") << int(Qt::Key_C) << true << "" << 1;
        QTest::newRow("F is no option") << int(Qt::Key_F) << false << "" << 1;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, inTextField);
        QFETCH(QString, letter);
        QFETCH(int, index);
        ExamScreenState s;
        s.setTimerEnabled(false);
        s.setPaper(objectivePaper(3));
        test::await(s.startUp());
        s.jumpTo(1);
        s.handleKey(key, inTextField);
        QCOMPARE(s.selectedLetter(), letter.isEmpty() ? QString() : letter);
        QCOMPARE(s.currentIndex(), index);
        QVERIFY(s.handleKey(Qt::Key_S, false));
        QCOMPARE(s.dialog(), ExamScreenState::ConfirmSubmit);
    }

    void exitWarningTexts()
    {
        ExamScreenState s;
        s.setPaper(objectivePaper(1));
        QCOMPARE(s.exitText(), QString("Your progress will be lost if you leave now."));
        s.setMockMode(true);
        QCOMPARE(s.exitText(), QString("Mock Exam mode is strict. If you quit now, this attempt counts as FAILED."));
        test::await(s.showExitWarning()); // the exam-body line answers 404 here
        QCOMPARE(s.dialog(), ExamScreenState::ExitWarning);
        s.quit();
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examDashboard"));
        QCOMPARE(Navigator::instance()->entries().back().args.value("examBody").toString(), QString("Unknown"));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstExamScreen)
#include "tst_exam_screen.moc"
