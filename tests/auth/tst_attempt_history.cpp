/*
 * Checks how the attempt history of each user is kept in preferences and brought up to date from
 * the service. Entries go in through add, through preference keys written directly, or through
 * syncFromServer with a scripted reply, and nearly all come back out through readAll, where the
 * tests compare ids, order and fields. The preferences, the sign-in token and the scripted server
 * are shared state, set up anew around each test. A sync needs a saved token first. Failed syncs
 * are checked twice, for the error text and for a list left as it was.
 */
#include "support/await.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// Builds an entry with fixed defaults. The id is a Json value so that callers can pass a number, a
// text or null. The fixed "ts" of 2026-03-01 matters in the sync tests, where the place of a
// device entry depends on whether a row is older or newer than that.
Json entry(const Json &attemptId, double percent = 50)
{
    // "topic_scores" starts as an empty object, the same form entryFromRow gives a row without
    // topic figures.
    return Json{{"attempt_id", attemptId}, {"percent", percent}, {"subject", "Physics"}, {"exam_body", "UTME"},
                {"year", "2020"}, {"ts", "2026-03-01T14:05:09.123"}, {"topic_scores", Json::object()}};
}

// Reduces a list to the text form of its ids, in list order. The number 17 and the text "17" look
// the same here and a null id shows as "null", so a test that cares about the stored type must
// look at the entry itself.
QStringList idsOf(const std::vector<Json> &list)
{
    QStringList out;
    for (const Json &e : list)
        out << json::qTextForm(json::at(e, "attempt_id"));
    return out;
}

} // namespace

