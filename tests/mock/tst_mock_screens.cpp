/*
 * Runs the university picker, the practice hub and the patterns fetch against a scripted HTTP
 * server and checks the tiles, statuses and routes that come out. A test that loads data scripts
 * the reply first, awaits the load and only then reads the screen state. Navigation is a
 * process-wide stack, so it is rebuilt before each test row, and the routes checked are those the
 * row itself pushed.
 */
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "features/mock/mock_models.h"
#include "features/mock/post_utme_university_screen_state.h"
#include "features/practice/practice_hub_screen_state.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;
using zorvane::test::await;

namespace {

// The keys are not in alphabetical order, so a parser that sorted them would put Ahmadu Bello
// first and fail the order checks. The last entry has no duration and gives its subjects as plain
// text, which brings out the tiles' fallbacks.
const QByteArray kPatterns = R"({
  "UNILAG": {"full_name": "University of Lagos", "logic": "jamb_matched", "subjects": ["Physics"], "duration_minutes": 60},
  "OAU": {"full_name": "Obafemi Awolowo University", "logic": "fixed_subjects", "subjects": ["English", "Mathematics"], "duration_minutes": 50},
  "Ahmadu Bello": {"full_name": "Zaria", "logic": "custom_mix", "subjects": "varies"}
})";

// A tile without a key yields an empty string instead of being skipped, so a comparison still
// shows it.
QStringList keysOf(const QVariantList &tiles)
{
    QStringList keys;
    for (const QVariant &t : tiles)
        keys << t.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

} // namespace

class TstMockScreens : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // If the server does not start, QVERIFY leaves init and Qt Test skips the test function,
        // so the tests use both pointers without checking them.
        QVERIFY(test::startScriptedService(m_env, m_server));
        await(TokenStore::save(QStringLiteral("tok")));
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("practice"));
    }
    void cleanup()
    {
        // The server goes before the environment, the same order in which the members would be
        // destroyed.
        m_server.reset();
        m_env.reset();
    }

    // ---- Patterns and the university list --------------------------------

    void patternsKeepServiceOrder()
    {
        m_server->onJson("GET", "/api/post-utme/patterns", 200, kPatterns);
        const Json patterns = await(ApiService::fetchPostUtmePatterns());
        std::vector<std::string> keys;
        for (auto it = patterns.begin(); it != patterns.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"UNILAG", "OAU", "Ahmadu Bello"}));
        // init saved a token, so an empty header shows that this request goes out without it, not
        // that there was none to send.
        QVERIFY(m_server->requests().first().header("authorization").isEmpty());
    }

    void universitySearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("empty shows all in order") << QString() << QStringList{"UNILAG", "OAU", "Ahmadu Bello"};
        QTest::newRow("key tail lower case") << "lag" << QStringList{"UNILAG"};
        QTest::newRow("key tail capitals") << "LAG" << QStringList{"UNILAG"};
        // Only the full name holds this text. The next row's text is found only in the key, since
        // that entry's full name is Zaria.
        QTest::newRow("mixed case full name") << "AwOlOwO" << QStringList{"OAU"};
        QTest::newRow("key with space") << "u b" << QStringList{"Ahmadu Bello"};
        QTest::newRow("none") << "xyz" << QStringList{};
    }
    void universitySearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        m_server->onJson("GET", "/api/post-utme/patterns", 200, kPatterns);
        PostUtmeUniversityScreenState state;
        await(state.loadTask());
        // Checked before the search because a failed load also gives an empty list, which the
        // "none" row would take for a correct result.
        QCOMPARE(state.status(), LoadStatus::Ready);
        state.setQuery(query);
        QCOMPARE(keysOf(state.universities()), keys);
    }

    void universityTiles()
    {
        m_server->onJson("GET", "/api/post-utme/patterns", 200, kPatterns);
        PostUtmeUniversityScreenState state;
        await(state.loadTask());
        const QVariantList tiles = state.universities();
        QCOMPARE(tiles.size(), 3);
        const QVariantMap unilag = tiles[0].toMap();
        // The jamb_matched logic replaces the subject list: the entry names Physics, yet the tile
        // does not show it.
        QCOMPARE(unilag.value("subjectsLine").toString(), QStringLiteral("Uses your JAMB subject combination"));
        QCOMPARE(unilag.value("durationLine").toString(), QStringLiteral("60 Mins • jamb matched"));
        QCOMPARE(tiles[1].toMap().value("subjectsLine").toString(), QStringLiteral("English, Mathematics"));
        QCOMPARE(tiles[2].toMap().value("subjectsLine").toString(), QStringLiteral("varies"));
        // A missing duration becomes "--", and the underscore in custom_mix becomes a space.
        QCOMPARE(tiles[2].toMap().value("durationLine").toString(), QStringLiteral("-- Mins • custom mix"));
    }

    void universityOpensDashboardWithBodyCode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("examBody");
        QTest::newRow("plain") << "UNILAG" << "POST_UTME_UNILAG";
        QTest::newRow("spaces, own case") << "Ahmadu Bello" << "POST_UTME_Ahmadu_Bello";
    }
    void universityOpensDashboardWithBodyCode()
    {
        QFETCH(QString, key);
        QFETCH(QString, examBody);
        PostUtmeUniversityScreenState state;
        // No patterns are loaded here: the body code is built from the key alone, with spaces
        // turned into underscores and the case kept.
        state.open(key);
        const auto &top = Navigator::instance()->entries().back();
        QCOMPARE(top.route, QStringLiteral("examDashboard"));
        QCOMPARE(top.args.value("examBody").toString(), examBody);
    }

    void universityFailureThenTryAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"down"})");
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]");
    }
    void universityFailureThenTryAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->onJson("GET", "/api/post-utme/patterns", status, body);
        PostUtmeUniversityScreenState state;
        await(state.loadTask());
        QCOMPARE(state.status(), LoadStatus::Failed);
        QVERIFY(state.universities().isEmpty());
        // The same state object loads again after the failure. An empty object is a valid reply,
        // so only the status tells "no universities" from "could not load".
        m_server->onJson("GET", "/api/post-utme/patterns", 200, "{}");
        await(state.loadTask());
        QCOMPARE(state.status(), LoadStatus::Ready);
        QVERIFY(state.universities().isEmpty());
    }

    // The practice hub's UTME mock card and university picker open the setups.
    void hubOpensTheSetups()
    {
        PracticeHubScreenState hub;
        hub.tapMockCard();
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "utmeMockSetup"}));
        Navigator::instance()->pop();
        hub.chooseUniversity(QStringLiteral("Lagoon Tech"));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("postUtmeMockSetup"));
        QCOMPARE(Navigator::instance()->entries().back().args.value("university").toString(), QStringLiteral("Lagoon Tech"));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_MAIN(TstMockScreens)
#include "tst_mock_screens.moc"
