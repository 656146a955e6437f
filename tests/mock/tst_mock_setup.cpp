/*
 * Drives the state objects behind the two mock setup screens and the paper picker directly, with
 * no interface, while a scripted server supplies the replies. The setup tests turn short action
 * strings into calls on one state object, then compare its subjects, minutes, papers and finished
 * plan with the expected row. The UTME and Post-UTME screens share those actions but differ in
 * their rules: how many subjects are needed, where starting minutes come from and how a failed
 * fetch ends. The navigator is one shared instance, so each test starts from a known route and a
 * started mock shows up as a route change.
 */
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "features/mock/mock_setup_state.h"
#include "features/mock/paper_selection_sheet_state.h"
#include "features/mock/post_utme_mock_setup_screen_state.h"
#include "features/mock/utme_mock_setup_screen_state.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;
using zorvane::test::await;

namespace {

// "tap:X", "plus:X", "minus:X", "paper:X" (paper id 7, year 2020).
void run(MockSetupState &state, const QStringList &actions)
{
    // Actions apply strictly in list order, and rows depend on it: the same tap selects a subject
    // the first time and deselects it the second.
    for (const QString &action : actions) {
        // "plus:English" splits into the verb "plus" and the subject "English". A verb outside the
        // four handled below changes nothing.
        const QString verb = action.section(QLatin1Char(':'), 0, 0);
        // Without an end index, section() returns everything after the first colon, so a subject
        // containing a colon would stay whole.
        const QString subject = action.section(QLatin1Char(':'), 1);
        if (verb == "tap")
            state.tapChip(subject);
        else if (verb == "plus")
            state.plusMinutes(subject);
        else if (verb == "minus")
            state.minusMinutes(subject);
        else if (verb == "paper")
            state.choosePaper(subject, 7, 2020);
    }
}

// Presses one control many times, which is how the minute limits are reached. Zero or negative
// times give an empty list.
QStringList repeat(const QString &action, int times)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << action;
    return out;
}

} // namespace