class TstAttemptHistory : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // the history or token of the one before. If the check fails, the test function is not run.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
    }
    void cleanup()
    {
        // The server goes before the environment, the same order in which the members would be
        // destroyed.
        m_server.reset();
        m_env.reset();
    }

    // Qt Test pairs this with the function of the same name without "_data" and runs that once per
    // row.
    void addReplacesSameAttemptIdByTextForm_data()
    {
        QTest::addColumn<QString>("storedId");
        // The column holds JSON source, so 17 parses to a number and "17" in quotes to a text.
        QTest::newRow("stored as number") << R"(17)";
        QTest::newRow("stored as text") << R"("17")";
    }
    void addReplacesSameAttemptIdByTextForm()
    {
        QFETCH(QString, storedId);
        AttemptHistoryStore::add(entry(Json::parse(storedId.toStdString()), 10), 42);
        AttemptHistoryStore::add(entry("5"), 42);
        // Matches the first entry by text form, so it replaces that one and moves to the front:
        // 17, 5, 17 leaves 17, 5.
        AttemptHistoryStore::add(entry("17", 90), 42);
        const auto list = AttemptHistoryStore::readAll(42);
        QCOMPARE(idsOf(list), QStringList({"17", "5"}));
        QCOMPARE(list.front()["percent"].get<double>(), 90.0);
        // The new entry replaces the old one whole, including the type of its id: even where a
        // number was stored, a text is there now.
        QVERIFY(list.front()["attempt_id"].is_string());
    }

    // Null and empty ids do not identify an attempt, so they never match one another. Were they
    // treated as equal, each unsent attempt would overwrite the last. Four adds leave four
    // entries, newest first: percent 4 at the front, 1 at the end.
    void nullIdsPileUp()
    {
        AttemptHistoryStore::add(entry(nullptr, 1), 42);
        AttemptHistoryStore::add(entry(nullptr, 2), 42);
        AttemptHistoryStore::add(entry("", 3), 42);
        AttemptHistoryStore::add(entry("", 4), 42);
        const auto list = AttemptHistoryStore::readAll(42);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0]["percent"].get<double>(), 4.0);
        QCOMPARE(list[3]["percent"].get<double>(), 1.0);
    }

    // The list holds at most 200 entries. Adding 1 to 201 in turn puts 201 in front and pushes out
    // 1, which leaves 2 as the last.
    void capDropsOldest()
    {
        for (int i = 1; i <= 201; ++i)
            AttemptHistoryStore::add(entry(std::to_string(i)), 42);
        const auto list = AttemptHistoryStore::readAll(42);
        QCOMPARE(list.size(), size_t(200));
        QCOMPARE(idsOf(list).first(), QString("201"));
        QCOMPARE(idsOf(list).last(), QString("2"));
        // Reads the preference itself, since a cap applied only while reading would pass the
        // checks above and let the stored text grow without end.
        const Json stored = Json::parse(Preferences::getString("attempt_history_v1_user_42")->toStdString());
        QCOMPARE(stored.size(), size_t(200));
    }

    // The user id is part of the preference key, so two users on one device do not see each
    // other's attempts.
    void usersAreApart()
    {
        AttemptHistoryStore::add(entry("1"), 1);
        AttemptHistoryStore::add(entry("2"), 2);
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(1)), QStringList({"1"}));
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(2)), QStringList({"2"}));
    }

    // Which key a read takes its list from, and whether the current key is filled from it.
    void readAllKeys_data()
    {
        QTest::addColumn<QString>("current");   // "<absent>" for none
        QTest::addColumn<QString>("earlierKey");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<bool>("copied");
        // A current value of nothing but white space counts as absent, so the search goes on to
        // the earlier keys.
        QTest::newRow("white space falls through") << " \n\t " << "attempt_history_user_42" << QStringList{"old"} << true;
        // A current value with content ends the search even when it cannot be used: the list is
        // empty, the earlier key is not consulted and the broken text is not overwritten.
        QTest::newRow("not JSON does not") << "{oops" << "attempt_history_user_42" << QStringList{} << false;
        QTest::newRow("not an array does not") << R"({"a":1})" << "attempt_history_user_42" << QStringList{} << false;
        QTest::newRow("v0 key") << "<absent>" << "attempt_history_v0_user_42" << QStringList{"old"} << true;
        QTest::newRow("shared key") << "<absent>" << "attempt_history" << QStringList{"old"} << true;
        // The key belongs to user 43 while the read is for 42, so it must not be picked up.
        QTest::newRow("another user's key ignored") << "<absent>" << "attempt_history_user_43" << QStringList{} << false;
    }
    void readAllKeys()
    {
        QFETCH(QString, current);
        QFETCH(QString, earlierKey);
        QFETCH(QStringList, expectedIds);
        QFETCH(bool, copied);
        const QString old = QStringLiteral(R"([{"attempt_id": "old"}])");
        // For "<absent>" the key is not written at all; storing an empty text would be a different
        // case.
        if (current != "<absent>")
            Preferences::setString("attempt_history_v1_user_42", current);
        Preferences::setString(earlierKey, old);
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), expectedIds);
        // Compares the raw text, so a copy must be verbatim: the blank after the colon in the old
        // list has to survive. A missing current key compares as unequal, which gives false.
        QCOMPARE(Preferences::getString("attempt_history_v1_user_42") == old, copied);
        QVERIFY(Preferences::contains(earlierKey)); // never deleted
    }

    // With all three earlier keys filled, the one with the plain user id wins, and the lists are
    // not merged.
    void earlierKeysInOrder()
    {
        Preferences::setString("attempt_history_user_42", R"([{"attempt_id": "a"}])");
        Preferences::setString("attempt_history_v0_user_42", R"([{"attempt_id": "b"}])");
        Preferences::setString("attempt_history", R"([{"attempt_id": "c"}])");
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), QStringList({"a"}));
    }

    // Elements that are not objects are skipped one by one: of 3, an object and a text, the object
    // remains. One stray element does not cost the user the whole list.
    void mixedArrayKeepsObjectsOnly()
    {
        Preferences::setString("attempt_history_v1_user_42", R"([3, {"attempt_id": "x", "percent": 67.5}, "text"])");
        const auto list = AttemptHistoryStore::readAll(42);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0]["percent"].get<double>(), 67.5);
    }

    // The first add for a user takes over the shared list and puts the new entry in front of it,
    // all under the user's own key. Clearing removes that key and leaves the shared one, so the
    // next read starts from the shared list again.
    void clearBringsBackSharedKey()
    {
        Preferences::setString("attempt_history", R"([{"attempt_id": "shared"}])");
        AttemptHistoryStore::add(entry("mine"), 42);
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), QStringList({"mine", "shared"}));
        AttemptHistoryStore::clear(42);
        // This has to come before the next readAll, because a read that falls back to an earlier
        // key fills the current key again.
        QVERIFY(!Preferences::contains("attempt_history_v1_user_42"));
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), QStringList({"shared"}));
    }

    void rowConversion_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected"); // the entry as JSON, "ts" checked apart
        // Id and year arrive as numbers and are kept as texts; percent arrives as a text and is
        // kept as a number.
        QTest::newRow("percent text") << R"({"attempt_id": 9, "percent": "72.5", "subject": "Maths", "exam_body": "UTME", "year": 2019, "ts": "2026-01-02T03:04:05.000001"})"
                                      << R"({"attempt_id":"9","percent":72.5,"subject":"Maths","exam_body":"UTME","year":"2019","ts":"2026-01-02T03:04:05.000001","topic_scores":{}})";
        // White space around the number is ignored. A missing id becomes null, while missing text
        // fields become empty texts.
        QTest::newRow("percent padded") << R"({"percent": " 12.25 ", "ts": "t"})"
                                        << R"({"attempt_id":null,"percent":12.25,"subject":"","exam_body":"","year":"","ts":"t","topic_scores":{}})";
        QTest::newRow("percent abc") << R"({"attempt_id": "x", "percent": "abc", "ts": "t"})"
                                     << R"({"attempt_id":"x","percent":0.0,"subject":"","exam_body":"","year":"","ts":"t","topic_scores":{}})";
        // Some parsers accept "NaN" as a number, but JSON has no way to write one, so it has to
        // end as 0 like any other unusable text.
        QTest::newRow("percent NaN text") << R"({"attempt_id": "x", "percent": "NaN", "ts": "t"})"
                                          << R"({"attempt_id":"x","percent":0.0,"subject":"","exam_body":"","year":"","ts":"t","topic_scores":{}})";
        // Topic figures become whole numbers from 0 to 100: 66.9 is cut to 66, not rounded, 130
        // becomes 100 and -4 becomes 0. A text counts only if it is a whole number, so "40" gives
        // 40 but "40.5" gives 0, as does null.
        QTest::newRow("topic percents") << R"({"attempt_id": "x", "percent": 50, "ts": "t", "topic_percent": {"Waves": 66.9, "Optics": "40", "Heat": "40.5", "Motion": 130, "Sound": -4, "Light": null}})"
                                        << R"({"attempt_id":"x","percent":50.0,"subject":"","exam_body":"","year":"","ts":"t","topic_scores":{"Waves":66,"Optics":40,"Heat":0,"Motion":100,"Sound":0,"Light":0}})";
        QTest::newRow("topic list ignored") << R"({"attempt_id": "x", "percent": 1, "ts": "t", "topic_percent": [1, 2]})"
                                            << R"({"attempt_id":"x","percent":1.0,"subject":"","exam_body":"","year":"","ts":"t","topic_scores":{}})";
    }
    void rowConversion()
    {
        QFETCH(QString, row);
        QFETCH(QString, expected);
        const Json entry = AttemptHistoryStore::entryFromRow(Json::parse(row.toStdString()));
        // The expected text is parsed and written out again so that its spacing does not count.
        // Number types still do: a percent of 50 must come out as 50.0, while topic scores stay
        // integers.
        QCOMPARE(QString::fromStdString(entry.dump()), QString::fromStdString(Json::parse(expected.toStdString()).dump()));
    }

    // The pattern asks for local-style time with a fraction of a second and no zone suffix, the
    // form the other entries use, since entries are ordered by this field.
    void rowWithoutTsGetsNow()
    {
        const Json entry = AttemptHistoryStore::entryFromRow(Json{{"attempt_id", "1"}});
        const QString ts = QString::fromStdString(entry["ts"].get<std::string>());
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+$)").match(ts).hasMatch(), qPrintable(ts));
        // An absent "mock_group" stays absent and is not filled with null or an empty text.
        QVERIFY(!entry.contains("mock_group"));
    }

    void syncOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expectedIds");
        // The device's own entry (recorded 2026-03-01) stays; the list is newest first by time of record.
        QTest::newRow("oldest first") << QByteArray(R"({"data": [{"attempt_id": 1, "ts": "2026-01-01"}, {"attempt_id": 2, "ts": "2026-01-02"}, {"attempt_id": 3, "ts": "2026-01-03"}]})")
                                      << QStringList{"local", "3", "2", "1"};
        QTest::newRow("newest first") << QByteArray(R"({"data": [{"attempt_id": 3, "ts": "2026-01-03"}, {"attempt_id": 2, "ts": "2026-01-02"}, {"attempt_id": 1, "ts": "2026-01-01"}]})")
                                      << QStringList{"local", "3", "2", "1"};
        // The device's entry of 2026-03-01 falls between the two rows, so it ends in the middle of
        // the list.
        QTest::newRow("newer than the device's") << QByteArray(R"({"data": [{"attempt_id": 1, "ts": "2026-01-01"}, {"attempt_id": 2, "ts": "2026-04-01"}]})")
                                                 << QStringList{"2", "local", "1"};
        // With equal times the row that came later in the reply goes first, as if the rows had
        // been added one after another.
        QTest::newRow("same time: last received first") << QByteArray(R"({"data": [{"attempt_id": 1, "ts": "2026-01-01"}, {"attempt_id": 2, "ts": "2026-01-01"}]})")
                                                        << QStringList{"local", "2", "1"};
        // The number 1 and the text "1" are the same attempt here too.
        QTest::newRow("duplicates collapse") << QByteArray(R"({"data": [{"attempt_id": 1, "percent": 10, "ts": "2026-01-01"}, {"attempt_id": "1", "percent": 20, "ts": "2026-01-01"}]})")
                                             << QStringList{"local", "1"};
        QTest::newRow("empty data keeps the device's") << QByteArray(R"({"data": []})") << QStringList{"local"};
        // A reply without the "data" wrapper counts as empty, not as a failure: the sync completes
        // and the device's entry stays.
        QTest::newRow("bare array gives no rows") << QByteArray(R"([{"attempt_id": 1}])") << QStringList{"local"};
    }
    void syncOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expectedIds);
        // Without a saved token the sync fails before it sends anything.
        test::await(TokenStore::save("tok"));
        AttemptHistoryStore::add(entry("local"), 42);
        m_server->onJson("GET", "/api/student/attempts", 200, body);
        test::await(AttemptHistoryStore::syncFromServer(42));
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), expectedIds);
        const auto req = m_server->requests().last();
        // The limit asked for equals the 200 entries the list can hold.
        QCOMPARE(req.target, QByteArray("/api/student/attempts?limit=200"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok"));
    }

    // A service row updates the score of the entry with its attempt id; what
    // only the device knows stays, and so do entries the service never had.
    void syncMergesByAttemptId()
    {
        test::await(TokenStore::save("tok"));
        Json mock = entry("7", 40);
        mock["mock_group"] = "utme";
        mock["sitting_id"] = "s-7";
        mock["topic_scores"] = Json{{"Waves", 40}};
        // An attempt with a null id can match no row, so the sync must carry it over untouched.
        Json offline = entry(nullptr, 90);
        offline["ts"] = "2026-03-02T10:00:00.000";
        Json unsent = entry("9", 65);
        unsent["topic_scores"] = Json{{"Heat", 65}};
        unsent["ts"] = "2026-02-01T10:00:00.000";
        // Added from oldest to newest, because add puts each new entry in front.
        AttemptHistoryStore::add(unsent, 42);
        AttemptHistoryStore::add(mock, 42);
        AttemptHistoryStore::add(offline, 42);
        // Three cases in one reply: 9 is known but brings no figures, 7 is known and brings new
        // ones, and 11 is new to the device.
        m_server->onJson("GET", "/api/student/attempts", 200, R"({"data": [
            {"attempt_id": 9},
            {"attempt_id": 7, "percent": 57.5, "topic_percent": {"Waves": 57}, "ts": "2026-03-01T14:05:10.000001",
             "subject": "Physics", "exam_body": "UTME", "year": "2020"},
            {"attempt_id": 11, "percent": 80, "topic_percent": {"Optics": 80}, "ts": "2026-01-05T09:00:00.000000",
             "subject": "Chemistry", "exam_body": "UTME", "year": "2019"}]})");
        test::await(AttemptHistoryStore::syncFromServer(42));
        const std::vector<Json> list = AttemptHistoryStore::readAll(42);
        // Ordered by time: 2 March, 1 March, 1 February, 5 January. The outer parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(idsOf(list), (QStringList{"null", "7", "9", "11"}));

        QCOMPARE(list[0].dump(), offline.dump());
        const Json &merged = list[1];
        QCOMPARE(merged["percent"].get<double>(), 57.5);
        QCOMPARE(merged["topic_scores"].dump(), std::string(R"({"Waves":57})"));
        // The service's time replaces the device's along with the score.
        QCOMPARE(merged["ts"], Json("2026-03-01T14:05:10.000001"));
        QCOMPARE(merged["mock_group"], Json("utme"));
        QCOMPARE(merged["sitting_id"], Json("s-7"));
        // A row that brings no figures changes none.
        QCOMPARE(list[2].dump(), unsent.dump());
        QCOMPARE(list[3]["percent"].get<double>(), 80.0);
        QCOMPARE(list[3]["subject"], Json("Chemistry"));
        QVERIFY(!list[3].contains("mock_group"));

        // A second sign-in changes nothing more.
        test::await(AttemptHistoryStore::syncFromServer(42));
        // Entries are compared as dumped text, so a change in any field, not just in ids or order,
        // would show.
        std::vector<std::string> again, before;
        for (const Json &e : AttemptHistoryStore::readAll(42))
            again.push_back(e.dump());
        for (const Json &e : list)
            before.push_back(e.dump());
        QCOMPARE(again, before);
    }

    // The rows carry no "ts", and the last one received is expected first. The cap then drops id
    // 1, the first received.
    void syncKeepsMoreRecentOf201()
    {
        test::await(TokenStore::save("tok"));
        Json data = Json::array();
        for (int i = 1; i <= 201; ++i)
            data.push_back(Json{{"attempt_id", i}});
        m_server->onJson("GET", "/api/student/attempts", 200, QByteArray::fromStdString(Json{{"data", data}}.dump()));
        test::await(AttemptHistoryStore::syncFromServer(42));
        const QStringList ids = idsOf(AttemptHistoryStore::readAll(42));
        QCOMPARE(ids.size(), 200);
        QCOMPARE(ids.first(), QString("201"));
        QCOMPARE(ids.last(), QString("2"));
    }

    void failedSyncLeavesList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << 401 << QByteArray(R"({"message": "Unauthenticated."})") << true << "Unauthenticated.";
        // A body that is not JSON has no message to show, so the text is built from the status.
        QTest::newRow("500 html") << 500 << QByteArray("<html>") << true << "Request failed (500).";
        // One bad element rejects the whole reply: the valid row with id 1 is not stored either.
        // The empty expected text means that the wording is not checked.
        QTest::newRow("element not object") << 200 << QByteArray(R"({"data": [{"attempt_id": 1}, 7]})") << true << "";
        QTest::newRow("no token") << 200 << QByteArray(R"({"data": []})") << false << "No auth token found. Please login.";
    }
    void failedSyncLeavesList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        QFETCH(QString, expected);
        if (withToken)
            test::await(TokenStore::save("tok"));
        AttemptHistoryStore::add(entry("keep"), 42);
        m_server->onJson("GET", "/api/student/attempts", status, body);
        QString shown;
        try {
            test::await(AttemptHistoryStore::syncFromServer(42));
            // Ends the test if no exception came, so the checks below always follow a real
            // failure.
            QFAIL("sync should fail");
        } catch (const std::exception &e) {
            shown = displayText(e);
        }
        if (!expected.isEmpty())
            QCOMPARE(shown, expected);
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), QStringList({"keep"}));
        // A missing token is noticed on the device, so no request goes out.
        QCOMPARE(m_server->requestCount(), withToken ? 1 : 0);
    }

    void syncWithNoNetworkLeavesList()
    {
        test::await(TokenStore::save("tok"));
        AttemptHistoryStore::add(entry("keep"), 42);
        // Points the service away from the scripted server that init set up, to an address where
        // no service is expected to answer. The failure then has its own type, unlike a refusal
        // that came with a status.
        ApiService::setOrigin(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY_THROWS_EXCEPTION(TransportError, test::await(AttemptHistoryStore::syncFromServer(42)));
        QCOMPARE(idsOf(AttemptHistoryStore::readAll(42)), QStringList({"keep"}));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// Runs the tests with a QCoreApplication: there is an event loop for the network calls but no GUI.
QTEST_GUILESS_MAIN(TstAttemptHistory)
#include "tst_attempt_history.moc"
