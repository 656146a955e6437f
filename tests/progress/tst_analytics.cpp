// The Analytics tab's figures: ordering, average, trend, weakest topic, tiles,
// and the state's load and clear against a scripted profile endpoint.
#include "support/await.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/analytics/analytics_screen_state.h"
#include "features/analytics/sparkline_painter.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QColor>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// Percent and topics are taken as Json, not as a number and a map, so that a test can store text
// or null where a number belongs.
Json entry(const Json &percent, const std::string &ts, const Json &topics = Json::object(),
           const std::string &subject = "Physics")
{
    Json e{{"attempt_id", nullptr}, {"percent", percent}, {"subject", subject}, {"exam_body", "UTME"},
           {"year", "2021"}, {"topic_scores", topics}};
    if (!ts.empty())
        e["ts"] = ts;
    return e;
}

std::vector<Json> parseList(const QString &text)
{
    std::vector<Json> out;
    for (const Json &e : Json::parse(text.toStdString()))
        out.push_back(e);
    return out;
}

// Reduces a list to its subjects, so that an expected order can be written as a plain list such as
// B, A, N.
QStringList subjectsOf(const std::vector<Json> &list)
{
    QStringList out;
    for (const Json &e : list)
        out << QString::fromStdString(json::readText(e, "subject"));
    return out;
}

} // namespace

