// Topic scores, the study plan and the learning track fetch.
#include "core/services/api_service.h"
#include "features/results/study_plan_screen_state.h"
#include "features/results/topic_deep_dive.h"
#include "core/logic/topic_scores.h"
#include "core/services/url_opener.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QUrlQuery>
#include <QtTest>

using namespace zorvane;

namespace {

// Leaves out "topics" and "topic" when they are null, so a caller can build a question with either
// key, both or neither. Passing nullptr in third place skips the list and sets only the single
// topic.
Json record(qint64 number, const char *answer, Json topics = nullptr, Json topic = nullptr)
{
    Json r = {{"number", number}, {"answer", answer}};
    if (!topics.is_null())
        r["topics"] = topics;
    if (!topic.is_null())
        r["topic"] = topic;
    return r;
}

// Joins the entries in the map's own iteration order, so comparing the text checks the order of
// topics as well as their scores. An empty map gives an empty string.
QString render(const TopicScoreMap &m)
{
    QStringList parts;
    for (const auto &[t, p] : m)
        parts << t + "=" + QString::number(p);
    return parts.join(", ");
}

} // namespace

// Checks the path from answers to scores, from scores to the study plan, and from a topic to its
// learning track. QtTest runs a slot once for each row of the slot named like it with _data. The
// scoring and plan tests need no network; the track tests point the static ApiService origin at a
// local address, so each of them sets it before fetching.
class TstResultsLogic : public QObject
{
    Q_OBJECT

private slots:
    void topicChoice_data()
    {
        // The record is kept as raw JSON text, so rows can hold shapes such as null, a bare number
        // or an empty list exactly as they would be parsed.
        QTest::addColumn<QByteArray>("recordJson");
        QTest::addColumn<QString>("topic");
        QTest::newRow("topics first") << QByteArray(R"({"topics":["Optics","Waves"],"topic":"Heat"})") << "Optics";
        QTest::newRow("empty topics falls to topic") << QByteArray(R"({"topics":[],"topic":"Heat"})") << "Heat";
        QTest::newRow("neither gives General") << QByteArray(R"({"number":1})") << "General";
        QTest::newRow("null topic gives General") << QByteArray(R"({"topic":null})") << "General";
        QTest::newRow("a number as first topic") << QByteArray(R"({"topics":[7,"Heat"]})") << "7";
        QTest::newRow("a number as topic") << QByteArray(R"({"topic":12})") << "12";
        QTest::newRow("an empty list as topic") << QByteArray(R"({"topic":[]})") << "General";
    }
    void topicChoice()
    {
        QFETCH(QByteArray, recordJson);
        QFETCH(QString, topic);
        QCOMPARE(TopicScoreCalculator::topicOf(Json::parse(recordJson.toStdString())), topic);
    }

    // A topic that is not text counts under its text form, so a damaged record
    // scores rather than stopping the result or a mock's hand-over.
    void nonTextTopicCountsByItsTextForm()
    {
        const std::vector<Json> questions{record(1, "A", nullptr, 5), record(2, "B", nullptr, "Heat")};
        AnswerMap answers;
        answers.set(1, "A");
        answers.set(2, "C");
        const TopicScoreMap scores = TopicScoreCalculator::calculate(answers, questions);
        // Two entries show that the numeric topic 5 neither vanished nor merged with Heat.
        // Question 1 is right, so "5" scores 100; question 2 was answered C against B, so Heat
        // scores 0.
        QCOMPARE(scores.size(), std::size_t(2));
        QCOMPARE(*scores.find("5"), 100);
        QCOMPARE(*scores.find("Heat"), 0);
    }

