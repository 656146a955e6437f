// The result screen's figures, its topic tiles and the one history entry.
#include "core/models/paper.h"
#include "core/models/percent.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/results/exam_result_screen_state.h"
#include "core/models/view_values.h"
#include "support/papers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;

namespace {

// total questions answered "A"; the first `correct` answered right, the rest "B".
// topics cycles through the given names.
PaperRef paperOf(int total, QStringList topics = {"T"})
{
    Json questions = Json::array();
    // Topics repeat in turn: four questions over Waves and Heat put 1 and 3 under Waves, 2 and 4
    // under Heat. The list needs at least one name, as its size is the divisor.
    for (int i = 1; i <= total; ++i)
        questions.push_back({{"number", i}, {"question", "Q"}, {"options", {{"A", "a"}, {"B", "b"}}}, {"answer", "A"},
                             {"topic", topics[(i - 1) % topics.size()].toStdString()}});
    return test::paperRef(questions);
}

// Pairs of question number and letter, the shape setAnswers() takes. answersOf(4, 3) gives "A" to
// questions 1 to 3 and "B" to 4, so with the two topics above Waves is fully right and Heat half
// right.
QVariantList answersOf(int total, int correct)
{
    QVariantList out;
    for (int i = 1; i <= total; ++i)
        out << QVariant(QVariantList{i, i <= correct ? "A" : "B"});
    return out;
}

} // namespace

