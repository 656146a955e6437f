// The home dashboard: figures picked from the summary, the local average, the
// streak over local days, the greeting, the load with its fall-backs and the
// practice arena. Runs in Africa/Lagos time (UTC+1, no daylight saving).
#include "support/await.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/dashboard/dashboard_screen_state.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// Turns a JSON array literal into the vector that the dashboard functions take as history, so that
// a data row can write its attempts as plain text.
std::vector<Json> list(const char *text)
{
    std::vector<Json> out;
    // The parsed array is a temporary, but the range-for keeps it alive until the loop ends; the
    // elements are copied out, so nothing refers to it afterwards.
    for (const Json &e : Json::parse(text))
        out.push_back(e);
    return out;
}

// Entries stamped at the given local times.
std::vector<Json> stamped(const QStringList &stamps)
{
    std::vector<Json> out;
    // The percent is the same for each entry because the streak tests look at the stamps alone.
    for (const QString &ts : stamps)
        out.push_back(Json{{"percent", 50.0}, {"ts", ts.toStdString()}});
    return out;
}

// Built without a zone, so it means local time. Mid-afternoon leaves room for stamps both before
// and after it on the same day, as in the streak row that has 23:59:59.999 on 10 March.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0));

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name plus
// _data. The table tests call the functions of DashboardScreenState directly or hand figures to
// show(), with a fixed time; the load tests call start() and let the scripted server answer. Those
// replace an answer set in init() by registering the same path again before they start the load.
class TstDashboard : public QObject
{
    Q_OBJECT

private slots:
    // Checks the zone before anything else. With another offset the streak and time stamp rows
    // would fail one by one for no visible reason; when this slot fails, Qt Test runs none of the
    // tests.
    void initTestCase()
    {
        QCOMPARE(QDateTime(QDate(2026, 3, 10), QTime(12, 0)).offsetFromUtc(), 3600);
    }
    // Runs before each test and each data row. The service comes first because the answers below
    // are registered on m_server; the token must be stored before a load, whose requests carry it.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        AppSession::reset();
        test::await(TokenStore::save(QStringLiteral("token-1")));
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada Obi", "email": "ada@example.ng"})");
        // These defaults show up in loadsProfileSummaryAndHistory(): 71.6 becomes 72%, rank 3
        // becomes #3 and the points stay 340.
        m_server->onJson("GET", "/api/student/analytics/summary", 200, R"({"avg": 71.6, "points": 340, "rank": 3})");
    }
    // Runs after failed tests as well. The server goes before the environment, and resetting a
    // pointer that closingWhileLoadingIsSafe() has already emptied does nothing.
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void pickNum_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<double>("expected");  // -1: nothing
        // The order of this list is the order of preference, whatever order the keys have in the
        // JSON text.
        const QStringList avg{"avg", "avg_score", "average", "average_score"};
        QTest::newRow("avg_score as text") << R"({"avg_score":"72.4"})" << avg << 72.4;
        QTest::newRow("rank as a decimal") << R"({"rank":5.9})" << QStringList{"rank"} << 5.9;
        QTest::newRow("xp after absent keys") << R"({"xp":1200})" << QStringList{"points", "total_points", "xp"} << 1200.0;
        QTest::newRow("null passed over") << R"({"avg":null,"avg_score":80})" << avg << 80.0;
        // Text that is no number does not end the search: "n/a" is skipped, "avg_score" is absent,
        // and the padded " 61.5 " is still read as 61.5.
        QTest::newRow("unreadable passed over") << R"({"avg":"n/a","average":" 61.5 "})" << avg << 61.5;
        // The object names average_score first, but avg stands earlier in the key list, so the
        // result is 20 and not 10.
        QTest::newRow("first usable wins") << R"({"average_score":10,"avg":20})" << avg << 20.0;
        // A boolean must not turn into 1, and the text NaN must not come back as a value that no
        // later comparison or rounding can handle.
        QTest::newRow("not a figure") << R"({"avg":"NaN","avg_score":true})" << avg << -1.0;
        QTest::newRow("no key") << R"({"other":5})" << avg << -1.0;
        QTest::newRow("no summary") << "" << avg << -1.0;
    }
    void pickNum()
    {
        QFETCH(QString, summary);
        QFETCH(QStringList, keys);
        QFETCH(double, expected);
        // An empty column stands for a summary that never arrived, which is different from an
        // object without the wanted keys; the two have a row each.
        const std::optional<Json> map = summary.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(summary.toStdString()));
        const std::optional<double> got = DashboardScreenState::pickNum(map, keys);
        // A negative expectation means no value, which works because the real figures in the rows
        // are not negative. The value itself is compared only if there is one, since reading an
        // empty optional is undefined.
        QCOMPARE(got.has_value(), expected >= 0);
        if (got)
            QCOMPARE(*got, expected);
    }

    void figures_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("points");
        // The average is rounded but the rank is cut: 72.4 gives 72%, while 5.9 gives #5 and not
        // #6.
        QTest::newRow("service figures") << R"({"avg_score":"72.4","rank":5.9,"xp":1200})" << "[]" << "72%" << "#5" << "1200";
        QTest::newRow("avg null") << R"({"avg":null,"avg_score":80})" << "[]" << "80%" << "—" << "—";
        QTest::newRow("halves round up") << R"({"avg":67.5})" << "[]" << "68%" << "—" << "—";
        // The two numbers give (50 + 75) / 2 = 62.5, shown as 63%. If the text "90" were counted
        // too, the mean would be about 71.7 and the screen would say 72%.
        QTest::newRow("no summary: local average, text ignored")
            << "" << R"([{"percent":50},{"percent":75},{"percent":"90"}])" << "63%" << "—" << "—";
        // Each figure falls back by itself: the rank still comes from the summary although the
        // average has to come from the history.
        QTest::newRow("summary without average") << R"({"rank":2})" << R"([{"percent":40}])" << "40%" << "#2" << "—";
        // With nothing to go on the average is a plain 0%, whereas rank and points show a dash
        // because there is no local substitute for them.
        QTest::newRow("nothing at all") << "" << "[]" << "0%" << "—" << "—";
    }
    void figures()
    {
        QFETCH(QString, summary);
        QFETCH(QString, history);
        QFETCH(QString, average);
        QFETCH(QString, rank);
        QFETCH(QString, points);
        DashData data;
        if (!summary.isEmpty())
            data.summary = Json::parse(summary.toStdString());
        data.history = list(history.toUtf8().constData());
        DashboardScreenState state;
        // show() takes finished data, so the state is ready at once, without a request or an event
        // loop, and kNow keeps the clock out of the result.
        state.show(data, kNow);
        QCOMPARE(state.status(), LoadStatus::Ready);
        QCOMPARE(state.averageText(), average);
        QCOMPARE(state.rankText(), rank);
        QCOMPARE(state.pointsText(), points);
    }

    void localAvg_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << "[]" << 0.0;
        // The mean is returned unrounded, (50 + 75.5) / 2 = 62.75; the rounding seen in figures()
        // belongs to the displayed text.
        QTest::newRow("integers and reals") << R"([{"percent":50},{"percent":75.5}])" << 62.75;
        // With no numeric percent there is nothing to divide by, and the result is 0 instead of a
        // division by zero.
        QTest::newRow("only text") << R"([{"percent":"90"},{}])" << 0.0;
    }
    void localAvg()
    {
        QFETCH(QString, history);
        QFETCH(double, expected);
        QCOMPARE(DashboardScreenState::localAvg(list(history.toUtf8().constData())), expected);
    }

    // Time stamps as the service and older records write them; anything else
    // is no time at all rather than a wrong one.
    void parseTs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: not a time stamp
        const QDate day(2026, 3, 10);
        const auto utc = [](QDate d, QTime t) { return QDateTime(d, t, Qt::UTC); };
        QTest::newRow("UTC with milliseconds") << "2026-03-10T08:00:00.000Z" << utc(day, QTime(8, 0));
        // No zone means local time: midnight in Lagos, which is 23:00 UTC on 9 March.
        QTest::newRow("date only, local") << "2026-03-10" << QDateTime(day, QTime(0, 0));
        QTest::newRow("space before the time, no seconds") << "2026-03-10 08:30" << QDateTime(day, QTime(8, 30));
        // The digits after the comma are a fraction of a second, so a lone 5 means 500
        // milliseconds and not 5.
        QTest::newRow("comma fraction, padded") << "  2026-03-10T08:30:15,5  " << QDateTime(day, QTime(8, 30, 15, 500));
        QTest::newRow("microseconds cut to milliseconds") << "2026-03-10T08:30:15.123456" << QDateTime(day, QTime(8, 30, 15, 123));
        // An offset is subtracted to reach UTC: 03:00 at +05:00 is 22:00 on the day before. In the
        // same way +0530 gives 21:30, and -02 moves forward to 05:00.
        QTest::newRow("offset with colon") << "2026-03-10T03:00:00+05:00" << utc(day.addDays(-1), QTime(22, 0));
        QTest::newRow("offset without colon") << "2026-03-10T03:00:00+0530" << utc(day.addDays(-1), QTime(21, 30));
        QTest::newRow("offset in hours") << "2026-03-10T03:00:00-02" << utc(day, QTime(5, 0));
        QTest::newRow("zone after a space") << "2026-03-10T03:00:00 z" << utc(day, QTime(3, 0));
        QTest::newRow("date and zone") << "2026-03-10 Z" << utc(day, QTime(0, 0));
        // Mostly near misses: a day that February lacks, hour 24, a part begun but not finished,
        // an offset of a whole day, single digits and trailing text. An invalid QDateTime marks
        // them as expected failures.
        for (const char *bad : {"", "yesterday", "2026-02-30T10:00:00", "2026-03-10T24:00:00", "2026-03-10T08:00:",
                                "2026-03-10T08:00:00.", "2026-03-10T08:00:00+24:00", "2026-03-10T08:00:00+05:",
                                "2026-3-10", "2026-03-10T8:00", "2026-03-10T08:00:00Zjunk", "2026-03-10X08:00"})
            QTest::newRow(qPrintable(QStringLiteral("not a stamp: \"%1\"").arg(QLatin1String(bad)))) << QString::fromLatin1(bad) << QDateTime();
    }
    void parseTs()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> got = DashboardScreenState::parseTs(text);
        QCOMPARE(got.has_value(), expected.isValid());
        // Compared as instants, so a row passes whichever zone the returned value is expressed in.
        if (got)
            QCOMPARE(got->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void streak_data()
    {
        QTest::addColumn<QStringList>("stamps");
        QTest::addColumn<int>("expected");
        QTest::newRow("today, yesterday, the day before")
            << QStringList{"2026-03-10T08:00:00.000", "2026-03-09T21:00:00.000", "2026-03-08T07:30:00.000"} << 3;
        // A day that has no attempt yet does not break the streak; counting starts from yesterday,
        // so the 9th and 8th give 2.
        QTest::newRow("yesterday and before, none today")
            << QStringList{"2026-03-09T10:00:00.000", "2026-03-08T10:00:00.000"} << 2;
        // The 8th and 7th follow each other, but the newest is older than yesterday, so the streak
        // is already over.
        QTest::newRow("newest two days ago") << QStringList{"2026-03-08T10:00:00.000", "2026-03-07T10:00:00.000"} << 0;
        // Three stamps on the 10th count as one day and midnight on the 9th as another. The stamp
        // at 23:59:59.999 lies after kNow but still belongs to today.
        QTest::newRow("several on one day count once")
            << QStringList{"2026-03-10T08:00:00", "2026-03-10T09:00:00", "2026-03-10T23:59:59.999", "2026-03-09T00:00:00"} << 2;
        QTest::newRow("a gap ends it") << QStringList{"2026-03-10T08:00:00", "2026-03-08T08:00:00"} << 1;
        QTest::newRow("order does not matter") << QStringList{"2026-03-08T08:00:00", "2026-03-10T08:00:00", "2026-03-09T08:00:00"} << 3;
        QTest::newRow("unreadable stamps skipped") << QStringList{"yesterday", "", "2026-02-30T10:00:00", "2026-03-10T10:00:00.123456"} << 1;
        // 23:30 UTC on the 8th is 00:30 on the 9th in Lagos, which is yesterday and gives 1. The
        // next row has the same digits without a zone, stays on the 8th and gives 0.
        QTest::newRow("UTC late evening is the next local day") << QStringList{"2026-03-08T23:30:00.000Z"} << 1;
        QTest::newRow("the same time without zone stays on its day") << QStringList{"2026-03-08T23:30:00.000"} << 0;
        // 03:00 at +05:00 is 22:00 UTC, or 23:00 in Lagos, on the 9th. Together with the 8th that
        // makes 2, although the text itself says the 10th.
        QTest::newRow("offset zone") << QStringList{"2026-03-10T03:00:00+05:00", "2026-03-08T12:00:00"} << 2;
        QTest::newRow("empty") << QStringList{} << 0;
    }
    void streak()
    {
        QFETCH(QStringList, stamps);
        QFETCH(int, expected);
        std::vector<Json> history = stamped(stamps);
        history.push_back(Json{{"percent", 10}});  // no "ts" at all
        // The row without stamps passes a truly empty list; the other rows also carry the entry
        // without a time, which must change nothing.
        QCOMPARE(DashboardScreenState::computeStreakDays(stamps.isEmpty() ? std::vector<Json>{} : history, kNow), expected);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("expected");
        // Surrounding spaces are removed before the first word is taken; otherwise the leading
        // spaces would yield an empty name.
        QTest::newRow("first name") << R"({"name":"  Chidinma Okafor ","email":"c@example.ng"})" << "Chidinma";
        QTest::newRow("e-mail when no name") << R"({"name":"   ","email":" c.okafor@example.ng "})" << "c.okafor@example.ng";
        QTest::newRow("null name") << R"({"name":null,"email":"x@example.ng"})" << "x@example.ng";
        QTest::newRow("neither") << R"({"name":"","email":""})" << "Student";
        QTest::newRow("nothing") << R"({})" << "Student";
    }
    void displayName()
    {
        QFETCH(QString, profile);
        QFETCH(QString, expected);
        QCOMPARE(DashboardScreenState::displayNameOf(Json::parse(profile.toStdString())), expected);
    }

    void loadsProfileSummaryAndHistory()
    {
        // Stored under user 42, the id that init() lets the profile return. The stamp is the
        // current time because start() is given no fixed one.
        AttemptHistoryStore::add(Json{{"percent", 30.0}, {"ts", AttemptHistoryStore::timestampNow().toStdString()}}, 42);
        DashboardScreenState state;
        state.start();
        // Checked before the event loop has run again, so loading must be visible as soon as
        // start() returns.
        QCOMPARE(state.status(), LoadStatus::Loading);
        QTRY_COMPARE(state.status(), LoadStatus::Ready);
        QCOMPARE(state.greeting(), QString("Hi, Ada! 👋"));
        // The summary's 71.6 wins over the local attempt of 30 percent, while the streak still
        // comes from that attempt.
        QCOMPARE(state.averageText(), QString("72%"));
        QCOMPARE(state.rankText(), QString("#3"));
        QCOMPARE(state.pointsText(), QString("340"));
        QCOMPARE(state.streakText(), QString("1 Day Streak!"));
        const auto summaryRequests = requestsTo("/api/student/analytics/summary");
        QCOMPARE(summaryRequests.size(), 1);
        QCOMPARE(summaryRequests.first().header("authorization"), QByteArray("Bearer token-1"));
    }

    void summaryFailureFallsBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"down"})");
        // A successful status is not enough: a list cannot be searched for keys and is treated
        // like a failed request.
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]");
    }
    void summaryFailureFallsBack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->onJson("GET", "/api/student/analytics/summary", status, body);
        // The old stamp separates the two uses of an entry: it still counts for the average,
        // giving 45%, but is far too old for a streak.
        AttemptHistoryStore::add(Json{{"percent", 45.0}, {"ts", "2020-01-01T10:00:00"}}, 42);
        DashboardScreenState state;
        state.start();
        QTRY_COMPARE(state.status(), LoadStatus::Ready);
        QCOMPARE(state.averageText(), QString("45%"));
        QCOMPARE(state.rankText(), QString("—"));
        QCOMPARE(state.pointsText(), QString("—"));
        QCOMPARE(state.streakText(), QString("0 Day Streak!"));
    }

    void noUserIdMeansNoHistory()
    {
        m_server->onJson("GET", "/api/me", 200, R"({"id": "abc", "name": "Ada"})");
        // An empty summary forces the local average. An attempt of 45 percent does exist for user
        // 42, so 0% shows that no history was read for the unusable id "abc".
        m_server->onJson("GET", "/api/student/analytics/summary", 200, R"({})");
        AttemptHistoryStore::add(Json{{"percent", 45.0}, {"ts", AttemptHistoryStore::timestampNow().toStdString()}}, 42);
        DashboardScreenState state;
        state.start();
        QTRY_COMPARE(state.status(), LoadStatus::Ready);
        QCOMPARE(state.averageText(), QString("0%"));
        QCOMPARE(state.streakText(), QString("0 Day Streak!"));
    }

    void profileFailureShowsRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("tokenKept");
        // The token outlives an error of the service but not a rejection. That is why the rejected
        // case sends one profile request rather than two and cannot recover below.
        QTest::newRow("service error") << 500 << true;
        QTest::newRow("token rejected") << 401 << false;
    }
    void profileFailureShowsRetry()
    {
        QFETCH(int, status);
        QFETCH(bool, tokenKept);
        m_server->onJson("GET", "/api/me", status, R"({"message":"no"})");
        DashboardScreenState state;
        state.start();
        QTRY_COMPARE(state.status(), LoadStatus::Failed);
        QCOMPARE(test::await(TokenStore::read()).has_value(), tokenKept);
        // Both the session refresh and the direct fetch were tried.
        QCOMPARE(requestsTo("/api/me").size(), tokenKept ? 2 : 1);

        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Ada"})");
        // Attached after the first failure, so it counts just the changes that refresh() causes:
        // into loading and out of it again.
        QSignalSpy changes(&state, &DashboardScreenState::changed);
        state.refresh();
        QTRY_VERIFY(state.status() != LoadStatus::Loading);
        QVERIFY(changes.size() >= 2);  // through the loading state
        // A rejected token is gone: every later load fails until the next sign-in.
        QCOMPARE(state.status(), tokenKept ? LoadStatus::Ready : LoadStatus::Failed);
    }

    void practiceArena()
    {
        DashboardScreenState state;
        const QVariantList cards = state.examCards();
        QStringList titles, subtitles;
        for (const QVariant &c : cards) {
            titles << c.toMap().value("title").toString();
            subtitles << c.toMap().value("subtitle").toString();
        }
        QCOMPARE(titles, (QStringList{"UTME", "POST-UTME", "WAEC", "NECO", "JUPEB ", "IJMB", "NABTEB"}));
        // The title ends in a space, hence the two spaces here. The route argument checked below
        // is JUPEB without it.
        QCOMPARE(subtitles.at(4), QString("JUPEB  Practice"));

        Navigator *nav = Navigator::instance();
        // The navigator is a shared instance, so its stack is first set to a known single route.
        nav->pushAndRemoveAll("shell");
        // Indexed like the cards above. The empty text marks POST-UTME, which leads to the list of
        // universities instead of an exam dashboard.
        const QStringList bodies{"UTME", "", "WAEC", "NECO", "JUPEB", "IJMB", "NABTEB"};
        for (int i = 0; i < bodies.size(); ++i) {
            state.openExamCard(i);
            if (bodies[i].isEmpty()) {
                QCOMPARE(nav->routes(), QStringList({"shell", "postUtmeUniversities"}));
            } else {
                QCOMPARE(nav->routes(), QStringList({"shell", "examDashboard"}));
                QCOMPARE(nav->entries().back().args.value("examBody").toString(), bodies[i]);
            }
            // Back to the shell, so that each turn of the loop again expects exactly two routes.
            nav->pop();
        }
    }

    void closingWhileLoadingIsSafe()
    {
        // The profile request is left without an answer, which keeps the load pending until the
        // state is deleted.
        m_server->on("GET", "/api/me", {.hang = true});
        auto *state = new DashboardScreenState;
        state->start();
        // Runs the event loop for a moment, so that the load is under way when its owner
        // disappears.
        QTest::qWait(30);
        delete state;
        m_server.reset();
        // Gives the event loop time to deliver whatever follows from the lost server. A callback
        // that still used the deleted state would run here.
        QTest::qWait(300);
    }

private:
    // Gives copies of the recorded requests with exactly this path, in the order the server lists
    // them. It stands outside the slots section, so Qt Test does not take it for a test.
    QList<ScriptedServer::Request> requestsTo(const QByteArray &path) const
    {
        QList<ScriptedServer::Request> out;
        for (const auto &r : m_server->requests())
            if (r.path == path)
                out << r;
        return out;
    }

    // Declared before the server, so that automatic destruction, which runs in reverse, also takes
    // the server down first.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// Supplies a main() with a core application but no GUI; its event loop is what the QTRY checks and
// the awaited calls depend on.
QTEST_GUILESS_MAIN(TstDashboard)
#include "tst_dashboard.moc"
