// The subject mastery dashboard: the report reader, the mastery request, the
// colours and icons by subject, and a whole load with slow, failing and odd
// answers side by side.
#include "support/await.h"
#include "core/models/mastery_report.h"
#include "core/navigation/navigator.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "features/dashboard/exam_dashboard_screen_state.h"
#include "progress/query_server.h"
#include "support/test_env.h"

#include <QColor>
#include <QtTest>

using namespace zorvane;
using zorvane::test::QueryServer;

// The table tests check the report reader, the texts and the styles directly. The request and load
// tests talk to a QueryServer that asks answer() for each reply. Since answer() looks at the
// member variables when a request arrives, a test can change the behaviour of the server between
// two loads without starting a new one.
class TstExamDashboard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnv>();
        test::await(TokenStore::save(QStringLiteral("token-1")));
        // Deliberately not in alphabetical order, because the cards are expected sorted. The last
        // name holds characters that have a meaning of their own in a URL.
        m_subjects = R"(["Mathematics","Physics","Chemistry","Commerce","Government","Arts & Crafts #1"])";
        // One object serves all tests, so the status that subjectListFailureKeepsCards() changes
        // is put back here.
        m_subjectsStatus = 200;
        // The callback captures this, which holds because cleanup() destroys the server while the
        // test object still exists.
        m_server = std::make_unique<QueryServer>([this](const QString &path, const QUrlQuery &query) {
            return answer(path, query);
        });
        QVERIFY(m_server->listen());
        // Reached only when listen() has succeeded; from here on the service sends its requests to
        // this server.
        ApiService::setOrigin(m_server->origin());
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void reportFromJson_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("overall");
        // The type must match the QFETCH below exactly, which is why the rows write qint64(3) and
        // not a plain 3.
        QTest::addColumn<qint64>("attempts");
        QTest::newRow("full") << R"({"overall_mastery":67.9,"attempts_count":3,"topic_mastery":{"Waves":50}})" << true << 67.9 << qint64(3);
        // The mastery may be an integer or a decimal, unlike the attempts count, which must be an
        // integer.
        QTest::newRow("integer mastery") << R"({"overall_mastery":80})" << true << 80.0 << qint64(0);
        QTest::newRow("absent keys") << R"({})" << true << 0.0 << qint64(0);
        // Null is treated like an absent key and gives the defaults, whereas a value of the wrong
        // type makes the whole report unreadable.
        QTest::newRow("null keys") << R"({"overall_mastery":null,"attempts_count":null,"topic_mastery":null})" << true << 0.0 << qint64(0);
        QTest::newRow("attempts as text") << R"({"overall_mastery":50,"attempts_count":"3"})" << false << 0.0 << qint64(0);
        // 3.0 is a whole number but is written as a decimal, and that is enough to reject it.
        QTest::newRow("attempts as decimal") << R"({"overall_mastery":50,"attempts_count":3.0})" << false << 0.0 << qint64(0);
        QTest::newRow("mastery as text") << R"({"overall_mastery":"50"})" << false << 0.0 << qint64(0);
        QTest::newRow("topics as list") << R"({"topic_mastery":[]})" << false << 0.0 << qint64(0);
        QTest::newRow("not an object") << R"([1])" << false << 0.0 << qint64(0);
    }
    void reportFromJson()
    {
        QFETCH(QString, body);
        QFETCH(bool, readable);
        QFETCH(double, overall);
        QFETCH(qint64, attempts);
        const Json value = Json::parse(body.toStdString());
        // For unreadable rows the two figure columns are mere fillers; what counts is that the
        // reader throws instead of returning half a report.
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(FormatError, MasteryReport::fromJson(value));
            return;
        }
        const MasteryReport report = MasteryReport::fromJson(value);
        QCOMPARE(report.overallMastery, overall);
        QCOMPARE(report.attemptsCount, attempts);
        // Holds for absent and null topics too, so a user of the report can look up a topic
        // without checking the kind first.
        QVERIFY(report.topicMastery.is_object());
    }

    void masteryText_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("67.9 rounds to 68") << 0.679 << "68% Mastery";
        // In binary floating point 0.58 * 100 comes out slightly below 58, so cutting off the
        // decimals would show 57. Rounding gives 58.
        QTest::newRow("58 is never shown as 57") << 0.58 << "58% Mastery";
        QTest::newRow("zero") << 0.0 << "0% Mastery";
        QTest::newRow("whole") << 1.0 << "100% Mastery";
        QTest::newRow("not yet") << -1.0 << "Fetching data...";
    }
    void masteryText()
    {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        // A negative fraction stands for a figure that has not arrived, because a data column
        // cannot simply leave the value out.
        QCOMPARE(ExamDashboardScreenState::masteryText(fraction < 0 ? std::nullopt : std::optional<double>(fraction)), text);
    }

    void subjectStyle_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Commerce") << "Commerce" << QColor(0xFF000000u) << "storefront";
        QTest::newRow("Government") << "Government" << QColor(0xFF795548u) << "gavel";
        QTest::newRow("Literature in English") << "Literature in English" << QColor(0xFFFF9800u) << "translate";
        // The word Science in a name does not bring the icon of Chemistry; this subject gets grey
        // and the book icon.
        QTest::newRow("Agricultural Science") << "Agricultural Science" << QColor(0xFF9E9E9Eu) << "menu_book";
        // The name fits two subjects, so the row fixes the order of the tests: mathematics is
        // tried before English.
        QTest::newRow("english and math: math first") << "English Mathematics" << QColor(0xFF2196F3u) << "calculate";
        QTest::newRow("Further Mathematics") << "Further Mathematics" << QColor(0xFF2196F3u) << "calculate";
        // Written in capitals to show that the match ignores case.
        QTest::newRow("Economics") << "ECONOMICS" << QColor(0xFF009688u) << "trending_up";
        QTest::newRow("Physics") << "Physics" << QColor(0xFF9C27B0u) << "bolt";
        QTest::newRow("Chemistry") << "Chemistry" << QColor(0xFF536DFEu) << "science";
        QTest::newRow("Biology") << "Biology" << QColor(0xFF4CAF50u) << "biotech";
    }
    void subjectStyle()
    {
        QFETCH(QString, subject);
        QFETCH(QColor, colour);
        QFETCH(QString, icon);
        QCOMPARE(ExamDashboardScreenState::subjectColor(subject), colour);
        QCOMPARE(ExamDashboardScreenState::subjectIcon(subject), icon);
    }

    void masteryRequestSendsEncodedValues()
    {
        // Sent raw, the & would end the subject after "Arts " and the # would cut off the rest of
        // the query, exam body included.
        const auto report = test::await(AnalyticService::fetchSubjectMastery("Arts & Crafts #1", "POST_UTME_UNI ZOR"));
        QVERIFY(report);
        // 40.2 is the answer for exactly this subject, so the server got the full name back after
        // decoding.
        QCOMPARE(report->overallMastery, 40.2);
        // The raw target is the text as sent. A decoded one could not show whether spaces
        // travelled as %20.
        const QByteArray target = m_server->rawTargets().constLast();
        QCOMPARE(target, QByteArray("/api/student/analytics/mastery?subject=Arts%20%26%20Crafts%20%231&exam_body=POST_UTME_UNI%20ZOR"));
    }

    void masteryRequestFailuresGiveNothing_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("debug");
        QTest::newRow("status 500") << "Government" << "^API Error 500: ";
        // The body is a valid report, yet any figure in it is dropped: a status of 201 is refused
        // like an error.
        QTest::newRow("status 201") << "Created" << "^API Error 201: ";
        // Chemistry answers 200 with its attempts count as text. The reader's exception ends up in
        // the same message as a failed connection.
        QTest::newRow("wrong type") << "Chemistry" << "^Connection Error: ";
        QTest::newRow("not json") << "Garbled" << "^Connection Error: ";
    }
    void masteryRequestFailuresGiveNothing()
    {
        QFETCH(QString, subject);
        QFETCH(QString, debug);
        // Must be set before the call. It also works as a check, since the test fails if no such
        // warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(debug));
        QVERIFY(!test::await(AnalyticService::fetchSubjectMastery(subject, "UTME")));
    }

    void noTokenSendsNothing()
    {
        // Removes the token that init() stored for each test.
        test::await(TokenStore::clear());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Connection Error: Exception: No auth token found"));
        QVERIFY(!test::await(AnalyticService::fetchSubjectMastery("Physics", "UTME")));
        // The request gives up before it reaches the network, so the server has seen nothing at
        // all.
        QVERIFY(m_server->targets().isEmpty());
    }

    void loadsEverySubjectSideBySide()
    {
        // Each of these two lines takes up one warning: this one the failure of Government, the
        // next one the unreadable report of Chemistry.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^API Error 500"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Connection Error: ")); // Chemistry's text count
        ExamDashboardScreenState state;
        state.setExamBody("UTME");
        // Well below the 1000 milliseconds that Commerce takes, so the round has to end without
        // it.
        state.setMasteryLimitMs(400);
        state.start();
        QVERIFY(state.refreshing());
        // The cards come with the subject list, each waiting for its figure.
        QTRY_COMPARE(state.subjectTitles().size(), 6);
        // Commerce is the slowest answer, so its card is sure to be still waiting at the moment
        // the list appears.
        QVERIFY(!state.fraction("Commerce").has_value());
        QCOMPARE(cardFor(state, "Commerce").value("masteryText").toString(), QString("Fetching data..."));
        QTRY_VERIFY(!state.refreshing());

        // The service sends percent and the state keeps a fraction: 67.9 is stored as 0.679 and
        // shown as 68%.
        QCOMPARE(state.fraction("Mathematics"), std::optional<double>(0.679));
        QCOMPARE(cardFor(state, "Mathematics").value("masteryText").toString(), QString("68% Mastery"));
        QCOMPARE(cardFor(state, "Physics").value("masteryText").toString(), QString("0% Mastery"));     // no key
        QCOMPARE(cardFor(state, "Chemistry").value("masteryText").toString(), QString("0% Mastery"));   // text count
        QCOMPARE(cardFor(state, "Government").value("masteryText").toString(), QString("0% Mastery"));  // 500
        QCOMPARE(cardFor(state, "Commerce").value("masteryText").toString(), QString("0% Mastery"));    // too slow
        QCOMPARE(cardFor(state, "Arts & Crafts #1").value("masteryText").toString(), QString("40% Mastery"));
        QCOMPARE(cardFor(state, "Commerce").value("color").value<QColor>(), QColor(0xFF000000u));
        QCOMPARE(cardFor(state, "Commerce").value("icon").toString(), QString("storefront"));

        // One request per subject.
        QCOMPARE(m_server->targets().filter(QRegularExpression("^/api/student/analytics/mastery\\?")).size(), 6);
        // The slow answer arriving later changes nothing.
        QTest::qWait(1200);
        // The late answer says 90 percent. The fraction stays at the 0 given when the limit passed
        // and does not jump to 0.9.
        QCOMPARE(state.fraction("Commerce"), std::optional<double>(0.0));
    }

    void searchFiltersCards_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("titles");
        // The cards come sorted by title, although the service lists Mathematics first.
        QTest::newRow("empty shows all") << "" << QStringList{"Arts & Crafts #1", "Chemistry", "Commerce", "Government", "Mathematics", "Physics"};
        QTest::newRow("part of a name") << "mat" << QStringList{"Mathematics"};
        QTest::newRow("case and spaces") << "  PHY " << QStringList{"Physics"};
        // Matches inside a word: Chemistry and Mathematics contain "em", while Commerce has only
        // "me".
        QTest::newRow("several") << "em" << QStringList{"Chemistry", "Mathematics"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchFiltersCards()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, titles);
        // All subjects then answer at once with the same figure, so neither the time limit nor a
        // warning comes into play.
        m_fastOnly = true;
        ExamDashboardScreenState state;
        state.setExamBody("UTME");
        state.start();
        QTRY_VERIFY(!state.refreshing());
        // Set after the load has finished, so the filter works on cards already there.
        state.setSearchText(search);
        QStringList shown;
        for (const QVariant &card : state.cards())
            shown << card.toMap().value("title").toString();
        QCOMPARE(shown, titles);
    }

    void subjectListFailureKeepsCards()
    {
        m_subjectsStatus = 500;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^General Load Error: "));
        ExamDashboardScreenState state;
        state.setExamBody("UTME");
        state.start();
        QTRY_VERIFY(!state.refreshing());
        QVERIFY(state.cards().isEmpty());
        // Pulling down tries again.
        m_subjectsStatus = 200;
        // Keeps the second load free of failing subjects, whose warnings are not expected here.
        m_fastOnly = true;
        state.refresh();
        QTRY_COMPARE(state.cards().size(), 6);
        // The cards appear before their figures, so the test also waits for the round to end
        // before the state goes away.
        QTRY_VERIFY(!state.refreshing());
    }

    void openingACardOpensItsPapers()
    {
        ExamDashboardScreenState state;
        state.setExamBody("WAEC");
        Navigator::instance()->pushAndRemoveAll("shell");
        // Called without start(): opening a card needs the exam body and the title, not a loaded
        // list.
        state.openSubject("Literature in English");
        QCOMPARE(Navigator::instance()->routes(), QStringList({"shell", "paperList"}));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        QCOMPARE(args.value("examBody").toString(), QString("WAEC"));
        QCOMPARE(args.value("subject").toString(), QString("Literature in English"));
    }

    void closingWhileLoadingIsSafe()
    {
        m_hangAll = true;
        auto *state = new ExamDashboardScreenState;
        state->setExamBody("UTME");
        state->setMasteryLimitMs(300);
        state->start();
        // One request for the subject list and six for mastery. As none of the six is ever
        // answered, seeing all of them shows that they are sent without waiting for each other.
        QTRY_COMPARE(m_server->targets().size(), 7);
        delete state;
        // The round's deadline passes with nobody left to draw.
        QTest::qWait(500);
        m_server.reset();
        QTest::qWait(100);
    }