    void calculate_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("expected");
        // The order of arithmetic decides this row. 23 / 40 is stored just under 0.575, so times
        // 100 it stays below 57.5 and rounds to 57, while 2300 / 40 is exactly 57.5 and would
        // round to 58.
        QTest::newRow("23 of 40 gives 57, divided first") << 23 << 40 << "T=57";
        // 1 / 8 is exact in binary, so 12.5 is a true half: rounding away from zero gives 13,
        // where rounding half to even would give 12.
        QTest::newRow("1 of 8 gives 13, half away from zero") << 1 << 8 << "T=13";
        QTest::newRow("none right") << 0 << 3 << "T=0";
    }
    void calculate()
    {
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(QString, expected);
        std::vector<Json> questions;
        AnswerMap answers;
        // Numbers run from 1 and the first "correct" questions get the right letter A, the others
        // B. For 1 of 8, question 1 is right and questions 2 to 8 are wrong.
        for (int i = 1; i <= total; ++i) {
            questions.push_back(record(i, "A", nullptr, "T"));
            answers.set(i, i <= correct ? "A" : "B");
        }
        QCOMPARE(render(TopicScoreCalculator::calculate(answers, questions)), expected);
    }

    void orderAndUnanswered()
    {
        // Zeta first in the paper, Alpha second, Zeta again: order of first occurrence,
        // not alphabetical and not by score; unanswered questions count in the total.
        const std::vector<Json> questions{record(1, "A", Json::array({"Zeta"})), record(2, "B", nullptr, "Alpha"),
                                          record(3, "C", Json::array({"Zeta"})), record(4, "D")};
        // Answers go in as 2, 1, 4, unlike the paper, so the expected order can only come from the
        // questions. Question 3 stays unanswered, which makes Zeta 1 of 2, or 50, and question 4
        // has no topic, so it falls under General.
        AnswerMap answers;
        answers.set(2, "B");
        answers.set(1, "A");
        answers.set(4, "d"); // exact comparison: lower case is wrong
        QCOMPARE(render(TopicScoreCalculator::calculate(answers, questions)), QString("Zeta=50, Alpha=100, General=0"));
        QCOMPARE(render(TopicScoreCalculator::calculate({}, {})), QString());
    }

    void plan_data()
    {
        // Scores travel as a list of [topic, score] pairs, because a QVariantMap would sort them
        // by topic and lose the order given.
        QTest::addColumn<QVariantList>("scores");
        QTest::addColumn<QString>("plan");
        // The first three rows pin both limits: 39 is still priority 1, 40 is already priority 2,
        // and 60 drops out of the plan.
        QTest::newRow("40 is priority 2") << QVariantList{QVariantList{"A", 40}} << "A:2";
        QTest::newRow("60 gives nothing") << QVariantList{QVariantList{"A", 60}} << "";
        QTest::newRow("39 is priority 1") << QVariantList{QVariantList{"A", 39}} << "A:1";
        // B with 20 comes before D with 10 although D is weaker: within one priority the incoming
        // order holds, not the score. C with 90 is left out.
        QTest::newRow("priority first, map order within")
            << QVariantList{QVariantList{"A", 50}, QVariantList{"B", 20}, QVariantList{"C", 90}, QVariantList{"D", 10}}
            << "B:1 D:1 A:2";
    }
    void plan()
    {
        QFETCH(QVariantList, scores);
        QFETCH(QString, plan);
        StudyPlanScreenState state;
        state.setTopicScores(scores);
        QStringList got;
        for (const QVariant &item : state.items()) {
            const QVariantMap m = item.toMap();
            got << m["topic"].toString() + ":" + m["priority"].toString();
            QCOMPARE(m["action"].toString(), m["priority"].toInt() == 1
                                                  ? QString("Relearn fundamentals and solve 20 practice questions")
                                                  : QString("Revise key formulas and attempt timed questions"));
        }
        // A plan without items joins to an empty string, which is what the row for 60 expects.
        QCOMPARE(got.join(' '), plan);
    }

    void fetchTrack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("resources");
        // The three resources differ on purpose: a complete one, one with only a capitalised type,
        // and an empty object. All three must stay in the list, the gaps being filled with
        // defaults.
        QTest::newRow("a track") << 200
                                 << QByteArray(R"({"summary":"Light bends.","resources":[{"type":"video","title":"Refraction","platform":"Tube","url":"https:\/\/x.test\/v"},{"type":"Video"},{}]})")
                                 << "Light bends." << 3;
        QTest::newRow("no summary, no resources") << 200 << QByteArray("{}") << "No summary available." << 0;
        // The body holds a usable summary, so this row shows that the status alone turns the reply
        // into the error track.
        QTest::newRow("404") << 404 << QByteArray(R"({"summary":"nope"})") << "Error connecting to server." << 0;
        QTest::newRow("not an object") << 200 << QByteArray(R"([{"summary":"x"}])") << "Error connecting to server." << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Error connecting to server." << 0;
    }
    void fetchTrack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, summary);
        QFETCH(int, resources);
        test::TestEnv env;
        test::ScriptedServer server;
        QVERIFY(server.listen());
        // The origin is known only once the server listens, and it must be set before load() sends
        // its request.
        ApiService::setOrigin(server.origin());
        server.onJson("GET", "/api/learning-track", status, body);

        TopicDeepDive dive;
        // The space, "&" and "#" would damage an unescaped query: "&" would start a second item
        // and "#" would cut off the rest as a fragment.
        dive.setTopic("Sets & Logic #1");
        dive.load();
        // Loading must already be true here; otherwise the wait below could pass before the
        // request had begun.
        QVERIFY(dive.loading());
        QTRY_VERIFY(!dive.loading());
        QCOMPARE(dive.summary(), summary);
        const QVariantList rows = dive.resources();
        QCOMPARE(rows.size(), resources);
        if (resources == 3) {
            QCOMPARE(rows[0].toMap()["video"].toBool(), true);
            QCOMPARE(rows[1].toMap()["video"].toBool(), false); // "Video" is not "video"
            QCOMPARE(rows[2].toMap()["title"].toString(), QString("Untitled"));
            QCOMPARE(rows[2].toMap()["platform"].toString(), QString("Web Resource"));
            QCOMPARE(rows[2].toMap()["url"].toString(), QString());
            QVERIFY(!dive.openResource(rows[2].toMap()["url"].toString()));
        }

        // One request is expected for the failing rows too, so an error must not lead to a retry.
        QCOMPARE(server.requestCount(), 1);
        const auto request = server.requests().first();
        // The topic arrives whole as the value of "topic"; no authorization goes with it.
        const QUrlQuery query(QUrl::fromEncoded("http://h" + request.target).query());
        QCOMPARE(query.queryItemValue("topic", QUrl::FullyDecoded), QString("Sets & Logic #1"));
        QCOMPARE(query.queryItems().size(), 1);
        QVERIFY(request.header("authorization").isEmpty());
    }

    void fetchTrackWithoutService()
    {
        // Port 1 on the loopback address normally has no listener, so the connection fails quickly
        // without leaving the machine.
        ApiService::setOrigin("http://127.0.0.1:1");
        const Json track = test::await(TopicDeepDive::fetchTrack("Optics"));
        // The failed fetch still delivers a value, the same error track, so the awaiting code
        // needs no separate path for it.
        QCOMPARE(track, TopicDeepDive::errorTrack());
    }

    void resourceLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/optics" << true;
        QTest::newRow("http") << "http://example.org/optics" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org/optics" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("network share") << "smb://server/share/run.exe" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("custom handler") << "custom-app://run/1" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty") << "" << false;
    }
    // A learning track's link comes from the service: only web pages reach the desktop.
    void resourceLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QList<QUrl> handed;
        // The handler stands in for the desktop and records what it is given. It returns true, so
        // a false from openResource() comes from the link check.
        UrlOpener::setHandler([&](const QUrl &url) {
            handed << url;
            return true;
        });
        TopicDeepDive deepDive;
        QCOMPARE(deepDive.openResource(link), opened);
        // The return value alone is not enough: a refused link must also never have been handed
        // over, and an accepted one exactly once.
        QCOMPARE(handed.size(), opened ? 1 : 0);
        // The handler holds a reference to the local list, so it has to be replaced before that
        // list goes out of scope.
        UrlOpener::setHandler({});
    }
};

// Generates main(). The .moc include below is needed because the class with Q_OBJECT is defined in
// a .cpp file.
QTEST_MAIN(TstResultsLogic)
#include "tst_results_logic.moc"
