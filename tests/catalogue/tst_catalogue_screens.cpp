/*
 * Drives the screen states of the practice hub, paper list, exam loader and exam intro without any
 * user interface, against a scripted HTTP server. A test scripts the answers, sets a state's
 * inputs, starts it and lets the event loop run until the status settles. What the student would
 * see is then read from the state, the Navigator's routes and arguments, and the notices posted.
 * Navigator and Notices are single shared objects, so the route stack is set back before each test
 * and a notice spy has to exist before the action it watches.
 */
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/services/paper_cache_store.h"
#include "core/services/token_store.h"
#include "core/widgets/notices.h"
#include "features/exam/exam_intro_screen_state.h"
#include "features/exam/exam_loader_screen_state.h"
#include "features/exam/paper_list_screen_state.h"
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

const QByteArray kPaperDoc = R"({"meta":{"id":21,"exam_body":"UTME","subject":"Physics","year":2020,"duration_minutes":25},
  "sections":[{"questions":[{"number":1,"answer":"A"},{"number":2,"answer":"B"}]}]})";

// Reads the text as the app would and wraps it for the screens. Text that cannot be read as a
// paper throws, so a wrong sample fails the test that uses it.
PaperRef paperRef(const char *document)
{
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(json::parse(document))));
}

} // namespace