private:
    // The order of the checks matters: the subject list is answered before m_hangAll is looked at,
    // so the mastery requests do go out even when they are to hang, and m_fastOnly overrides the
    // answers by subject.
    QueryServer::Answer answer(const QString &path, const QUrlQuery &query)
    {
        if (path == "/api/subjects/UTME" || path == "/api/subjects/WAEC")
            return {m_subjectsStatus, m_subjectsStatus == 200 ? m_subjects : QByteArray(R"({"message":"down"})")};
        if (path != "/api/student/analytics/mastery")
            return {404, R"({"message":"no route"})"};
        if (m_hangAll)
            return {200, "{}", -1};
        // Fully decoded, because the comparisons below use plain names;
        // "Arts%20%26%20Crafts%20%231" would match none of them.
        const QString subject = query.queryItemValue("subject", QUrl::FullyDecoded);
        if (m_fastOnly)
            return {200, R"({"overall_mastery":10})"};
        if (subject == "Mathematics")
            return {200, R"({"overall_mastery":67.9,"attempts_count":4})"};
        if (subject == "Physics")
            return {200, R"({"attempts_count":1})"};
        if (subject == "Chemistry")
            return {200, R"({"overall_mastery":50,"attempts_count":"2"})"};
        // The third value delays the answer by 1000 milliseconds; the -1 used above means no
        // answer at all.
        if (subject == "Commerce")
            return {200, R"({"overall_mastery":90})", 1000};
        if (subject == "Government")
            return {500, R"({"message":"boom"})"};
        if (subject == "Created")
            return {201, R"({"overall_mastery":90})"};
        if (subject == "Garbled")
            return {200, "<html>"};
        if (subject == "Arts & Crafts #1")
            return {200, R"({"overall_mastery":40.2})"};
        return {404, R"({"message":"no subject"})"};
    }
    // Looks a card up by its title and gives an empty map if there is none. A missing card then
    // fails the text comparison of the caller instead of crashing it.
    static QVariantMap cardFor(const ExamDashboardScreenState &state, const QString &title)
    {
        for (const QVariant &card : state.cards())
            if (card.toMap().value("title").toString() == title)
                return card.toMap();
        return {};
    }

    // Declared before the server and so destroyed after it, the same order as in cleanup().
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QueryServer> m_server;
    QByteArray m_subjects;
    int m_subjectsStatus = 200;
    bool m_fastOnly = false;
    bool m_hangAll = false;
};

QTEST_GUILESS_MAIN(TstExamDashboard)
#include "tst_exam_dashboard.moc"
