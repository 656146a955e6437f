// Theory results and model answers; revision papers and the drill.
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/token_store.h"
#include "features/results/revision_loader_screen_state.h"
#include "features/results/theory_model_answers_screen_state.h"
#include "features/results/theory_result_screen_state.h"
#include "features/results/weak_topic_drill_screen_state.h"
#include "support/papers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;

namespace {

// Several expectations rest on these fixed values: the id 40 appears in the request target that
// summary() checks, and revisionPaper() expects the id, the subject and the year to be carried
// over.
PaperRef paperWith(Json questions, qint64 id = 40)
{
    return test::paperRef(questions, {id, "WAEC", "Mathematics", 2019, 90, std::nullopt});
}

// The correct answer is "A" unless extra replaces it, so in the drill tests a stored "B" means a
// wrong answer.
Json numbered(int n, Json extra = Json::object())
{
    Json r = {{"number", n}, {"question", "Q"}, {"options", {{"A", "a"}, {"B", "b"}}}, {"answer", "A"}};
    r.update(extra);
    return r;
}

} // namespace

// Every test function and data row gets a new environment and server. The states are driven
// directly and load asynchronously, so a test sets the paper and answers, calls start() and then
// waits for loading() to end before it reads results.
class TstTheoryDrill : public QObject
{
    Q_OBJECT

private slots:
    // No token is stored here, which summary() relies on. A test that needs one saves it itself,
    // as modelAnswers() does.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
    }
    void cleanup()
    {
        // Lets queued events run while the server is still there to answer them.
        QTest::qWait(50);
        m_server.reset();
        m_env.reset();
    }

    void toDouble_data()
    {
        // The values are JSON source text, so a JSON string carries its own quotes inside the raw
        // literal.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << QByteArray("4") << 4.0;
        QTest::newRow("text with spaces") << QByteArray(R"(" 3.5 ")") << 3.5;
        QTest::newRow("null") << QByteArray("null") << 0.0;
        // Text that is no number counts as 0 and raises no error, so one bad score cannot stop a
        // total from being added up.
        QTest::newRow("unreadable text") << QByteArray(R"("five")") << 0.0;
        QTest::newRow("a list") << QByteArray("[1]") << 0.0;
    }
    void toDouble()
    {
        QFETCH(QByteArray, value);
        QTEST(zorvane::toDouble(Json::parse(value.toStdString())), "number");
    }

    void summary_data()
    {
        QTest::addColumn<QByteArray>("attempts");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("parts");
        // The scores add up as 4 + 3.5 + 0 = 7.5 and the maxima as 5 + 5 + 5 = 15, which is 50.0%.
        // The attempt with a null score still counts as a checked part.
        QTest::newRow("mixed forms")
            << QByteArray(R"({"attempts":[{"score":4,"max_score":5},{"score":"3.5","max_score":5},{"score":null,"max_score":"5"}]})")
            << true << "7.5 / 15.0" << "50.0%" << "Checked parts: 3";
        // The maxima sum to 0, and the percentage is then 0.0% instead of a division by zero. The
        // paper still counts as graded, because attempts exist.
        QTest::newRow("maxima all 0 or unreadable")
            << QByteArray(R"({"attempts":[{"score":2,"max_score":0},{"score":1,"max_score":"n/a"}]})") << true << "3.0 / 0.0" << "0.0%"
            << "Checked parts: 2";
        QTest::newRow("no attempts") << QByteArray(R"({"attempts":null})") << false << "0.0 / 0.0" << "0.0%" << "Checked parts: 0";
        // An empty body is the marker that makes summary() script a 401. The student sees the same
        // figures as with no attempts.
        QTest::newRow("refused") << QByteArray() << false << "0.0 / 0.0" << "0.0%" << "Checked parts: 0";
    }
    void summary()
    {
        QFETCH(QByteArray, attempts);
        if (attempts.isEmpty())
            m_server->onJson("GET", "/api/theory/attempts", 401, R"({"message":"Unauthenticated."})");
        else
            m_server->onJson("GET", "/api/theory/attempts", 200, attempts);
        TheoryResultScreenState s;
        s.setPaper(paperWith(Json::array({numbered(1)})));
        // The keys are deliberately out of alphabetical order, so that the check on the first card
        // can tell the given order from a sorted one.
        s.setTheoryAnswers({QVariantList{"1.b", "Second"}, QVariantList{"1.a", "First"}});
        s.start();
        // The second call must not send a second request, which the request count of 1 below
        // confirms.
        s.start(); // once
        QVERIFY(s.loading());
        QTRY_VERIFY(!s.loading());
        QTEST(s.graded(), "graded");
        QTEST(s.scoreLine(), "score");
        QTEST(s.percentLine(), "percent");
        QTEST(s.partsLine(), "parts");
        QCOMPARE(m_server->requestCount(), 1);
        const auto request = m_server->requests().first();
        // The answer was scripted for the bare path, while the recorded target includes the query
        // string.
        QCOMPARE(request.target, QByteArray("/api/theory/attempts?paper_id=40"));
        // No token stored: the request still goes, saying so.
        QCOMPARE(request.header("authorization"), QByteArray("Bearer null"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QVERIFY(request.header("content-type").isEmpty());
        // The cards come from the answers set above and not from the reply, so both are there even
        // in the refused row.
        const QVariantList cards = s.answerCards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].toMap()["key"].toString(), QString("1.b")); // the map's own order
    }

    void modelAnswers()
    {
        test::await(TokenStore::save("tok"));
        // Four shapes of reply: a padded text, an object holding "answer", an object without it,
        // and no model answer at all. The second key is the number 2, which must still find the
        // student's answer stored under the text "2".
        m_server->onJson("GET", "/api/theory/model-answers", 200, R"({"answers":[
            {"question_key":"1.a","model_answer":"  \\(x = 2\\)  ","step_by_step_solution":["Subtract 3","Divide by 2"],"common_mistakes":"not a list"},
            {"question_key":2,"model_answer":{"answer":"By object"},"step_by_step_solution":[],"common_mistakes":["Sign"]},
            {"question_key":"3","model_answer":{"other":1}},
            {"question_key":"4"}]})");
        TheoryModelAnswersScreenState s;
        s.setPaper(paperWith(Json::array({numbered(1)})));
        s.setTheoryAnswers({QVariantList{"1.a", "x is 2"}, QVariantList{"2", ""}});
        s.start();
        QTRY_VERIFY(!s.loading());
        QCOMPARE(s.error(), QString());
        QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer tok"));
        const QVariantList cards = s.cards();
        // There is one card for each answer the service sent, including questions 3 and 4, for
        // which the student wrote nothing.
        QCOMPARE(cards.size(), 4);
        auto card = [&](int i) { return cards[i].toMap(); };
        QCOMPARE(card(0)["title"].toString(), QString("Question 1.a"));
        QCOMPARE(card(0)["yourAnswer"].toString(), QString("x is 2"));
        QCOMPARE(card(0)["modelAnswer"].toString(), QString("\\(x = 2\\)"));
        QCOMPARE(card(0)["steps"].toStringList(), QStringList({"• Subtract 3", "• Divide by 2"}));
        QVERIFY(card(0)["mistakes"].toStringList().isEmpty()); // a single text is no list
        QCOMPARE(card(1)["title"].toString(), QString("Question 2"));
        QCOMPARE(card(1)["yourAnswer"].toString(), QString()); // empty text: no block
        QCOMPARE(card(1)["modelAnswer"].toString(), QString("By object"));
        QVERIFY(card(1)["steps"].toStringList().isEmpty());
        QCOMPARE(card(1)["mistakes"].toStringList(), QStringList({"• Sign"}));
        QCOMPARE(card(2)["modelAnswer"].toString(), QString()); // object without "answer"
        QCOMPARE(card(3)["modelAnswer"].toString(), QString()); // no model answer
    }

    void modelAnswerFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // With no message in the body a fixed text takes its place, behind the same "Exception: "
        // prefix as a message from the service.
        QTest::newRow("no message") << 500 << QByteArray("{}") << "Exception: Failed to load model answers";
        QTest::newRow("service message") << 404 << QByteArray(R"({"message":"Paper not found."})") << "Exception: Paper not found.";
        // The status is a success but the body is an array, so the failure comes from reading the
        // data and has a different wording.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << "The data received could not be read: Expected a JSON object from the service";
    }
    void modelAnswerFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->onJson("GET", "/api/theory/model-answers", status, body);
        TheoryModelAnswersScreenState s;
        s.setPaper(paperWith(Json::array({numbered(1)})));
        s.start();
        QTRY_VERIFY(!s.loading());
        QTEST(s.error(), "shown");
        // After a failure there are no cards, so the error is not shown next to half a list.
        QVERIFY(s.cards().isEmpty());
    }

    void revisionMatching_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("matches");
        // When "topics" is a list it decides alone, even if it is empty. "topic" is consulted only
        // when there is no such list.
        QTest::newRow("one of topics") << QByteArray(R"({"topics":["Algebra","Sets"]})") << "Sets" << true;
        QTest::newRow("empty topics ignores topic") << QByteArray(R"({"topics":[],"topic":"Sets"})") << "Sets" << false;
        QTest::newRow("the number 7 matches text 7") << QByteArray(R"({"topics":[7]})") << "7" << true;
        QTest::newRow("topic when topics is no list") << QByteArray(R"({"topic":"Sets"})") << "Sets" << true;
        QTest::newRow("exact text only") << QByteArray(R"({"topic":"sets"})") << "Sets" << false;
        // Elsewhere a question without a topic is shown as "General", but that label is not used
        // for matching.
        QTest::newRow("General is not implied") << QByteArray(R"({"number":1})") << "General" << false;
        QTest::newRow("General written out") << QByteArray(R"({"topic":"General"})") << "General" << true;
    }
    void revisionMatching()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, topic);
        QTEST(RevisionLoaderScreenState::matches(Json::parse(record.toStdString()), topic), "matches");
    }

    void revisionPaper_data()
    {
        QTest::addColumn<int>("matching");
        QTest::addColumn<int>("minutes");
        // One minute for each question, held between 5 and 20: 3 is raised to 5, 12 stays as it is
        // and 27 is cut to 20.
        QTest::newRow("3 gives 5") << 3 << 5;
        QTest::newRow("12 gives 12") << 12 << 12;
        QTest::newRow("27 gives 20") << 27 << 20;
        QTest::newRow("none") << 0 << 0;
    }
    void revisionPaper()
    {
        QFETCH(int, matching);
        QFETCH(int, minutes);
        // Questions on another topic stand before and after the matching ones, so taking
        // everything, or just the first few, would give a wrong count.
        Json questions = Json::array({numbered(1, {{"topic", "Algebra"}}), numbered(2, {{"topic", "Algebra"}})});
        // Even steps use "topic" and odd ones a "topics" list, so both forms must match. The
        // numbers start at 3 and reach at most 29, below the closing question's 90.
        for (int i = 0; i < matching; ++i)
            questions.push_back(numbered(3 + i, i % 2 ? Json{{"topics", {"Sets"}}} : Json{{"topic", "Sets"}}));
        questions.push_back(numbered(90, {{"topic", "Algebra"}}));
        RevisionLoaderScreenState s;
        s.setPaper(paperWith(questions));
        s.setTopic("Sets");
        QCOMPARE(s.hasMatches(), matching > 0);
        // With nothing matching there is no revision paper to ask for, and the row's 0 minutes are
        // never compared.
        if (!matching)
            return;
        const PaperRef r = s.revisionPaper();
        QCOMPARE(r.questionCount(), matching);
        QCOMPARE(r.durationMinutes(), qint64(minutes));
        QCOMPARE(r.id(), qint64(40));
        QCOMPARE(r.subject(), QString("Mathematics"));
        QCOMPARE(r.year(), qint64(2019));
        QVERIFY(!r.paper()->paperType.has_value()); // sat as an objective paper
        // Paper order is kept.
        qint64 last = 0;
        for (const Json &q : r.paper()->questions) {
            // The comparison is strict, so a repeated question fails as well as a swapped one.
            QVERIFY(q["number"].get<qint64>() > last);
            last = q["number"].get<qint64>();
        }
    }

    void drill_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("titles");
        // Question 1 is right, 2 is wrong with "B" against "A", and 3 has no answer, which leaves
        // 2 and 3 in paper order.
        QTest::newRow("wrong and unanswered")
            << QVariantList{QVariantList{1, "A"}, QVariantList{2, "B"}} << QStringList{"Drill: Heat", "Drill: General"};
        QTest::newRow("everything unanswered") << QVariantList{} << QStringList{"Drill: Waves", "Drill: Heat", "Drill: General"};
        QTest::newRow("fully correct") << QVariantList{QVariantList{1, "A"}, QVariantList{2, "A"}, QVariantList{3, "A"}} << QStringList{};
    }
    void drill()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, titles);
        Navigator *nav = Navigator::instance();
        // The drill lies on top of the result page, so finishing it has to leave exactly that
        // page.
        nav->pushAndRemoveAll("examResult");
        nav->push("weakTopicDrill");
        // Question 3's "topic" is not consulted for the title; its empty "topics" gives General.
        const Json questions = Json::array({numbered(1, {{"topics", {"Waves"}}}), numbered(2, {{"topics", {"Heat"}}}),
                                            numbered(3, {{"topics", Json::array()}, {"topic", "Optics"}})});
        WeakTopicDrillScreenState s;
        s.setPaper(paperWith(questions));
        s.setAnswers(answers);
        QCOMPARE(s.weakCount(), int(titles.size()));
        // A drill without weak questions has a fixed title and no question to choose an answer
        // for, so the steps below do not apply.
        if (titles.isEmpty()) {
            QCOMPARE(s.title(), QString("Weak Topic Drill"));
            return;
        }
        QStringList seen;
        for (int i = 0; i < titles.size(); ++i) {
            seen << s.title();
            QCOMPARE(s.buttonText(), i + 1 == titles.size() ? QString("FINISH DRILL") : QString("NEXT"));
            // Nothing is selected on arriving at a question: the choice made on the previous one
            // must not carry over.
            QCOMPARE(s.selected(), QString());
            s.choose("B");
            s.choose("A"); // a later choice replaces the earlier
            QCOMPARE(s.selected(), QString("A"));
            // The last question is not advanced here, because that would close the drill before
            // the key checks.
            if (i + 1 < titles.size())
                s.advance();
        }
        QCOMPARE(seen, titles);
        // Needs at least two weak questions, which both remaining rows have. With two, the index
        // goes from 1 to 0, back to 1, and the next Right is refused.
        QVERIFY(s.handleKey(Qt::Key_Left));
        QVERIFY(s.handleKey(Qt::Key_Right));
        QVERIFY(!s.handleKey(Qt::Key_Right)); // → does not finish the drill
        QCOMPARE(nav->currentRoute(), QString("weakTopicDrill"));
        s.advance(); // FINISH DRILL
        QCOMPARE(nav->routes(), QStringList({"examResult"}));
    }

private:
    // Declared before the server, so that if cleanup() did not run the server would still be
    // destroyed first.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::ScriptedServer> m_server;
};

QTEST_MAIN(TstTheoryDrill)
#include "tst_theory_drill.moc"
