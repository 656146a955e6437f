/*
 * Runs the catalogue calls of ApiService against a scripted HTTP server and checks the value
 * returned, the copy saved in the preferences and the text a failure shows. A fresh environment,
 * server and token stand ready before each test and go away after it. A test scripts an answer,
 * awaits the call, then reads the stores or the recorded requests. Several tests then spoil the
 * answer or close the server and ask again, so the saved copy has to be in place before the call
 * that is meant to fall back on it.
 */
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/services/paper_cache_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;
using zorvane::test::await;

namespace {

// Waits for the task and turns a thrown std::exception into the text displayText gives for it. The
// task is moved from, so pass a temporary or one that is no longer needed. A task that succeeds
// gives the marker "<no failure>", which is itself a non-empty string.
QString failureOf(auto &&task)
{
    try {
        await(std::move(task));
    } catch (const std::exception &e) {
        return displayText(e);
    }
    return QStringLiteral("<no failure>");
}

// Two questions sit inside one section, so a paper read from this with questions.size() == 2 shows
// that the sections were opened up into one flat list.
const QByteArray kPaperDoc = R"({"meta":{"id":12,"exam_body":"UTME","subject":"Physics","year":2020,"duration_minutes":25},
  "sections":[{"questions":[{"number":1,"answer":"A"},{"number":2,"answer":"B"}]}]})";

} // namespace

class TstCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QVERIFY leaves init at once when the start fails, and QtTest then skips the test
        // function, so no token is saved without an environment.
        QVERIFY(test::startScriptedService(m_env, m_server));
        await(TokenStore::save(QStringLiteral("tok-1")));
    }
    void cleanup()
    {
        // The server goes before the environment, the reverse of how the members are declared.
        // Resetting an empty pointer does nothing, so a test that has already closed the server
        // needs no special case.
        m_server.reset();
        m_env.reset();
    }

    void subjectsShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("subjects");
        // Sorting goes by character code, so upper case comes first: "C" and "P" stand before the
        // "b" of "biology". The second "Physics" is dropped.
        QTest::newRow("strings, duplicate, code order") << QByteArray(R"(["Physics","Chemistry","Physics","biology"])")
                                                        << QStringList{"Chemistry", "Physics", "biology"};
        // Names are trimmed before they are compared, so " Physics " and "Physics" become one
        // entry. The null, the number 5 and the blank name are skipped without failing the whole
        // answer.
        QTest::newRow("objects with subject") << QByteArray(R"([{"subject":" Physics "},{"subject":null},5,{"subject":"Physics"},{"subject":"  "}])")
                                              << QStringList{"Physics"};
        // The list under "subjects" is sorted but keeps its repeats, unlike a bare list: B, A, B
        // gives A, B, B.
        QTest::newRow("subjects member kept whole") << QByteArray(R"({"subjects":["B","A","B"]})") << QStringList{"A", "B", "B"};
        // A string in first place makes every element a name, so 5 is kept as "5" instead of being
        // skipped as in the row of objects. By character code "5" sorts before "A".
        QTest::newRow("first string decides, others in text form") << QByteArray(R"(["Physics",5,"Art"])")
                                                                   << QStringList{"5", "Art", "Physics"};
        QTest::newRow("empty list") << QByteArray("[]") << QStringList();
    }
    // Every good answer is sorted, returned and saved under the folded exam body.
    void subjectsShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, subjects);
        // The old list is saved under the lower-case name and read back below under the upper-case
        // one. A fetch that saved nothing, or saved under another key, would leave "Old" showing,
        // and that holds for the empty answer too.
        PaperCacheStore::saveSubjects(QStringLiteral("utme"), {QStringLiteral("Old")});
        m_server->onJson("GET", "/api/subjects/UTME", 200, body);
        QCOMPARE(await(ApiService::fetchSubjects(QStringLiteral("UTME"))), subjects);
        QCOMPARE(PaperCacheStore::readSubjects(QStringLiteral("UTME")), subjects);
        const auto request = m_server->requests().value(0);
        // A token is stored by then, so the missing header shows that this call leaves it out on
        // purpose and not for want of one.
        QVERIFY(request.header("authorization").isEmpty());
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
    }

    void subjectsFallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("bad shape") << 200 << QByteArray(R"({"data":[]})") << "Invalid subjects response format";
        QTest::newRow("refused") << 503 << QByteArray(R"({"message":"Down for maintenance"})") << "Down for maintenance";
        // An empty expected text switches off the exact comparison below. The row then only
        // demands that the call fails, without pinning the parser's wording.
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "";
    }
    // The cache answers as stored (unsorted, untouched); an empty stored list does not.
    void subjectsFallback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_server->onJson("GET", "/api/subjects/UTME", status, body);
        // Written past PaperCacheStore, in an order a good fetch would not give, since "A" sorts
        // before "b". Getting b, A back shows that the fallback does not sort, and the raw text
        // compared afterwards shows that it does not save again.
        const QString raw = QStringLiteral(R"(["b","A"])");
        Preferences::setString(QStringLiteral("subjects_cache_v1_utme"), raw);
        QCOMPARE(await(ApiService::fetchSubjects(QStringLiteral("UTME"))), (QStringList{"b", "A"}));
        QCOMPARE(Preferences::getString(QStringLiteral("subjects_cache_v1_utme")), raw);

        // The second round repeats the call with a stored list that is readable but empty. It
        // counts as no saved copy, so the error of the request itself comes through.
        Preferences::setString(QStringLiteral("subjects_cache_v1_utme"), QStringLiteral("[]"));
        const QString text = failureOf(ApiService::fetchSubjects(QStringLiteral("UTME")));
        QVERIFY(text != QStringLiteral("<no failure>"));
        if (!failure.isEmpty())
            QCOMPARE(text, failure);
        QCOMPARE(Preferences::getString(QStringLiteral("subjects_cache_v1_utme")), QStringLiteral("[]"));
    }

    void serviceDown()
    {
        closeServer();
        QVERIFY(!failureOf(ApiService::fetchSubjects(QStringLiteral("WAEC"))).isEmpty());
        PaperCacheStore::saveSubjects(QStringLiteral("WAEC"), {QStringLiteral("Biology")});
        QCOMPARE(await(ApiService::fetchSubjects(QStringLiteral("WAEC"))), QStringList{"Biology"});

        // This check has to come before savePaper: with nothing saved the transport error reaches
        // the caller, and after the save the same call succeeds.
        QVERIFY_THROWS_EXCEPTION(TransportError, await(ApiService::fetchPaper(12)));
        PaperCacheStore::savePaper(12, json::parse(kPaperDoc.toStdString()));
        const PaperPtr paper = await(ApiService::fetchPaper(12));
        QCOMPARE(paper->subject, QStringLiteral("Physics"));
        QCOMPARE(paper->questions.size(), std::size_t(2));

        QVERIFY_THROWS_EXCEPTION(TransportError, await(ApiService::fetchSubPapers(QStringLiteral("Physics"), QStringLiteral("UTME"))));
        PaperCacheStore::saveSubPapers(QStringLiteral("Physics"), QStringLiteral("UTME"),
                                       json::parse(R"([{"id":12,"year":2020},5,{"id":13,"year":2021}])"));
        // " physics" and "utme " lead to the entry saved as "Physics" and "UTME", because both
        // parts of the key are trimmed and lower-cased. The stray 5 in the saved list is passed
        // over, so three elements give two papers and index 1 is id 13.
        const auto papers = await(ApiService::fetchSubPapers(QStringLiteral(" physics"), QStringLiteral("utme ")));
        QCOMPARE(papers.size(), std::size_t(2));
        QCOMPARE(papers[1]->id, qint64(13));
    }

    void cacheKeys()
    {
        for (const char *body : {"UTME", "utme", " UTME "})
            QCOMPARE(PaperCacheStore::subjectsKey(QString::fromLatin1(body)), QStringLiteral("subjects_cache_v1_utme"));
        // The exam body comes before the subject in the key, although the arguments are passed the
        // other way round.
        QCOMPARE(PaperCacheStore::subPapersKey(QStringLiteral(" Physics"), QStringLiteral("UTME")),
                 QStringLiteral("subpapers_cache_v1_utme_physics"));
        QCOMPARE(PaperCacheStore::paperKey(12), QStringLiteral("paper_cache_v1_12"));
        QCOMPARE(PaperCacheStore::assetsKey(12), QStringLiteral("paper_assets_cache_v1_12"));

        // Three different requests, one entry.
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics"])");
        // Only the cache key is folded. The request keeps the caller's spelling, so each spelling
        // needs a scripted answer of its own, and the spaces of " UTME " travel as %20.
        m_server->onJson("GET", "/api/subjects/utme", 200, R"(["English"])");
        m_server->onJson("GET", "/api/subjects/ UTME ", 200, R"(["Biology"])");
        await(ApiService::fetchSubjects(QStringLiteral("UTME")));
        await(ApiService::fetchSubjects(QStringLiteral("utme")));
        await(ApiService::fetchSubjects(QStringLiteral(" UTME ")));
        QCOMPARE(m_server->requests().value(2).target, QByteArray("/api/subjects/%20UTME%20"));
        // The three answers overwrite one another under the single key, so the last one,
        // "Biology", is what remains.
        QCOMPARE(Preferences::keysWithPrefix(QStringLiteral("subjects_cache_v1_")), QStringList{"subjects_cache_v1_utme"});
        QCOMPARE(PaperCacheStore::readSubjects(QStringLiteral("utme")), QStringList{"Biology"});
    }

    void unreadableEntriesReadEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("blank") << "   ";
        QTest::newRow("not json") << "[\"a\"";
        QTest::newRow("object") << R"({"a":1})";
    }
    void unreadableEntriesReadEmpty()
    {
        QFETCH(QString, stored);
        // The same unreadable text goes under all four keys, so every reader meets every kind of
        // damage.
        for (const QString &key : {PaperCacheStore::subjectsKey("X"), PaperCacheStore::subPapersKey("S", "X"),
                                   PaperCacheStore::paperKey(1), PaperCacheStore::assetsKey(1)})
            Preferences::setString(key, stored);
        QVERIFY(PaperCacheStore::readSubjects("X").isEmpty());
        QVERIFY(PaperCacheStore::readSubPapers("S", "X").empty());
        // A paper is stored as an object, so {"a":1} is a readable entry here while the three list
        // readers treat it as empty. Only that row contains a brace, which is why the text itself
        // can tell what to expect.
        QCOMPARE(PaperCacheStore::readPaper(1).has_value(), stored.contains('{'));
        QVERIFY(PaperCacheStore::readAssets(1).empty());
    }

    void subPapers()
    {
        // The year is a number in one row and text in the other, and both must read as whole
        // numbers. In "extra" z stands before a, so a store that sorted member names would fail
        // the comparison of the saved text.
        const QByteArray rows = R"([{"id":5,"exam_body":"UTME","subject":"Physics","year":2019,"extra":{"z":1,"a":2}},{"id":4,"year":"2018"}])";
        m_server->onJson("GET", "/api/papers/subject/Further Maths/UTME", 200, rows);
        const auto papers = await(ApiService::fetchSubPapers(QStringLiteral("Further Maths"), QStringLiteral("UTME")));
        QCOMPARE(papers.size(), std::size_t(2));
        QCOMPARE(papers[0]->year, qint64(2019));
        QCOMPARE(papers[1]->year, qint64(2018));
        QCOMPARE(m_server->requests().value(0).target, QByteArray("/api/papers/subject/Further%20Maths/UTME"));
        // Saved exactly as sent, member order included.
        QCOMPARE(Preferences::getString(QStringLiteral("subpapers_cache_v1_utme_further maths")),
                 QString::fromStdString(json::parse(rows.toStdString()).dump()));

        // A list holding something other than rows is refused and the saved list answers.
        m_server->onJson("GET", "/api/papers/subject/Further Maths/UTME", 200, R"([{"id":6},"row"])");
        // A fresh answer is stricter than a saved list: one element that is no row refuses all of
        // it, and the two rows saved earlier come back instead of id 6.
        QCOMPARE(await(ApiService::fetchSubPapers(QStringLiteral("Further Maths"), QStringLiteral("UTME"))).size(), std::size_t(2));

        // An empty answer overwrites the cache and then no longer serves offline.
        m_server->onJson("GET", "/api/papers/subject/Further Maths/UTME", 200, "[]");
        QVERIFY(await(ApiService::fetchSubPapers(QStringLiteral("Further Maths"), QStringLiteral("UTME"))).empty());
        m_server->onJson("GET", "/api/papers/subject/Further Maths/UTME", 500, "{}");
        // The body has no message, so the text is built from the status code. The saved list is
        // empty by now and cannot hide the failure.
        QCOMPARE(failureOf(ApiService::fetchSubPapers(QStringLiteral("Further Maths"), QStringLiteral("UTME"))),
                 QStringLiteral("Request failed (500)."));
    }

    void fetchPaper()
    {
        m_server->onJson("GET", "/api/paper/12", 200, kPaperDoc);
        const PaperPtr paper = await(ApiService::fetchPaper(12));
        QCOMPARE(paper->id, qint64(12));
        QCOMPARE(m_server->requests().value(0).header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(PaperCacheStore::readPaper(12) == json::parse(kPaperDoc.toStdString()));

        // A document the app cannot read leaves the good copy in place and that copy answers.
        m_server->onJson("GET", "/api/paper/12", 200, R"({"sections":"broken"})");
        QCOMPARE(await(ApiService::fetchPaper(12))->questions.size(), std::size_t(2));
        QVERIFY(PaperCacheStore::readPaper(12) == json::parse(kPaperDoc.toStdString()));

        m_server->onJson("GET", "/api/paper/13", 404, R"({"message":"Paper not found"})");
        // Paper 13 was never saved, so there is nothing to fall back on and the service's own
        // message is shown.
        QCOMPARE(failureOf(ApiService::fetchPaper(13)), QStringLiteral("Paper not found"));
    }

    // Without a token the paper fails before any traffic, cache or not; the assets answer from the cache.
    void noToken()
    {
        PaperCacheStore::savePaper(12, json::parse(kPaperDoc.toStdString()));
        PaperCacheStore::saveAssets(12, {Json{{"scope", "question"}, {"question_number", 1}, {"asset_url", "u"}}});
        await(TokenStore::clear());
        QCOMPARE(failureOf(ApiService::fetchPaper(12)), QStringLiteral("No auth token found. Please login."));
        const auto assets = await(ApiService::fetchPaperAssets(12));
        QCOMPARE(assets.size(), std::size_t(1));
        // Assets answered from the cache are also put into PaperAssetStore, so later readers find
        // them there just as after a download.
        QCOMPARE(PaperAssetStore::getAssets(12).size(), std::size_t(1));
        QCOMPARE(m_server->requestCount(), 0);
        // Paper 99 has no saved assets, so here the missing token does surface.
        QCOMPARE(failureOf(ApiService::fetchPaperAssets(99)), QStringLiteral("No auth token found. Please login."));
    }

    void paperAssets_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("two") << QByteArray(R"({"paper_id":40,"assets":[{"scope":"question","question_number":4,"asset_url":"a"},{"scope":"option","question_number":"1","option_key":"a","asset_url":"b"}]})") << 2;
        QTest::newRow("absent") << QByteArray(R"({"paper_id":40})") << 0;
        QTest::newRow("null") << QByteArray(R"({"assets":null})") << 0;
        // A count of -1 marks an answer that must be refused. A missing or null "assets" is a
        // valid empty list, while any other type in its place is not.
        QTest::newRow("not a list") << QByteArray(R"({"assets":{}})") << -1;
        QTest::newRow("element not object") << QByteArray(R"({"assets":[1]})") << -1;
        QTest::newRow("answer a list") << QByteArray(R"([])") << -1;
    }
    void paperAssets()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        m_server->onJson("GET", "/api/paper/40/paper_assets", 200, body);
        // One old entry is put in first, so that both outcomes show: a good answer replaces it,
        // even with nothing, and a refused one leaves it as the single entry.
        PaperAssetStore::setAssets(40, {Json{{"old", true}}});
        if (count < 0) {
            QVERIFY(!failureOf(ApiService::fetchPaperAssets(40)).isEmpty());
            QCOMPARE(PaperAssetStore::getAssets(40).size(), std::size_t(1));
            return;
        }
        QCOMPARE(int(await(ApiService::fetchPaperAssets(40)).size()), count);
        QCOMPARE(int(PaperAssetStore::getAssets(40).size()), count);
        QCOMPARE(int(PaperCacheStore::readAssets(40).size()), count);
    }

    void assetStore()
    {
        QVERIFY(PaperAssetStore::getAssets(777).empty());
        PaperAssetStore::setAssets(777, {Json{{"asset_url", "x"}}});
        QCOMPARE(PaperAssetStore::getAssets(777).size(), std::size_t(1));
    }

    void examBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("subject");
        QTest::newRow("200") << 200 << QByteArray(R"({"status":true,"exam_body":"UTME","subject":"Physics","year":2015})") << "Physics";
        // The body is as good as in the first row, but only status 200 is accepted, so 201 gives
        // no result.
        QTest::newRow("201") << 201 << QByteArray(R"({"status":true,"subject":"Physics"})") << "<none>";
        QTest::newRow("500") << 500 << QByteArray(R"({})") << "<none>";
        QTest::newRow("status is text") << 200 << QByteArray(R"({"status":"yes","subject":"Physics"})") << "<none>";
        QTest::newRow("not json") << 200 << QByteArray("oops") << "<none>";
    }
    void examBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->onJson("GET", "/api/papers/8/exam-body", status, body);
        const auto r = await(ApiService::getExamBody(8));
        QTEST(r ? r->subject.value_or(QString()) : QStringLiteral("<none>"), "subject");
        QCOMPARE(m_server->requests().value(0).header("authorization"), QByteArray("Bearer tok-1"));
    }

    void examBodyWithoutToken()
    {
        await(TokenStore::clear());
        m_server->onJson("GET", "/api/papers/8/exam-body", 200, R"({"year":2015})");
        // Unlike fetchPaper, this call goes out without a token and sends the word "null" in its
        // place. The numeric year comes back as text.
        QCOMPARE(await(ApiService::getExamBody(8))->year, std::optional<QString>(QStringLiteral("2015")));
        QCOMPARE(m_server->requests().value(0).header("authorization"), QByteArray("Bearer null"));
        closeServer();
        // A refused connection gives an empty result as well, so the caller has no exception to
        // catch.
        QVERIFY(!await(ApiService::getExamBody(8)).has_value());
    }

    void patterns()
    {
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"unilag":{},"OAU":{},"ABU":{"full_name":"A"}})");
        const Json p = await(ApiService::fetchPostUtmePatterns());
        // The service's order is kept: "unilag" was sent first, while sorted names would begin
        // with "ABU".
        QCOMPARE(QString::fromStdString(p.begin().key()), QStringLiteral("unilag"));
        QVERIFY(m_server->requests().value(0).header("authorization").isEmpty());
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"([])");
        QCOMPARE(failureOf(ApiService::fetchPostUtmePatterns()), QStringLiteral("Invalid Post-UTME data format"));
    }

private:
    void closeServer()
    {
        // The port is free again, so requests are refused.
        m_server.reset();
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