// The state object is driven without a window. The tests of figures set a paper and answers and
// read the texts. The history tests also call drawn(), as a shown screen would, let the scripted
// server say who is signed in, and read AttemptHistoryStore for user 5. Environment and server are
// new for each row.
class TstResultScreen : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The session belongs to the whole process, so a user known from an earlier row would
        // otherwise still count here.
        AppSession::reset();
    }
    void cleanup()
    {
        // Gives events still under way a turn before the server and then the environment are taken
        // down.
        QTest::qWait(50);
        m_server.reset();
        m_env.reset();
    }

    void figures_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("accuracy");
        QTest::addColumn<QString>("missed");
        QTest::addColumn<QString>("readiness");
        QTest::addColumn<bool>("green");
        // With no questions there is nothing to divide by: the percentage has to be 0, not "not a
        // number".
        QTest::newRow("empty paper") << 0 << 0 << "0 / 0 correct" << "RECHARGING" << "0%" << "0" << "Soon" << false;
        // 13 ÷ 20 is 65: past the mark for a green ring but still Soon, whereas 80 in the next row
        // is Ready.
        QTest::newRow("65 is Soon") << 20 << 13 << "13 / 20 correct" << "ON THE MOVE" << "65%" << "7" << "Soon" << true;
        QTest::newRow("80 is LEGENDARY") << 10 << 8 << "8 / 10 correct" << "LEGENDARY" << "80%" << "2" << "Ready" << true;
        // Half marks are enough for ON THE MOVE but not for the green ring. That needs 60, as the
        // next row shows.
        QTest::newRow("50 is ON THE MOVE") << 10 << 5 << "5 / 10 correct" << "ON THE MOVE" << "50%" << "5" << "Soon" << false;
        QTest::newRow("60 is a green ring") << 10 << 6 << "6 / 10 correct" << "ON THE MOVE" << "60%" << "4" << "Soon" << true;
        // 19 ÷ 40 is 47.5, shown as 48%. Rounding up doesn't lift the badge over the limit of 50.
        QTest::newRow("just under 50 recharges") << 40 << 19 << "19 / 40 correct" << "RECHARGING" << "48%" << "21" << "Soon" << false;
        // 23 ÷ 40 is a true half that floating point holds as 57.4999…; a topic
        // of 23 of 40 stays 57 by its own rule, the whole attempt shows 58.
        QTest::newRow("23 of 40, a half, shows 58") << 40 << 23 << "23 / 40 correct" << "ON THE MOVE" << "58%" << "17" << "Soon" << false;
        // 29 ÷ 50 × 100 comes out as 57.99999999999999 in floating point, so cutting off the
        // decimals would show 57.
        QTest::newRow("29 of 50 shows 58, not 57") << 50 << 29 << "29 / 50 correct" << "ON THE MOVE" << "58%" << "21" << "Soon" << false;
    }
    void figures()
    {
        QFETCH(int, total);
        QFETCH(int, correct);
        ExamResultScreenState s;
        s.setPaper(paperOf(total));
        s.setAnswers(answersOf(total, correct));
        QTEST(s.correctLine(), "line");
        QTEST(s.badgeWord(), "badge");
        QTEST(s.accuracyText(), "accuracy");
        QTEST(s.missedText(), "missed");
        QTEST(s.readinessText(), "readiness");
        QTEST(s.ringGreen(), "green");
        // An empty paper has no topics either, so there are no tiles and no advice on what to
        // focus on.
        if (total == 0) {
            QCOMPARE(s.percent(), 0.0);
            QVERIFY(s.topicTiles().isEmpty());
            QVERIFY(s.focusText().isEmpty());
        }
    }

    // The one rounding of every percentage shown: halves up, floating error forgiven.
    void rounding_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("57.5 up") << 57.5 << qint64(58);
        QTest::newRow("57.49 down") << 57.49 << qint64(57);
        // Sets the limit of the forgiveness: 57.4999 lies 0.0001 under the half and must go down,
        // while 23 ÷ 40 × 100 misses it by less than a millionth of a millionth and must go up.
        QTest::newRow("57.4999 down") << 57.4999 << qint64(57);
        QTest::newRow("0.5 up") << 0.5 << qint64(1);
        QTest::newRow("29/50 computed") << 29.0 / 50.0 * 100.0 << qint64(58);
        QTest::newRow("23/40 computed, a half") << 23.0 / 40.0 * 100.0 << qint64(58);
        QTest::newRow("mastery 0.58 as a fraction") << 0.58 * 100.0 << qint64(58);
        QTest::newRow("1/3 computed") << 1.0 / 3.0 * 100.0 << qint64(33);
        QTest::newRow("2/3 computed") << 2.0 / 3.0 * 100.0 << qint64(67);
        QTest::newRow("100") << 100.0 << qint64(100);
        QTest::newRow("0") << 0.0 << qint64(0);
        // Needs a case of its own, because converting a NaN to an integer has no defined result in
        // C++.
        QTest::newRow("not a number") << std::nan("") << qint64(0);
    }
    void rounding()
    {
        QFETCH(double, percent);
        // QTEST demands the same type on both sides, hence the cast to the column's qint64.
        QTEST(qint64(wholePercent(percent)), "shown");
    }

    // The rows stand on both sides of the two limits: 70 is the lowest Mastered and 40 the lowest
    // Improving.
    void topicStates_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("colour");
        QTest::newRow("70 mastered") << 70 << "Mastered" << "#4caf50";
        QTest::newRow("69 improving") << 69 << "Improving" << "#ff9800";
        QTest::newRow("40 improving") << 40 << "Improving" << "#ff9800";
        QTest::newRow("39 weak") << 39 << "Weak" << "#f44336";
    }
    void topicStates()
    {
        QFETCH(int, percent);
        QTEST(ExamResultScreenState::topicState(percent), "state");
        // QColor::name() writes its hex digits in lower case, and so do the expected values.
        QTEST(ExamResultScreenState::topicColor(percent).name(), "colour");
    }

    void tilesAndWeakest_data()
    {
        QTest::addColumn<QStringList>("topics"); // one question per topic, in paper order
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("weakest");
        // Only question 1 is answered. Heat and Optics, left blank, both count as 0, and Heat
        // comes first in the paper.
        QTest::newRow("tie names the first")
            << QStringList{"Waves", "Heat", "Optics"} << QVariantList{QVariantList{1, "A"}} << "Mastered • 100%|Weak • 0%|Weak • 0%" << "Heat";
        // Even with nothing weak a topic is named, so the advice line is never left without one.
        QTest::newRow("all at 100 names the first")
            << QStringList{"Waves", "Heat"} << QVariantList{QVariantList{1, "A"}, QVariantList{2, "A"}} << "Mastered • 100%|Mastered • 100%" << "Waves";
    }
    void tilesAndWeakest()
    {
        QFETCH(QStringList, topics);
        QFETCH(QVariantList, answers);
        QFETCH(QString, lines);
        QFETCH(QString, weakest);
        ExamResultScreenState s;
        // As many questions as topics, so each topic is decided by a single question and can only
        // be 0 or 100.
        s.setPaper(paperOf(int(topics.size()), topics));
        s.setAnswers(answers);
        QStringList got;
        for (const QVariant &tile : s.topicTiles())
            got << tile.toMap()["line"].toString();
        QCOMPARE(got.join('|'), lines);
        QCOMPARE(s.weakestTopic(), weakest);
        QCOMPARE(s.focusText(), "Focus more on " + weakest + " to boost your next score.");
    }

    void historyOnceOverRedraws_data()
    {
        QTest::addColumn<QVariant>("attemptId");
        QTest::addColumn<bool>("signedIn");
        // The three rows separate two conditions: an attempt id decides whether a review is
        // requested, a user id whether anything is recorded.
        QTest::newRow("with an attempt") << QVariant(881) << true;
        QTest::newRow("without an attempt") << QVariant() << true;
        QTest::newRow("no user id") << QVariant(881) << false;
    }
    void historyOnceOverRedraws()
    {
        QFETCH(QVariant, attemptId);
        QFETCH(bool, signedIn);
        // A token is saved in every row. In "no user id" the account is found too, but the reply
        // carries no id.
        test::await(TokenStore::save("tok"));
        if (signedIn)
            m_server->onJson("GET", "/api/me", 200, R"({"id": 5, "name": "Ada"})");
        else
            m_server->onJson("GET", "/api/me", 200, R"({"name": "No id"})");
        m_server->onJson("GET", "/api/attempts/881/review", 500, R"({"message":"down"})");

        ExamResultScreenState s;
        s.setPaper(paperOf(4, {"Waves", "Heat"}));
        s.setAnswers(answersOf(4, 3));
        s.setAttemptId(attemptId);
        // Set up before the first drawn(), so the signal can't slip by.
        QSignalSpy recorded(&s, &ExamResultScreenState::recorded);
        s.open();
        s.drawn();
        s.drawn();
        // True before recorded() has arrived: the result is marked as saved while the user is
        // still being asked for, and that keeps the next draws from starting a second entry.
        QVERIFY(s.savedToHistory());
        s.drawn();
        // With no id there is no signal to wait for, so a fixed pause gives a wrong entry time to
        // appear.
        if (signedIn)
            QVERIFY(recorded.wait(5000));
        else
            QTest::qWait(300);
        // One more draw after the recording is finished, which must not add anything either.
        s.drawn();
        QTest::qWait(100);

        int meRequests = 0, reviewRequests = 0;
        for (const auto &r : m_server->requests()) {
            meRequests += r.path == "/api/me";
            reviewRequests += r.path == "/api/attempts/881/review";
        }
        // One request, although drawn() was called four times.
        QCOMPARE(meRequests, 1);
        QCOMPARE(reviewRequests, attemptId.isValid() ? 1 : 0); // a failed review changes nothing
        QCOMPARE(s.correctLine(), QString("3 / 4 correct"));

        const std::vector<Json> entries = AttemptHistoryStore::readAll(5);
        if (!signedIn) {
            // Without an id the result is nobody's: no history under any user.
            QCOMPARE(recorded.count(), 0);
            // key(0) less its last character is the start that the users' keys have in common, so
            // an entry under any user would be found.
            QCOMPARE(Preferences::keysWithPrefix(AttemptHistoryStore::key(0).chopped(1)), QStringList());
            return;
        }
        QCOMPARE(entries.size(), size_t(1));
        const Json &e = entries.front();
        // The number 881 is kept as text, and a sitting without an attempt as null rather than as
        // an empty string.
        QCOMPARE(e["attempt_id"], attemptId.isValid() ? Json("881") : Json(nullptr));
        QCOMPARE(e["percent"].get<double>(), 75.0);
        QCOMPARE(e["subject"], Json("Physics"));
        QCOMPARE(e["exam_body"], Json("UTME"));
        QCOMPARE(e["year"], Json("2021"));
        QVERIFY(QDateTime::fromString(QString::fromStdString(e["ts"].get<std::string>()), Qt::ISODateWithMs).isValid());
        // Compared as text, so the order counts too: Waves before Heat as in the paper, not by
        // alphabet. Heat has question 2 right and 4 wrong, hence 50.
        QCOMPARE(e["topic_scores"].dump(), std::string(R"({"Waves":100,"Heat":50})"));
        // No sitting id was set here, so the state has to make one itself.
        QVERIFY(!json::readText(e, "sitting_id", "").empty());
    }

    // The time a sitting spent per question: the slowest three (ties in
    // question order), the average against the paper's pace, and the figures
    // the history entry keeps for Analytics. A sitting without times shows
    // and keeps none.
    void timePerQuestion()
    {
        ExamResultScreenState s;
        // Two minutes over four questions is the pace of 30 seconds expected below.
        s.setPaper(test::paperRef(test::objectiveQuestions(4), {.minutes = 2}));
        s.setAnswers(answersOf(4, 2));
        // Without times the history entry must lack the key altogether, not hold an empty object.
        QVERIFY(s.slowestQuestions().isEmpty());
        QVERIFY(s.paceLine().isEmpty());
        QVERIFY(!s.historyEntry().contains("question_seconds"));

        // The fifth pair has no number for a time and names a question the paper doesn't have. It
        // must leave no trace in the list, the average or the entry.
        s.setQuestionSeconds({QVariantList{1, 30}, QVariantList{2, 95}, QVariantList{3, 30}, QVariantList{4, 20},
                              QVariantList{5, "x"}});
        QStringList slowest;
        for (const QVariant &q : s.slowestQuestions())
            slowest << q.toMap().value("label").toString() + " " + q.toMap().value("time").toString();
        // 95 seconds reads 1:35, and times under a minute keep their seconds. Questions 1 and 3
        // tie at 30 and stay in question order; question 4, at 20, drops off the list of three.
        QCOMPARE(slowest, (QStringList{"Question 2 1:35", "Question 1 30s", "Question 3 30s"}));
        // (30 + 95 + 30 + 20) ÷ 4 is 43.75, shown as 44 here but kept to one decimal, 43.8, in the
        // entry.
        QCOMPARE(s.paceLine(), QString("44s per question on average; the paper allows 30s."));
        const Json e = s.historyEntry();
        QCOMPARE(e["question_seconds"].dump(), std::string(R"({"1":30,"2":95,"3":30,"4":20})"));
        QCOMPARE(e["seconds_per_question"].get<double>(), 43.8);
        QCOMPARE(e["pace_seconds"].get<double>(), 30.0);
    }

    // A result re-opened for a sitting already on record (the mock report's
    // subject cards) leaves its entry alone: no copy, no new time, the mock
    // group kept.
    void reopenedSittingRecordsOnce_data()
    {
        // The first two columns describe the entry already stored, the next two the result opened
        // again, and the last how many entries must exist afterwards.
        QTest::addColumn<QVariant>("storedAttempt");
        QTest::addColumn<QString>("storedSitting");
        QTest::addColumn<QVariant>("attemptId");
        QTest::addColumn<QString>("sittingId");
        QTest::addColumn<int>("entries");
        QTest::newRow("same attempt id") << QVariant("881") << "s-1" << QVariant(881) << "s-1" << 1;
        // The attempt id alone is enough to recognise the sitting.
        QTest::newRow("same attempt id, sitting not passed") << QVariant("881") << "s-1" << QVariant(881) << "" << 1;
        QTest::newRow("same sitting, no attempt") << QVariant() << "s-1" << QVariant() << "s-1" << 1;
        // With no attempt on either side the sitting ids decide, and these differ, so a second
        // entry is right.
        QTest::newRow("another sitting, no attempt") << QVariant() << "s-2" << QVariant() << "s-1" << 2;
        QTest::newRow("another attempt") << QVariant("880") << "s-2" << QVariant(881) << "s-1" << 2;
    }
    void reopenedSittingRecordsOnce()
    {
        QFETCH(QVariant, storedAttempt);
        QFETCH(QString, storedSitting);
        QFETCH(QVariant, attemptId);
        QFETCH(QString, sittingId);
        QFETCH(int, entries);
        test::await(TokenStore::save("tok"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 5})");
        // Its percentage, time and mock_group differ from what the new result would write, so an
        // overwritten entry would show.
        const Json stored = {{"attempt_id", storedAttempt.isValid() ? Json(storedAttempt.toString().toStdString()) : Json(nullptr)},
                             {"percent", 40.0}, {"subject", "Physics"}, {"exam_body", "UTME"}, {"year", "2021"},
                             {"ts", "2026-03-01T14:05:09.123"}, {"topic_scores", Json::object()},
                             {"mock_group", "utme"}, {"sitting_id", storedSitting.toStdString()}};
        AttemptHistoryStore::add(stored, 5);

        ExamResultScreenState s;
        s.setPaper(paperOf(4));
        s.setAnswers(answersOf(4, 3));
        s.setAttemptId(attemptId);
        s.setSittingId(sittingId);
        QSignalSpy recorded(&s, &ExamResultScreenState::recorded);
        s.drawn();
        // The signal comes even when the sitting is already on record and nothing is added, so it
        // can be awaited in every row.
        QVERIFY(recorded.wait(5000));
        const std::vector<Json> list = AttemptHistoryStore::readAll(5);
        QCOMPARE(int(list.size()), entries);
        // The newest entry stands first, so the stored one is last in every row, and its whole
        // text must be unchanged.
        QCOMPARE(list.back().dump(), stored.dump());
        // The added entry is this result: three of four right, not the stored 40.
        if (entries == 2)
            QCOMPARE(list.front()["percent"].get<double>(), 75.0);
    }

    void nothingRecordedBeforeThePaperArrives()
    {
        test::await(TokenStore::save("tok"));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 5})");
        ExamResultScreenState s;
        s.drawn(); // drawn while the screen is still being built
        // A draw without a paper mustn't count as saved, or the real draw further down would be
        // skipped and the result lost.
        QVERIFY(!s.savedToHistory());
        s.setPaper(paperOf(2));
        s.setAnswers(answersOf(2, 2));
        QSignalSpy recorded(&s, &ExamResultScreenState::recorded);
        s.drawn();
        QVERIFY(recorded.wait(5000));
        QCOMPARE(AttemptHistoryStore::readAll(5).front()["percent"].get<double>(), 100.0);
    }

    void leadsOn()
    {
        Navigator *nav = Navigator::instance();
        // Leaves examResult as the only entry, the base to which each pop() below returns.
        nav->pushAndRemoveAll("examResult");
        ExamResultScreenState s;
        s.setPaper(paperOf(2, {"Waves", "Heat"}));
        s.setAnswers(answersOf(2, 1));
        s.openStudyPlan();
        QCOMPARE(nav->currentRoute(), QString("studyPlan"));
        // Pairs of topic and percentage in paper order: question 1 is right and question 2 wrong,
        // each the only one of its topic.
        QCOMPARE(nav->entries().back().args["topicScores"].toList(),
                 (QVariantList{QVariantList{"Waves", 100}, QVariantList{"Heat", 0}}));
        nav->pop();
        s.openReview();
        QCOMPARE(nav->currentRoute(), QString("examReview"));
        QCOMPARE(nav->entries().back().args["answers"].toList(), answersOf(2, 1));
        // No attempt id was set, so the argument is left out instead of being passed as an empty
        // value.
        QVERIFY(!nav->entries().back().args.contains("attemptId"));
        nav->pop();
        s.openDrill();
        // The whole stack is compared, so the drill must lie directly on the result with nothing
        // left over from the earlier screens.
        QCOMPARE(nav->routes(), QStringList({"examResult", "weakTopicDrill"}));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::ScriptedServer> m_server;
};

QTEST_MAIN(TstResultScreen)
#include "tst_result_screen.moc"