class TstCatalogueScreens : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        await(TokenStore::save(QStringLiteral("tok")));
        // Leaves "practice" as the only route, whatever the previous test pushed, which is why the
        // expected stacks all begin with it.
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("practice"));
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void yearColours_data()
    {
        QTest::addColumn<qint64>("year");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("2019 red") << qint64(2019) << QColor(0xF44336);
        QTest::newRow("2020 blue") << qint64(2020) << QColor(0x2196F3);
        QTest::newRow("2021 green") << qint64(2021) << QColor(0x4CAF50);
        QTest::newRow("2022 orange") << qint64(2022) << QColor(0xFF9800);
        QTest::newRow("2023 purple") << qint64(2023) << QColor(0x9C27B0);
        QTest::newRow("0 blue") << qint64(0) << QColor(0x2196F3);
        // The rows fit a cycle of five: 2020 % 5 is 0 and blue, 2019 % 5 is 4 and red. In C++ -1 %
        // 5 is -1, so a plain remainder would find no colour for it; the year before 0 has to land
        // on 4, the red of 2019.
        QTest::newRow("-1 red") << qint64(-1) << QColor(0xF44336);
    }
    void yearColours()
    {
        QFETCH(qint64, year);
        QTEST(PaperListScreenState::yearColor(year), "colour");
    }

    void paperList()
    {
        // The second row carries only an id and a year, the latter as text, so it shows what is
        // filled in for the missing fields: type "Objective" and 40 minutes.
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", 200,
                         R"([{"id":21,"year":2020,"paper_type":"Objective","duration_minutes":25,"question_count":30},{"id":22,"year":"2019"}])");
        PaperListScreenState state;
        state.setExamBody(QStringLiteral("UTME"));
        state.setSubject(QStringLiteral("Physics"));
        state.load();
        // Loading is set inside load() itself. The answer needs the event loop, which first runs
        // in the line below.
        QCOMPARE(state.status(), LoadStatus::Loading);
        QTRY_COMPARE(state.status(), LoadStatus::Ready);
        QCOMPARE(state.papers().size(), 2);
        const QVariantMap first = state.papers().at(0).toMap();
        QCOMPARE(first.value("year").toLongLong(), qint64(2020));
        // The row's count when the service sends one; no count (never "0 Ques") when it does not.
        QCOMPARE(first.value("questionCount").toInt(), 30);
        QCOMPARE(first.value("tags").toList().last().toList().last().toString(), QStringLiteral("30 Ques"));
        const QVariantMap second = state.papers().at(1).toMap();
        QVERIFY(!second.value("questionCount").isValid());
        // With no count to show, the duration is the only tag left. In each tag the label is the
        // last element.
        QCOMPARE(second.value("tags").toList().size(), 1);
        QCOMPARE(second.value("tags").toList().first().toList().last().toString(), QStringLiteral("40 Mins"));
        QCOMPARE(state.papers().at(1).toMap().value("paperType").toString(), QStringLiteral("Objective"));

        state.openPaper(22);
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "examLoader"}));
        QCOMPARE(Navigator::instance()->entries().back().args.value("paperId").toLongLong(), qint64(22));
    }

    void paperListEmptyAndError()
    {
        m_server->onJson("GET", "/api/papers/subject/Physics/WAEC", 200, "[]");
        PaperListScreenState state;
        state.setExamBody(QStringLiteral("WAEC"));
        state.setSubject(QStringLiteral("Physics"));
        state.load();
        QTRY_COMPARE(state.status(), LoadStatus::Empty);
        // An empty list has a status of its own, apart from Failed, and its text names the subject
        // that was asked for.
        QCOMPARE(state.emptyText(), QStringLiteral("We haven't uploaded any past papers for Physics yet. Please check back later!"));

        // "Try Again" asks the service anew; the empty answer left no usable cache.
        m_server->onJson("GET", "/api/papers/subject/Physics/WAEC", 503, R"({"message":"Service busy"})");
        state.load();
        QTRY_COMPARE(state.status(), LoadStatus::Failed);
        QCOMPARE(state.error(), QStringLiteral("Service busy"));
        m_server->onJson("GET", "/api/papers/subject/Physics/WAEC", 200, R"([{"id":1,"year":2001}])");
        state.load();
        QTRY_COMPARE(state.status(), LoadStatus::Ready);
        // Three loads made three requests: neither the empty answer nor the failure was reused.
        QCOMPARE(m_server->requestCount(), 3);
        // The fresh answer is what the list shows, and the failure is gone.
        QCOMPARE(state.papers().size(), 1);
        QCOMPARE(state.papers().at(0).toMap().value("year").toLongLong(), qint64(2001));
        QCOMPARE(state.error(), QString());
    }

    void listClosedWhileLoading()
    {
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", 200, "[]");
        // Made on the heap so that it can be destroyed while its request is still under way.
        auto *state = new PaperListScreenState;
        state->setExamBody(QStringLiteral("UTME"));
        state->setSubject(QStringLiteral("Physics"));
        state->load();
        delete state;
        QTRY_COMPARE(m_server->requestCount(), 1);
        // The request went out although its screen is gone. The extra wait gives the answer time
        // to arrive, so code that still touched the deleted state would have its chance to crash
        // here.
        QTest::qWait(50);
    }

    void loaderOpensIntro()
    {
        m_server->onJson("GET", "/api/paper/21", 200, kPaperDoc);
        m_server->onJson("GET", "/api/paper/21/paper_assets", 200, R"({"assets":[{"scope":"question","question_number":1,"asset_url":"x"}]})");
        Navigator::instance()->push(QStringLiteral("paperList"));
        Navigator::instance()->push(QStringLiteral("examLoader"));
        ExamLoaderScreenState state;
        state.setPaperId(21);
        state.start();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("examIntro"));
        // The intro replaces the loader instead of going on top of it, so going back leads to the
        // paper list and not to a loader that would start again.
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "paperList", "examIntro"}));
        const PaperRef paper = Navigator::instance()->entries().back().args.value("paper").value<PaperRef>();
        QVERIFY(paper.valid());
        QCOMPARE(paper.questionCount(), 2);
        QCOMPARE(PaperAssetStore::getAssets(21).size(), std::size_t(1));
    }

    void loaderWithoutAssets()
    {
        m_server->onJson("GET", "/api/paper/21", 200, kPaperDoc);
        m_server->onJson("GET", "/api/paper/21/paper_assets", 500, "{}");
        // An entry from an earlier visit. Failing to get the assets does not stop the intro from
        // opening, but the old entry has to go, or the paper would be shown with assets that were
        // not loaded for it.
        PaperAssetStore::setAssets(21, {Json{{"stale", true}}});
        Navigator::instance()->push(QStringLiteral("examLoader"));
        ExamLoaderScreenState state;
        state.setPaperId(21);
        state.start();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("examIntro"));
        QVERIFY(PaperAssetStore::getAssets(21).empty());
    }

    void loaderFailure()
    {
        m_server->onJson("GET", "/api/paper/404", 404, R"({"message":"Paper not found"})");
        Navigator::instance()->push(QStringLiteral("paperList"));
        Navigator::instance()->push(QStringLiteral("examLoader"));
        QSignalSpy notices(Notices::instance(), &Notices::posted);
        ExamLoaderScreenState state;
        state.setPaperId(404);
        state.start();
        // The notice is the signal to wait for. The loader has then also taken itself off the
        // stack, which leaves the student on the paper list.
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Failed to load exam paper"));
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "paperList"}));
    }

    // A loader the student already left must not replace the screen now in front.
    void loaderLeftBeforeAnswer()
    {
        m_server->onJson("GET", "/api/paper/21", 200, kPaperDoc);
        m_server->onJson("GET", "/api/paper/21/paper_assets", 200, R"({"assets":[]})");
        Navigator::instance()->push(QStringLiteral("paperList"));
        ExamLoaderScreenState state;
        state.setPaperId(21);
        state.start();
        // Called before the event loop has run, so the answer is certain to find the loader
        // detached.
        state.detach();
        QTRY_COMPARE(m_server->requestCount(), 1);
        // The paper request still reaches the server. A wrong replacement would come only after
        // its answer, so the stack is looked at after a pause; "paperList" would have become
        // "examIntro".
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "paperList"}));
    }

    void introModes()
    {
        ExamIntroScreenState state;
        state.setPaper(paperRef(kPaperDoc.constData()));
        QCOMPARE(state.title(), QStringLiteral("Physics • UTME • 2020"));
        QCOMPARE(state.startLabel(), QStringLiteral("START PRACTICE"));
        QCOMPARE(state.modeLine(), QStringLiteral("Practice Mode: feel free to review and learn at your pace."));
        state.setMockMode(true);
        QCOMPARE(state.startLabel(), QStringLiteral("START MOCK EXAM"));
        QCOMPARE(state.modeLine(), QStringLiteral("Mock Mode: avoid quitting. Treat this like the real exam."));
        QVERIFY(state.canStart());

        Navigator::instance()->push(QStringLiteral("examIntro"));
        state.startExam();
        // The exam takes the intro's place on the stack, so going back from it does not return to
        // the start button.
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "exam"}));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        QCOMPARE(args.value("mockMode").toBool(), true);
        QCOMPARE(args.value("paper").value<PaperRef>(), state.paper());
    }

    void introWithoutQuestions()
    {
        ExamIntroScreenState state;
        // Readable as a paper but without any questions. Such a paper can be shown, yet startExam
        // has to refuse it with a notice and leave the route alone.
        state.setPaper(paperRef(R"({"id":3,"subject":"Biology","year":2018})"));
        QVERIFY(!state.canStart());
        Navigator::instance()->push(QStringLiteral("examIntro"));
        QSignalSpy notices(Notices::instance(), &Notices::posted);
        state.startExam();
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("examIntro"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), state.cannotStartText());
    }

    void downloadOnce()
    {
        m_server->onJson("GET", "/api/paper/21", 200, kPaperDoc);
        m_server->onJson("GET", "/api/paper/21/paper_assets", 200, R"({"assets":[]})");
        ExamIntroScreenState state;
        state.setPaper(paperRef(kPaperDoc.constData()));
        QSignalSpy notices(Notices::instance(), &Notices::posted);
        state.downloadForOffline();
        QVERIFY(state.downloading());
        // A second tap while the first download is running is ignored. One download makes two
        // requests, for the paper and for its assets, so a second one would raise the count to 4
        // and post another notice.
        state.downloadForOffline();
        QTRY_VERIFY(!state.downloading());
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Saved for offline use ✅"));
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
        QVERIFY(PaperCacheStore::readPaper(21).has_value());
    }

    void downloadWithoutToken()
    {
        await(TokenStore::clear());
        ExamIntroScreenState state;
        state.setPaper(paperRef(kPaperDoc.constData()));
        QSignalSpy notices(Notices::instance(), &Notices::posted);
        state.downloadForOffline();
        QTRY_VERIFY(!state.downloading());
        // The reason is appended to a fixed opening, so the student reads why it failed. With no
        // token nothing is sent, as the request count shows.
        QCOMPARE(notices.value(0).value(0).toString(), QStringLiteral("Could not download now: No auth token found. Please login."));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void hubSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << "" << QStringList{"Biology", "Further Mathematics", "Mathematics", "Physics"} << "";
        // The query is trimmed and compared without regard to case. The subjects come out sorted,
        // although the service sends "Physics" first.
        QTest::newRow("MATH padded") << "  MATH " << QStringList{"Further Mathematics", "Mathematics"} << "";
        // Matches anywhere in the name, not only at its start: "olo" lies inside "Biology".
        QTest::newRow("inner") << "olo" << QStringList{"Biology"} << "";
        QTest::newRow("nothing") << "chem" << QStringList() << "Search returned no results.";
    }
    void hubSearch()
    {
        QFETCH(QString, query);
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics","Mathematics","Further Mathematics","Biology"])");
        m_server->onJson("GET", "/api/post-utme/patterns", 200, "{}");
        PracticeHubScreenState hub;
        hub.start();
        QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Ready);
        hub.setSearchText(query);
        QTEST(hub.visibleSubjects(), "visible");
        QTEST(hub.subjectsMessage(), "message");
        // The search filters the list already loaded, so changing the text must not cost a
        // request.
        const int requests = m_server->requestCount();
        hub.setSearchText(query + QStringLiteral("x"));
        QCOMPARE(m_server->requestCount(), requests);
    }

    void hubSwitchExam()
    {
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics"])");
        m_server->onJson("GET", "/api/subjects/POST-UTME", 200, R"(["English"])");
        m_server->onJson("GET", "/api/subjects/WAEC", 200, "[]");
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"unilag":{},"OAU":{},"ABU":{}})");
        PracticeHubScreenState hub;
        QCOMPARE(hub.selectedExam(), QStringLiteral("UTME"));
        QCOMPARE(hub.mockCard(), PracticeHubScreenState::UtmeMockCard);
        hub.start();
        QTRY_VERIFY(!hub.universitiesPending());
        // Sorted by character code, so "ABU" and "OAU" come before the lower-case "unilag" that
        // was sent first.
        QCOMPARE(hub.universities(), (QStringList{"ABU", "OAU", "unilag"}));
        // Set before the switches to show that the text outlives them. It also fits "English", the
        // only subject of the next exam.
        hub.setSearchText(QStringLiteral("eng"));

        hub.switchExam(QStringLiteral("POST-UTME"));
        // The switch drops to Loading at once, so the subjects of the old exam are not offered
        // under the new one.
        QCOMPARE(hub.subjectsStatus(), LoadStatus::Loading);
        QTRY_COMPARE(hub.visibleSubjects(), QStringList{"English"});
        QCOMPARE(hub.searchText(), QStringLiteral("eng"));
        QVERIFY(hub.showUniversitySelector());
        QCOMPARE(hub.mockCard(), PracticeHubScreenState::PostUtmeMockCard);
        QCOMPARE(hub.accentColor(), QColor(0xFB8C00));
        QCOMPARE(hub.subjectHeading(), QStringLiteral("Subjects • POST-UTME"));

        hub.switchExam(QStringLiteral("WAEC"));
        QVERIFY(!hub.showUniversitySelector());
        QCOMPARE(hub.mockCard(), PracticeHubScreenState::NoMockCard);
        QCOMPARE(hub.accentColor(), QColor(0x6A11CB));
        // The search text is still "eng" here. With no subjects at all this message is shown and
        // not the one about a search without results.
        QTRY_COMPARE(hub.subjectsMessage(), QStringLiteral("No subjects found."));

        // The selected exam again: a new request. Patterns were asked for once.
        const int before = m_server->requestCount();
        hub.switchExam(QStringLiteral("WAEC"));
        // Picking the same exam again acts as a refresh and is not skipped, and it costs exactly
        // one request.
        QTRY_COMPARE(m_server->requestCount(), before + 1);
        QCOMPARE(m_server->requests().last().target, QByteArray("/api/subjects/WAEC"));
        int patternRequests = 0;
        for (const auto &r : m_server->requests())
            patternRequests += r.path == "/api/post-utme/patterns";
        QCOMPARE(patternRequests, 1);

        // "Biology" is not in the empty WAEC list. openSubject does not check for that; it passes
        // on the subject together with the exam selected now.
        hub.openSubject(QStringLiteral("Biology"));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("paperList"));
        QCOMPARE(Navigator::instance()->entries().back().args.value("examBody").toString(), QStringLiteral("WAEC"));
    }

    // A late answer for the exam left behind must not overwrite the new one.
    void hubStaleAnswerDropped()
    {
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics"])");
        m_server->onJson("GET", "/api/subjects/NECO", 200, R"(["Civic Education"])");
        m_server->onJson("GET", "/api/post-utme/patterns", 500, "{}");
        PracticeHubScreenState hub;
        hub.start();
        // Follows start() with no event loop in between, so both subject requests are open at once
        // and either may be answered first.
        hub.switchExam(QStringLiteral("NECO"));
        QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Ready);
        // Ready may come from the NECO answer while the UTME one is still on its way. The pause
        // gives that one time to arrive and, if it were not dropped, to put "Physics" in the list.
        QTest::qWait(50);
        QCOMPARE(hub.visibleSubjects(), QStringList{"Civic Education"});
        QTRY_VERIFY(!hub.universitiesPending());
        // A failed patterns request ends the waiting with an empty list and leaves the subjects
        // untouched.
        QVERIFY(hub.universities().isEmpty());
    }

    void hubOffline()
    {
        PaperCacheStore::saveSubjects(QStringLiteral("UTME"), {QStringLiteral("English"), QStringLiteral("Physics")});
        // With the server gone the hub can only show what was saved. UTME has a saved list and
        // becomes Ready; WAEC has none and fails.
        m_server.reset();
        PracticeHubScreenState hub;
        hub.start();
        QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Ready);
        QCOMPARE(hub.visibleSubjects(), (QStringList{"English", "Physics"}));
        hub.switchExam(QStringLiteral("WAEC"));
        QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Failed);
        // The hub shows a general text here, while the paper list passes on the message the
        // service sent.
        QCOMPARE(hub.subjectsMessage(), QStringLiteral("Something went wrong"));
    }

    void hubMockCards()
    {
        m_server->onJson("GET", "/api/subjects/UTME", 200, "[]");
        m_server->onJson("GET", "/api/subjects/POST-UTME", 200, "[]");
        m_server->onJson("GET", "/api/post-utme/patterns", 200, "{}");
        PracticeHubScreenState hub;
        QSignalSpy notices(Notices::instance(), &Notices::posted);
        // UTME is the exam selected at the start, so this tap goes straight to the setup route and
        // posts nothing.
        hub.tapMockCard();
        hub.switchExam(QStringLiteral("POST-UTME"));
        hub.tapMockCard();
        // The UTME card opens the mock setup; the Post-UTME card needs a university first.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Please select a university first"));
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
        QCOMPARE(Navigator::instance()->routes(), (QStringList{"practice", "utmeMockSetup"}));
        // An empty subject list counts as Ready in the hub, where the paper list would say Empty.
        // Waiting for it lets the last subject request finish before the hub is destroyed.
        QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Ready);
    }

private:
    // Members are destroyed in reverse order, so the server also goes first when cleanup has not
    // run.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_GUILESS_MAIN(TstCatalogueScreens)
#include "tst_catalogue_screens.moc"