// The tests up to attemptTile() call static functions on literal data. The later ones store
// attempts for user 42, call start() on a state and wait until loading() turns false. A function
// ending in _data supplies the rows for the test of the same name, which runs once per row between
// init() and cleanup().
class TstAnalytics : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QVERIFY returns from init() on failure, before m_server is used below.
        QVERIFY(test::startScriptedService(m_env, m_server));
        AppSession::reset();
        test::await(TokenStore::save(QStringLiteral("token-1")));
        // Id 42 is the user the tests store their attempts under; a load finds them only once this
        // profile has given it the id.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada Obi"})");
    }
    // The server goes before the environment, the same order in which the members would be
    // destroyed. The server may already be gone, as closingWhileLoadingIsSafe() drops it itself,
    // and resetting an empty pointer does nothing.
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void sortsNewestFirstByTs_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("older stored first")
            << R"([{"subject":"A","ts":"2026-03-01T18:00:00.000"},{"subject":"B","ts":"2026-03-02T09:00:00.000"}])"
            << QStringList{"B", "A"};
        // The same two entries stored the other way round must give the same result, so merely
        // reversing the stored list would fail one of the two rows.
        QTest::newRow("newer stored first")
            << R"([{"subject":"B","ts":"2026-03-02T09:00:00.000"},{"subject":"A","ts":"2026-03-01T18:00:00.000"}])"
            << QStringList{"B", "A"};
        QTest::newRow("no ts goes last")
            << R"([{"subject":"N"},{"subject":"A","ts":"2026-03-01T18:00:00.000"},{"subject":"B","ts":"2026-03-02T09:00:00.000"}])"
            << QStringList{"B", "A", "N"};
        // The shorter ts is a prefix of the longer one, so as text it compares lower and B counts
        // as the newer.
        QTest::newRow("fractional digits compare as text")
            << R"([{"subject":"A","ts":"2026-03-01T18:00:00.1"},{"subject":"B","ts":"2026-03-01T18:00:00.123456"}])"
            << QStringList{"B", "A"};
    }
    void sortsNewestFirstByTs()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QCOMPARE(subjectsOf(AnalyticsScreenState::sortedByTs(parseList(stored))), expected);
    }

    // Points are spread evenly over the width, and y runs downwards from 100 % at the top. In this
    // box 40 of 100 lies at 80 * (1 - 0.4) = 48, and three values stand 100 apart.
    void sparklinePoints_data()
    {
        QTest::addColumn<QList<double>>("series");
        QTest::addColumn<QList<QPointF>>("expected");
        // Box 200 x 80.
        QTest::newRow("rising 40 60 80") << QList<double>{40, 60, 80}
                                         << QList<QPointF>{{0, 48}, {100, 32}, {200, 16}};
        // One value has no neighbour to draw a line to, and the even spacing, width / (count - 1),
        // would divide by zero.
        QTest::newRow("single value draws nothing") << QList<double>{70} << QList<QPointF>{};
        QTest::newRow("no values") << QList<double>{} << QList<QPointF>{};
        QTest::newRow("edges") << QList<double>{0, 100} << QList<QPointF>{{0, 80}, {200, 0}};
        // Values outside 0 to 100 land outside the box: 120 gives 80 * (1 - 1.2) = -16 and -10
        // gives 88.
        QTest::newRow("not clamped") << QList<double>{120, -10} << QList<QPointF>{{0, -16}, {200, 88}};
    }
    void sparklinePoints()
    {
        QFETCH(QList<double>, series);
        QFETCH(QList<QPointF>, expected);
        const std::vector<double> values(series.begin(), series.end());
        QCOMPARE(SparklinePainter::points(values, 200, 80), expected);
    }

    void weakestTopic_data()
    {
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<QString>("expected");
        // Algebra averages (30 + 90) / 2 = 60 and Sets 50, so Sets is weakest even though Algebra
        // holds the lowest single score.
        QTest::newRow("averaged across entries")
            << R"([{"topic_scores":{"Algebra":30}},{"topic_scores":{"Algebra":90,"Sets":50}}])" << "Sets";
        // Both topics average 40. Waves wins because it is written first in the first entry,
        // although Optics comes first in the alphabet.
        QTest::newRow("tie goes to the first seen")
            << R"([{"topic_scores":{"Waves":40,"Optics":60}},{"topic_scores":{"Optics":20,"Waves":40}}])" << "Waves";
        // Three ways to have no scores: the key is absent, it holds an array instead of an object,
        // or the object is empty.
        QTest::newRow("no topic scores") << R"([{"percent":50},{"topic_scores":[1,2]},{"topic_scores":{}}])"
                                         << "No data yet";
        QTest::newRow("no entries") << "[]" << "No data yet";
        // Scores stored as text take part too: Genetics must come out below both the text 40 and
        // the number 45.9.
        QTest::newRow("text values read as whole numbers")
            << R"([{"topic_scores":{"Cells":"40","Genetics":"35.5","Ecology":45.9}}])" << "Genetics";
        QTest::newRow("no clamping") << R"([{"topic_scores":{"Heat":-20,"Light":0}}])" << "Heat";
    }
    void weakestTopic()
    {
        QFETCH(QString, sorted);
        QFETCH(QString, expected);
        QCOMPARE(AnalyticsScreenState::weakestTopicAcrossAttempts(parseList(sorted)), expected);
    }

    void attemptTile_data()
    {
        // The percent is kept as JSON text, so that one column can carry a number, a quoted string
        // or null.
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("colour");
        // QColor built from a packed value ignores the top byte, so all three colours are opaque.
        const QColor green(0xFF4CAF50u), red(0xFFF44336u), grey(0xFF9E9E9Eu);
        // 50 itself still counts as red, while the 50.5 of the next row is already green.
        QTest::newRow("exactly 50 is red") << "50" << "50" << red;
        // Rounded like every percentage shown, never cut: 29 of 50 (57.99999…) is 58.
        QTest::newRow("50.5 is green and shows 51") << "50.5" << "51" << green;
        QTest::newRow("67.5 shows 68") << "67.5" << "68" << green;
        QTest::newRow("29 of 50 shows 58") << "57.99999999999999" << "58" << green;
        // Zero is a real score: it gets a red badge with its number, not the grey dash of a
        // missing one.
        QTest::newRow("0") << "0.0" << "0" << red;
        // A percent stored as text is not converted, even when it reads as a number, unlike the
        // text topic scores in weakestTopic().
        QTest::newRow("text percent") << R"("90")" << "—" << grey;
        QTest::newRow("null percent") << "null" << "—" << grey;
    }
    void attemptTile()
    {
        QFETCH(QString, percent);
        QFETCH(QString, badge);
        QFETCH(QColor, colour);
        const QVariantMap tile = AnalyticsScreenState::tileOf(entry(Json::parse(percent.toStdString()), "2026-03-01"));
        QCOMPARE(tile.value("badge").toString(), badge);
        QCOMPARE(tile.value("badgeColor").value<QColor>(), colour);
        // Title and subtitle come from entry()'s fixed values, Physics, UTME and 2021, and must
        // not change with the percent, even when it is null.
        QCOMPARE(tile.value("title").toString(), QString("Physics - UTME"));
        QCOMPARE(tile.value("subtitle").toString(), QString("Year 2021"));
    }

    void loadShowsTenNewestAndAveragesAll()
    {
        // 25 entries, 1 % to 25 %, stored oldest first so sorting matters.
        for (int i = 1; i <= 25; ++i)
            AttemptHistoryStore::add(entry(double(i), QString::asprintf("2026-03-%02dT10:00:00.000", i).toStdString(),
                                           Json::object(), "S" + std::to_string(i)),
                                     42);
        AnalyticsScreenState state;
        state.start();
        // Loading has to be true as soon as start() returns; otherwise the wait on the next line
        // could pass before the load had begun.
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.entryCount(), 25);
        QCOMPARE(state.recent().size(), 10);
        QCOMPARE(state.recent().first().toMap().value("title").toString(), QString("S25 - UTME"));
        // Ten entries counted back from S25 end at S16.
        QCOMPARE(state.recent().last().toMap().value("title").toString(), QString("S16 - UTME"));
        // The sum 1 + … + 25 is 325, and 325 / 25 = 13. Averaging only the ten shown would give
        // 20.5.
        QCOMPARE(state.average(), 13.0);
        QCOMPARE(state.averageText(), QString("13%"));
        QCOMPARE(state.series().size(), size_t(25));
        // The series runs oldest to newest, the reverse of recent(), so that the trend line reads
        // from left to right.
        QCOMPARE(state.series().front(), 1.0);
        QCOMPARE(state.series().back(), 25.0);
    }

    // Time per question by subject: each timed sitting weighs the same,
    // untimed or malformed ones stay out, and the bars share one scale.
    void paceBySubject()
    {
        // Adds the two timing values to an ordinary entry. Both are Json, so that a malformed one
        // can be stored as well.
        const auto timed = [](const std::string &subject, const std::string &ts, const Json &perQuestion, const Json &pace) {
            Json e = entry(50, ts, Json::object(), subject);
            e["seconds_per_question"] = perQuestion;
            e["pace_seconds"] = pace;
            return e;
        };
        AttemptHistoryStore::add(timed("Physics", "2026-03-01T10:00:00", 30, 45), 42);
        AttemptHistoryStore::add(timed("Physics", "2026-03-02T10:00:00", 60, 45), 42);
        AttemptHistoryStore::add(timed("Chemistry", "2026-03-03T10:00:00", 20.5, 40.5), 42);
        AttemptHistoryStore::add(entry(70, "2026-03-04T10:00:00", Json::object(), "Biology"), 42); // kept no times
        // Text for the seconds and a pace of zero each disqualify a sitting. With the untimed one
        // above, Biology has nothing left and gets no row.
        AttemptHistoryStore::add(timed("Biology", "2026-03-05T10:00:00", "fast", 40), 42);
        AttemptHistoryStore::add(timed("Biology", "2026-03-06T10:00:00", 30, 0), 42);
        AnalyticsScreenState state;
        state.start();
        QTRY_VERIFY(!state.loading());
        const QVariantList rows = state.subjectPace();
        QCOMPARE(rows.size(), 2);
        const QVariantMap chemistry = rows.at(0).toMap(), physics = rows.at(1).toMap(); // newest first
        QCOMPARE(chemistry.value("subject").toString(), QString("Chemistry"));
        // The two Physics sittings took 30 and 60 seconds per question, so (30 + 60) / 2 = 45.
        QCOMPARE(physics.value("seconds").toDouble(), 45.0);
        QCOMPARE(physics.value("pace").toDouble(), 45.0);
        // Exactly on pace is not over it: both figures are 45.
        QCOMPARE(physics.value("over").toBool(), false);
        QCOMPARE(physics.value("secondsText").toString(), QString("45s"));
        QCOMPARE(chemistry.value("seconds").toDouble(), 20.5);
        // The shown text is rounded, 40.5 to 41, while the fraction below still uses 40.5.
        QCOMPARE(chemistry.value("paceText").toString(), QString("41s"));
        // The longest bar or mark fills the width.
        QCOMPARE(physics.value("fraction").toDouble(), 1.0);
        // The scale is set by the largest value of all the rows, Physics' 45, so Chemistry's mark
        // stands at 0.9 rather than filling its own row.
        QCOMPARE(chemistry.value("paceFraction").toDouble(), 40.5 / 45);
    }

    // A sitting finished while the tab was out of sight is there when it is
    // shown again: read from the device, with no spinner and no request.
    void reloadFromDeviceShowsNewSittings()
    {
        AttemptHistoryStore::add(entry(40, "2026-03-01T10:00:00"), 42);
        AnalyticsScreenState state;
        state.reloadFromDevice(); // before the first load: nothing to do
        QCOMPARE(state.entryCount(), 0);
        state.start();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.entryCount(), 1);
        // Counted after the first load, so that the comparison at the end covers the reload alone.
        const int requests = m_server->requestCount();
        AttemptHistoryStore::add(entry(90, "2026-03-02T10:00:00", Json::object(), "Chemistry"), 42);
        // Attached only now, so the signals of the first load are not counted and the reload must
        // account for exactly one.
        QSignalSpy changes(&state, &AnalyticsScreenState::changed);
        state.reloadFromDevice();
        // Checked without waiting: the new entry has to be there when reloadFromDevice() returns.
        QCOMPARE(state.entryCount(), 2);
        QVERIFY(!state.loading());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(state.recent().first().toMap().value("title").toString(), QString("Chemistry - UTME"));
        QCOMPARE(state.average(), 65.0);
        QCOMPARE(m_server->requestCount(), requests);
    }

    void entriesWithoutNumericPercentStayOutOfFigures()
    {
        AttemptHistoryStore::add(entry(40, "2026-03-01T10:00:00"), 42);
        AttemptHistoryStore::add(entry("95", "2026-03-02T10:00:00"), 42);
        AttemptHistoryStore::add(entry(nullptr, "2026-03-03T10:00:00"), 42);
        AttemptHistoryStore::add(entry(80, "2026-03-04T10:00:00"), 42);
        AnalyticsScreenState state;
        state.start();
        QTRY_VERIFY(!state.loading());
        // Only 40 and 80 count, giving 60; had the text "95" been included, the average would be
        // about 71.7.
        QCOMPARE(state.average(), 60.0);
        QCOMPARE(state.series(), (std::vector<double>{40, 80}));
        QCOMPARE(state.recent().size(), 4);
        // Newest first, the tiles are 80, null, "95" and 40, so the two without a numeric percent
        // sit at positions 1 and 2. They are listed even though the figures leave them out.
        QCOMPARE(state.recent().at(1).toMap().value("badge").toString(), QString("—"));
        QCOMPARE(state.recent().at(2).toMap().value("badge").toString(), QString("—"));
    }

    void singleEntry()
    {
        AttemptHistoryStore::add(entry(67.5, "2026-03-01T10:00:00", {{"Motion", 80}, {"Heat", 20}}), 42);
        AnalyticsScreenState state;
        state.start();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.averageText(), QString("68%"));
        // The ring keeps the unrounded average, 67.5 / 100, while the text beside it is rounded to
        // 68%.
        QCOMPARE(state.ringFraction(), 0.675);
        QVERIFY(SparklinePainter::points(state.series(), 300, 80).isEmpty());
        QCOMPARE(state.weakestTopic(), QString("Heat"));
    }

    void clearingEmptiesAtOnce_data()
    {
        QTest::addColumn<bool>("earlierKey");
        QTest::addColumn<int>("afterClear");
        QTest::newRow("current key only") << false << 0;
        QTest::newRow("an earlier key brings entries back") << true << 1;
    }
    void clearingEmptiesAtOnce()
    {
        QFETCH(bool, earlierKey);
        QFETCH(int, afterClear);
        AttemptHistoryStore::add(entry(70, "2026-03-01T10:00:00"), 42);
        AttemptHistoryStore::add(entry(30, "2026-03-02T10:00:00"), 42);
        // This list lies under a key without a user id and holds one entry of 55 %. It is not
        // among the two entries counted before clearing, yet it is the one that appears
        // afterwards, hence the expected count of 1 and average of 55%.
        if (earlierKey)
            Preferences::setString("attempt_history", QString::fromStdString(Json::array({entry(55, "2025-01-01")}).dump()));
        AnalyticsScreenState state;
        state.start();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.entryCount(), 2);
        state.clearHistory();
        QTRY_COMPARE(state.entryCount(), afterClear);
        QVERIFY(!state.loading());
        QCOMPARE(state.hasEntries(), afterClear > 0);
        QCOMPARE(state.averageText(), afterClear ? QString("55%") : QString("0%"));
    }

    void noUserIdShowsEmpty_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("profile");
        QTest::newRow("profile without id") << 200 << QByteArray(R"({"name":"Ada"})");
        QTest::newRow("profile id not a number") << 200 << QByteArray(R"({"id":"abc"})");
        QTest::newRow("profile request fails") << 500 << QByteArray(R"({"message":"down"})");
    }
    void noUserIdShowsEmpty()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, profile);
        // Stored for user 42 but not to be shown, because none of these profiles yields that id.
        AttemptHistoryStore::add(entry(70, "2026-03-01T10:00:00"), 42);
        m_server->onJson("GET", "/api/me", status, profile);
        AnalyticsScreenState state;
        state.start();
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.hasEntries());
        QCOMPARE(state.averageText(), QString("0%"));
        // Clearing without a user touches nothing.
        state.clearHistory();
        // Nothing is expected to happen, so there is no condition to poll for. The pause gives a
        // late removal time to run before the store is read.
        QTest::qWait(50);
        QCOMPARE(AttemptHistoryStore::readAll(42).size(), size_t(1));
    }

    void closingWhileLoadingIsSafe()
    {
        // With no answer coming, the load is certain to be still waiting when the state is
        // deleted.
        m_server->on("GET", "/api/me", {.hang = true});
        auto *state = new AnalyticsScreenState;
        state->start();
        // Lets the event loop run, so that the load is under way before the state is deleted.
        QTest::qWait(30);
        delete state;
        // The request ends with the server; the load wakes to a closed screen.
        m_server.reset();
        // Gives the interrupted load time to resume without its state. There is nothing to
        // compare: the test passes if the process survives this wait.
        QTest::qWait(300);
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// Runs with an event loop but no GUI application, which is enough here: QColor and QPointF are
// plain values and nothing is drawn.
QTEST_GUILESS_MAIN(TstAnalytics)
#include "tst_analytics.moc"