// Qt Test runs the private slots by itself: a slot ending in _data supplies the rows, and the slot
// of the same name without it runs once per row. init() and cleanup() surround each such run, and
// the tests create their own state object, so selections don't carry over between rows.
class TstMockSetup : public QObject
{
    Q_OBJECT

private slots:
    // Both pointers are null here, after cleanup() or on the first run, so every row gets a newly
    // started service. A failed check in init() makes Qt Test skip the test body for that row.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        await(TokenStore::save(QStringLiteral("tok")));
        // planOfFourAtStartingMinutes() leaves the navigator on the session route. Resetting the
        // whole stack removes that, and gives the route which the same test expects to find
        // unchanged after a refused start.
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("utmeMockSetup"));
    }
    void cleanup()
    {
        // The server goes before the environment it was started with, the same order in which the
        // members would be destroyed.
        m_server.reset();
        m_env.reset();
    }

    // ---- UTME setup -------------------------------------------------------

    void utmeChips_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("subject");
        // -1 means the subject holds no minutes at all, which is how an unselected subject reads.
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("hasPaper");
        QTest::newRow("English is locked") << QStringList{"tap:English"} << QStringList{"English"} << "English" << 60 << false;
        QTest::newRow("new subject at 40")
            << QStringList{"tap:Physics"} << QStringList{"English", "Physics"} << "Physics" << 40 << false;
        // English already takes one of four places, so three taps fill the selection and the tap
        // on Economics is dropped without giving it minutes.
        QTest::newRow("fifth refused")
            << QStringList{"tap:Physics", "tap:Chemistry", "tap:Biology", "tap:Economics"}
            << QStringList{"English", "Physics", "Chemistry", "Biology"} << "Economics" << -1 << false;
        // Physics goes from 40 to 45 and has a paper; the next tap removes it along with both, and
        // the last one adds it anew. It therefore returns after Chemistry, at 40 and without a
        // paper.
        QTest::newRow("reselect at 40, no paper, at the end")
            << QStringList{"tap:Physics", "tap:Chemistry", "paper:Physics", "plus:Physics", "tap:Physics", "tap:Physics"}
            << QStringList{"English", "Chemistry", "Physics"} << "Physics" << 40 << false;
        QTest::newRow("paper kept while selected")
            << QStringList{"tap:Physics", "paper:Physics"} << QStringList{"English", "Physics"} << "Physics" << 40 << true;
        // Choosing a paper neither selects the subject nor is remembered for it.
        QTest::newRow("no paper for unselected")
            << QStringList{"paper:Physics"} << QStringList{"English"} << "Physics" << -1 << false;
    }
    void utmeChips()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, selected);
        QFETCH(QString, subject);
        QFETCH(int, minutes);
        QFETCH(bool, hasPaper);
        UTMEMockSetupScreenState state;
        run(state, actions);
        QCOMPARE(state.selectedSubjects(), selected);
        // The optional is flattened to -1 so that one int column can express both a value and its
        // absence.
        QCOMPARE(state.minutesOf(subject).value_or(-1), minutes);
        QCOMPARE(state.paperOf(subject).has_value(), hasPaper);
    }

    void minutesBounds_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("minutes");
        QTest::newRow("60 plus") << QStringList{"plus:English"} << "English" << 65;
        QTest::newRow("60 minus") << QStringList{"minus:English"} << "English" << 55;
        // Steps are 5 minutes, so 60 reaches 120 after 12 presses; the other 18 must have no
        // effect.
        QTest::newRow("never above 120") << repeat("plus:English", 30) << "English" << 120;
        // Eleven presses take 60 down to 5, and the remaining 19 must leave it there.
        QTest::newRow("never below 5") << repeat("minus:English", 30) << "English" << 5;
        // 40 - 7 × 5 is exactly 5, so the lowest value itself can be reached.
        QTest::newRow("40 down to 5") << (QStringList{"tap:Physics"} + repeat("minus:Physics", 7)) << "Physics" << 5;
        // The limit is hit on the seventh press, and the two extra ones must not be saved up: one
        // plus then gives 10. A count that went on below the limit would stand at -5 and come back
        // only to 0.
        QTest::newRow("back up from 5") << (QStringList{"tap:Physics"} + repeat("minus:Physics", 9) + QStringList{"plus:Physics"})
                                        << "Physics" << 10;
    }
    void minutesBounds()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, subject);
        QFETCH(int, minutes);
        UTMEMockSetupScreenState state;
        run(state, actions);
        QCOMPARE(state.minutesOf(subject).value_or(-1), minutes);
    }

    void utmeCanStart_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("canStart");
        // Only three taps, because English is selected from the start and makes the fourth.
        const QStringList four{"tap:Physics", "tap:Chemistry", "tap:Biology"};
        QTest::newRow("only English") << QStringList{"paper:English"} << false;
        QTest::newRow("four, three papers")
            << (four + QStringList{"paper:English", "paper:Physics", "paper:Chemistry"}) << false;
        QTest::newRow("four, four papers")
            << (four + QStringList{"paper:English", "paper:Physics", "paper:Chemistry", "paper:Biology"}) << true;
        // Every selected subject has a paper here, yet three subjects are not enough: a UTME start
        // needs exactly the full four as well.
        QTest::newRow("three with papers")
            << QStringList{"tap:Physics", "tap:Chemistry", "paper:English", "paper:Physics", "paper:Chemistry"} << false;
        // Biology is tapped off and on again, so four subjects are selected but its paper is gone,
        // and that alone blocks the start.
        QTest::newRow("deselecting drops the start")
            << (four + QStringList{"paper:English", "paper:Physics", "paper:Chemistry", "paper:Biology", "tap:Biology", "tap:Biology"})
            << false;
    }
    void utmeCanStart()
    {
        QFETCH(QStringList, actions);
        QFETCH(bool, canStart);
        UTMEMockSetupScreenState state;
        run(state, actions);
        QCOMPARE(state.canStart(), canStart);
    }

    void prepareSubjects_data()
    {
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("shown");
        // "English Language" does not count as English, so English is still added. The order is
        // case sensitive, which puts "biology" after "Physics".
        QTest::newRow("only a longer name")
            << QStringList{"Physics", "English Language", "biology"}
            << QStringList{"English", "English Language", "Physics", "biology"};
        // An English that was fetched is neither doubled nor moved to the front.
        QTest::newRow("English keeps its sorted place")
            << QStringList{"Physics", "English", "Art"} << QStringList{"Art", "English", "Physics"};
        QTest::newRow("nothing fetched") << QStringList{} << QStringList{"English"};
    }
    void prepareSubjects()
    {
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, shown);
        QCOMPARE(UTMEMockSetupScreenState::prepareSubjects(fetched), shown);
    }

    // A failed fetch must still end the loading state, and English stays available because it does
    // not depend on the reply.
    void subjectsFailureLeavesOnlyEnglish()
    {
        m_server->onJson("GET", "/api/subjects/UTME", 500, R"({"message":"down"})");
        UTMEMockSetupScreenState state;
        await(state.fetchSubjects());
        QVERIFY(!state.subjectsLoading());
        QCOMPARE(state.subjects(), QStringList{"English"});
    }

    void planOfFourAtStartingMinutes()
    {
        UTMEMockSetupScreenState state;
        run(state, {"tap:Physics", "tap:Chemistry", "tap:Biology", "paper:English", "paper:Physics", "paper:Chemistry"});
        // English at 60 plus three subjects at 40.
        QCOMPARE(state.totalMinutes(), 180);
        // The disabled button cannot be pressed, but a call without a paper must not open anything.
        state.startMock();
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSetup"));
        // Biology still lacks a paper. buildPlan() reports that by throwing, whereas startMock()
        // above leaves the route alone, so direct callers of buildPlan() need the papers complete
        // first.
        QVERIFY_THROWS_EXCEPTION(std::exception, state.buildPlan());

        // Id 44 differs from the 7 that run() gives the others, so the check on the fourth entry
        // proves that papers stay with their own subject.
        state.choosePaper("Biology", 44, 2021);
        const MockPlan plan = state.buildPlan();
        QCOMPARE(plan.examBody, QStringLiteral("UTME"));
        // 180 minutes × 60.
        QCOMPARE(plan.totalSeconds(), 10800);
        QCOMPARE(plan.subjects.size(), std::size_t(4));
        QCOMPARE(plan.subjects[0].subject, QStringLiteral("English"));
        QCOMPARE(plan.subjects[0].minutes, 60);
        QCOMPARE(plan.subjects[3].paperId, 44);
        // A UTME plan built here sets no question limit for any subject.
        for (const MockSubjectPlan &s : plan.subjects)
            QVERIFY(!s.questionLimit);

        state.startMock();
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("utmeMockSession"));
        // The plan travels in the route arguments as a variant map. Reading it back checks that
        // minutes, subjects and their order survive the conversion.
        const MockPlan sent = MockPlan::fromVariant(Navigator::instance()->entries().back().args.value("plan").toMap());
        QCOMPARE(sent.totalSeconds(), 10800);
        QCOMPARE(sent.subjects[3].subject, QStringLiteral("Biology"));
    }

    void paperSheet_data()
    {
        QTest::addColumn<bool>("postUtme");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QList<qint64>>("years");
        // The service replies 2019, 2021, 2020. The UTME sheet sorts that by year, descending,
        // while the Post-UTME sheet must keep it as received.
        QTest::newRow("UTME newest first") << false << QByteArray("/api/papers/subject/English/UTME")
                                           << QList<qint64>{2021, 2020, 2019};
        QTest::newRow("Post-UTME in service order") << true << QByteArray("/api/papers/subject/English/POST_UTME_UNI_LAG")
                                                    << QList<qint64>{2019, 2021, 2020};
    }
    void paperSheet()
    {
        QFETCH(bool, postUtme);
        QFETCH(QByteArray, path);
        QFETCH(QList<qint64>, years);
        // Papers are scripted only for the row's own path, which ties the expected years to the
        // address the sheet asks for.
        m_server->onJson("GET", path, 200,
                         R"([{"id":1,"exam_body":"X","subject":"English","year":2019},
                             {"id":2,"exam_body":"X","subject":"English","year":2021},
                             {"id":3,"exam_body":"X","subject":"English","year":2020}])");
        PaperSelectionSheetState sheet;
        sheet.setSubject("English");
        // Set in both rows on purpose: the UTME row still expects a path ending in UTME, so the
        // exam body matters only when the Post-UTME flag is on.
        sheet.setExamBody("POST_UTME_UNI_LAG");
        sheet.setPostUtme(postUtme);
        await(sheet.loadTask());
        QList<qint64> shown;
        for (const QVariant &p : sheet.papers())
            shown << p.toMap().value("year").toLongLong();
        QCOMPARE(shown, years);
        QCOMPARE(sheet.status(), LoadStatus::Ready);
        QCOMPARE(sheet.title(), postUtme ? QStringLiteral("Select English Year") : QStringLiteral("Select English Paper"));
    }

    // A failed request and an empty list both end in the Empty status; the message follows the
    // kind of exam.
    void paperSheetEmpty_data()
    {
        QTest::addColumn<bool>("postUtme");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTME failed") << false << 500 << "No papers available for this subject yet.";
        QTest::newRow("Post-UTME empty") << true << 200 << "No papers found for this school.";
    }
    void paperSheetEmpty()
    {
        QFETCH(bool, postUtme);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Both paths get the same reply, so the outcome depends on the status and not on which one
        // is requested.
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", status, status == 200 ? "[]" : R"({"message":"x"})");
        m_server->onJson("GET", "/api/papers/subject/Physics/POST_UTME_OAU", status, status == 200 ? "[]" : R"({"message":"x"})");
        PaperSelectionSheetState sheet;
        sheet.setSubject("Physics");
        sheet.setExamBody("POST_UTME_OAU");
        sheet.setPostUtme(postUtme);
        await(sheet.loadTask());
        QVERIFY(!sheet.loading());
        QCOMPARE(sheet.status(), LoadStatus::Empty);
        QVERIFY(sheet.papers().isEmpty());
        QCOMPARE(sheet.emptyText(), text);
    }

    // ---- Post-UTME setup ---------------------------------------------------

    void postUtmeDefaults_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<int>>("minutes");
        QTest::addColumn<QList<int>>("questions");
        QTest::addColumn<QList<int>>("limits"); // -1: none
        QTest::addColumn<QString>("totalTime");
        // Shares are a quarter of the pattern's totals, however many subjects are selected: 100 /
        // 4 = 25 minutes and 50 / 4 = 12 questions, the half dropped. Matching ignores case and
        // outer spaces, and the selection keeps the fetched spelling.
        QTest::newRow("lower case with spaces")
            << QByteArray(R"({"subjects":["  english language ","Physics"],"duration_minutes":100,"count":{"total":50}})")
            << QStringList{"Biology", "English Language", "Physics"} << QStringList{"English Language", "Physics"}
            << QList<int>{25, 25} << QList<int>{12, 12} << QList<int>{-1, -1} << "Total Time: 100 Mins";
        // The order comes from the fetched list, not the pattern, and all five are selected. Each
        // gets 90 / 4 = 22 minutes, so the shares need not add up to the total shown. Without a
        // count, questions default to 15.
        QTest::newRow("five preselected")
            << QByteArray(R"({"subjects":["A","B","C","D","E"],"duration_minutes":90})")
            << QStringList{"E", "D", "C", "B", "A"} << QStringList{"E", "D", "C", "B", "A"}
            << QList<int>{22, 22, 22, 22, 22} << QList<int>{15, 15, 15, 15, 15} << QList<int>{-1, -1, -1, -1, -1}
            << "Total Time: 90 Mins";
        // Mathematics has its own count of 30, which also becomes its limit. Physics falls back to
        // 100 / 4 = 25, a figure that is shown but not enforced as a limit.
        QTest::newRow("count names one subject")
            << QByteArray(R"({"subjects":["Mathematics","Physics"],"duration_minutes":60,"count":{"total":100,"Mathematics":30}})")
            << QStringList{"Mathematics", "Physics"} << QStringList{"Mathematics", "Physics"}
            << QList<int>{15, 15} << QList<int>{30, 25} << QList<int>{30, -1} << "Total Time: 60 Mins";
        // With neither duration nor count, both figures default to 15 and the total is shown as
        // dashes.
        QTest::newRow("no duration")
            << QByteArray(R"({"subjects":["Physics"]})") << QStringList{"Physics"} << QStringList{"Physics"}
            << QList<int>{15} << QList<int>{15} << QList<int>{-1} << "Total Time: -- Mins";
        // A subjects value of the wrong type preselects nothing, but the duration is still used.
        QTest::newRow("subjects not a list")
            << QByteArray(R"({"subjects":"Physics","duration_minutes":40})") << QStringList{"Physics"} << QStringList{}
            << QList<int>{} << QList<int>{} << QList<int>{} << "Total Time: 40 Mins";
    }
    void postUtmeDefaults()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, selected);
        QFETCH(QList<int>, minutes);
        QFETCH(QList<int>, questions);
        QFETCH(QList<int>, limits);
        QFETCH(QString, totalTime);
        PostUTMEMockSetupScreenState state;
        state.setUniversity("Uni Lag");
        state.setPattern(json::parse(pattern.toStdString()));
        // Preselection compares the fetched subjects with the pattern, so the pattern is set
        // beforehand.
        state.applySubjects(fetched);
        QCOMPARE(state.selectedSubjects(), selected);
        QCOMPARE(state.totalTimeText(), totalTime);
        for (int i = 0; i < selected.size(); ++i) {
            QCOMPARE(state.minutesOf(selected[i]).value_or(-1), minutes[i]);
            QCOMPARE(state.questionCountOf(selected[i]).value_or(-1), questions[i]);
            state.choosePaper(selected[i], 100 + i, 2020);
        }
        // Unlike UTME, one subject with a paper is enough here, as the "no duration" row shows; an
        // empty selection can't start.
        QCOMPARE(state.canStart(), !selected.isEmpty());
        if (selected.isEmpty())
            return;
        const MockPlan plan = state.buildPlan();
        // The plan keeps the school's capitals and only replaces the space, while
        // formattedExamBody() also converts to upper case. The two forms are not interchangeable.
        QCOMPARE(plan.examBody, QStringLiteral("POST_UTME_Uni_Lag"));
        QCOMPARE(state.formattedExamBody(), QStringLiteral("POST_UTME_UNI_LAG"));
        for (int i = 0; i < selected.size(); ++i)
            QCOMPARE(plan.subjects[std::size_t(i)].questionLimit.value_or(-1), limits[i]);
    }

    void postUtmeReselectRestoresDefaults()
    {
        PostUTMEMockSetupScreenState state;
        state.setUniversity("OAU");
        state.setPattern(json::parse(R"({"subjects":["Physics","Chemistry"],"duration_minutes":90})"));
        state.applySubjects({"Chemistry", "Physics"});
        QCOMPARE(state.selectedSubjects(), (QStringList{"Chemistry", "Physics"}));
        state.plusMinutes("Chemistry");
        // 90 / 4 gives 22, plus one step of 5.
        QCOMPARE(state.minutesOf("Chemistry").value_or(-1), 27);
        state.choosePaper("Chemistry", 9, 2018);
        // Deselecting forgets the adjusted minutes, the question count and the paper; selecting
        // again starts from the pattern's 22 and appends the subject at the end.
        state.tapChip("Chemistry");
        QVERIFY(!state.minutesOf("Chemistry"));
        QVERIFY(!state.questionCountOf("Chemistry"));
        state.tapChip("Chemistry");
        QCOMPARE(state.selectedSubjects(), (QStringList{"Physics", "Chemistry"}));
        QCOMPARE(state.minutesOf("Chemistry").value_or(-1), 22);
        QVERIFY(!state.paperOf("Chemistry"));
    }

    void postUtmeWithoutPattern()
    {
        // The patterns arrive but hold no entry for this school, so the defaults of 15 minutes and
        // 15 questions apply to a tapped subject.
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"OAU":{"full_name":"Obafemi"}})");
        // The school is entered as "unilag" but requested in upper case. The reply is unsorted,
        // and the screen's list is expected in order.
        m_server->onJson("GET", "/api/subjects/POST_UTME_UNILAG", 200, R"(["Physics","Biology"])");
        PostUTMEMockSetupScreenState state;
        state.setUniversity("unilag");
        await(state.initData());
        QVERIFY(!state.subjectsLoading());
        QCOMPARE(state.subjects(), (QStringList{"Biology", "Physics"}));
        QVERIFY(state.selectedSubjects().isEmpty());
        QCOMPARE(state.guidanceText(), QStringLiteral("Loading exam patterns..."));
        QCOMPARE(state.totalTimeText(), QStringLiteral("Total Time: -- Mins"));
        state.tapChip("Physics");
        QCOMPARE(state.minutesOf("Physics").value_or(-1), 15);
        QCOMPARE(state.questionCountOf("Physics").value_or(-1), 15);
    }

    // No subject is filled in as a fallback here, in contrast to UTME; the failure is exposed
    // through its own flag.
    void postUtmeSubjectsFail()
    {
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"OAU":{"full_name":"Obafemi"}})");
        m_server->onJson("GET", "/api/subjects/POST_UTME_OAU", 500, R"({"message":"down"})");
        PostUTMEMockSetupScreenState state;
        state.setUniversity("OAU");
        await(state.initData());
        QVERIFY(state.subjectsFailed());
    }

    // Failing patterns are kept distinct from failing subjects: loading stays on and the failure
    // flag stays off.
    void postUtmePatternsFailKeepSpinner()
    {
        m_server->onJson("GET", "/api/post-utme/patterns", 500, R"({"message":"down"})");
        PostUTMEMockSetupScreenState state;
        state.setUniversity("OAU");
        await(state.initData());
        QVERIFY(state.subjectsLoading());
        QVERIFY(!state.subjectsFailed());
    }

    void guidance_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("jamb matched")
            << QByteArray(R"({"full_name":"University of Lagos","logic":"jamb_matched","duration_minutes":60,"count":{"total":100}})")
            << "University of Lagos requires your JAMB subject combination. Please select 4 subjects. The full exam is 100 questions in 60 minutes.";
        // Without a full name the text uses the school name that was set, and without a count it
        // says "specified" in place of the number.
        QTest::newRow("fixed, no name, no count")
            << QByteArray(R"({"logic":"fixed_subjects","duration_minutes":45})")
            << "OAU uses a fixed subject pattern. We have pre-selected the specified questions for you. Total time: 45 mins.";
        // Any other logic gets a general sentence without figures, so the absent duration leaves
        // no dashes.
        QTest::newRow("other logic, no duration")
            << QByteArray(R"({"full_name":"Obafemi","logic":"custom"})")
            << "Follow the Obafemi exam pattern by selecting your subjects below.";
        QTest::newRow("jamb matched without figures")
            << QByteArray(R"({"logic":"jamb_matched"})")
            << "OAU requires your JAMB subject combination. Please select 4 subjects. The full exam is specified questions in -- minutes.";
    }
    void guidance()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QString, text);
        PostUTMEMockSetupScreenState state;
        state.setUniversity("OAU");
        // The guidance needs only the school and the pattern; no subjects are applied and no
        // request is scripted.
        state.setPattern(json::parse(pattern.toStdString()));
        QCOMPARE(state.guidanceText(), text);
    }

private:
    // Declared before the server so that it is destroyed after it, should cleanup() not have
    // released both.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// Supplies main(). The .moc include after it is needed because a Q_OBJECT class is defined in this
// .cpp and not in a header.
QTEST_MAIN(TstMockSetup)
#include "tst_mock_setup.moc"
