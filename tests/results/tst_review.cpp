// The answer review, the explanation panel and its request.
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/paper_asset_store.h"
#include "core/services/token_store.h"
#include "core/widgets/notices.h"
#include "features/results/ai_explanation_panel_state.h"
#include "features/results/exam_review_screen_state.h"
#include "support/papers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>
#include <functional>

using namespace zorvane;

namespace {

// The default id of 12 serves tests whose paper is never asked for over the network.
// assetPriming() passes 77 and 78 instead, because there the id becomes part of the request path.
PaperRef paperWith(Json questions, qint64 id = 12)
{
    return test::paperRef(questions, {id});
}

// A null number leaves the key out of the record altogether, which is not the same as storing a
// JSON null under it.
Json q(Json number, const char *answer, Json extra = Json::object())
{
    // A braced list whose members are all pairs starting with a string becomes a JSON object, so
    // the options turn into {"A":"a","B":"b"} and not an array of arrays. The same rule lets
    // callers write {{"topic", "Optics"}} for extra.
    Json r = {{"question", "What is it?"}, {"options", {{"A", "a"}, {"B", "b"}}}, {"answer", answer}};
    if (!number.is_null())
        r["number"] = number;
    // Merged last, so a key in extra replaces the one set above. The merge is shallow: passing
    // "options" would swap the whole object, not add to it.
    r.update(extra);
    return r;
}

} // namespace

// init() and cleanup() run around every test function and around every data row, so each row gets
// its own environment and scripted server. A test scripts the answers it needs on m_server, drives
// a state object directly without any QML, and lets QTRY_ macros turn the event loop until the
// reply has been handled.
class TstReview : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test function itself. The stored token is what
    // explanation() later finds as "Bearer tok"; noTokenAndLateAnswers() clears it first.
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save("tok"));
    }
    // The short wait turns the event loop, so work still queued by the test runs while the server
    // and the environment exist. The server goes before the environment it was started with.
    void cleanup()
    {
        QTest::qWait(50);
        m_server.reset();
        m_env.reset();
    }

    void figures_data()
    {
        QTest::addColumn<QByteArray>("record");
        // Each answer is a [question number, choice] pair, and an unanswered question has no pair
        // at all.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<QString>("yours");
        QTest::addColumn<QString>("theirs");
        // The border marks a given answer that is not correct. An unanswered question also counts
        // as wrong but gets no border.
        QTest::addColumn<bool>("bordered");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<int>("serviceNumber"); // what "Explain with AI" asks about
        QTest::newRow("number as text 12") << QByteArray(R"({"number":"12","answer":"B","topics":["Heat"]})")
                                           << QVariantList{QVariantList{12, "B"}} << 12 << true << "B" << "B" << false << "Heat" << 12;
        // The record has position 0 in the paper, so it is shown as 0 + 1 = 1, and the pair stored
        // under 1 is found.
        QTest::newRow("no number uses position + 1") << QByteArray(R"({"answer":"A","topic":"Waves"})")
                                                     << QVariantList{QVariantList{1, "A"}} << 1 << true << "A" << "A" << false << "Waves" << 1;
        QTest::newRow("lower-case b against B is wrong") << QByteArray(R"({"number":1,"answer":"B"})")
                                                         << QVariantList{QVariantList{1, "b"}} << 1 << false << "b" << "B" << true << "General" << 1;
        QTest::newRow("unanswered") << QByteArray(R"({"number":1,"answer":"B","topics":[]})") << QVariantList{} << 1 << false
                                    << "Not answered" << "B" << false << "General" << 1;
        QTest::newRow("no answer in the record") << QByteArray(R"({"number":1})") << QVariantList{QVariantList{1, "A"}} << 1 << false
                                                 << "A" << "-" << true << "General" << 1;
        // A mock's question: answered under the number shown, explained under the paper's.
        QTest::newRow("mock question shown as 1, paper's 17") << QByteArray(R"({"number":1,"original_number":17,"answer":"C"})")
                                                              << QVariantList{QVariantList{1, "C"}, QVariantList{17, "A"}} << 1 << true
                                                              << "C" << "C" << false << "General" << 17;
    }
    // The record is the whole paper. In the mock row, looking up the shown number 1 finds "C",
    // which is correct; looking up the paper's 17 would find "A" and fail the row.
    void figures()
    {
        QFETCH(QByteArray, record);
        QFETCH(QVariantList, answers);
        ExamReviewScreenState s;
        s.setPaper(paperWith(Json::array({Json::parse(record.toStdString())})));
        s.setAnswers(answers);
        QTEST(s.number(), "number");
        QTEST(s.isCorrect(), "correct");
        QTEST(s.yourAnswerText(), "yours");
        QTEST(s.correctAnswerText(), "theirs");
        QTEST(s.yourAnswerBordered(), "bordered");
        QTEST(s.topic(), "topic");
        QTEST(s.serviceNumber(), "serviceNumber");
        // The title counts positions, not question numbers: the row numbered 12 still reads 1/1.
        QCOMPARE(s.title(), QString("Review (1/1)"));
        QVERIFY(!s.canGoBack());
        QVERIFY(s.isLast()); // one question: the only button reads DONE
    }

    void movingAndKeys()
    {
        Navigator *nav = Navigator::instance();
        // Clearing the stack first keeps routes from an earlier test out of the final comparison.
        // The result page lies beneath the review so that DONE has somewhere to return to.
        nav->pushAndRemoveAll("examResult");
        nav->push("examReview");
        ExamReviewScreenState s;
        s.setPaper(paperWith(Json::array({q(1, "A"), q(2, "B"), q(3, "C", {{"topic", "Optics"}})})));
        s.setAnswers(QVariantList{QVariant(QVariantList{2, "B"})});
        // The pairs are [question number, seconds]. Question 1 has none, which gives an empty time
        // text, not "0:00".
        s.setQuestionSeconds(QVariantList{QVariant(QVariantList{2, 75}), QVariant(QVariantList{3, 9})});
        QVERIFY(s.timeText().isEmpty()); // question 1 was never on screen
        QVERIFY(!s.handleKey(Qt::Key_Left)); // nothing before the first
        QVERIFY(s.handleKey(Qt::Key_Right));
        QCOMPARE(s.title(), QString("Review (2/3)"));
        QVERIFY(s.isCorrect());
        // The index is now 1 and the question number 2, whose 75 seconds read as 1 minute and 15
        // seconds.
        QCOMPARE(s.timeText(), QString("1:15"));
        s.next();
        QVERIFY(s.isLast());
        QVERIFY(!s.handleKey(Qt::Key_Right)); // → never closes the review
        s.practiceTopic();
        QCOMPARE(nav->currentRoute(), QString("revisionLoader"));
        QCOMPARE(nav->entries().back().args["topic"].toString(), QString("Optics"));
        // The practice page has to come off the stack before the review goes on, or DONE would not
        // leave the result page alone on it.
        nav->pop();
        // From index 2 this goes back to 1, and the next advance() returns to 2 without leaving.
        // The same call made at the last index closes the review.
        s.previous();
        s.advance();
        QCOMPARE(s.reviewIndex(), 2);
        s.advance(); // DONE
        QCOMPARE(nav->routes(), QStringList({"examResult"}));
    }

    // Paper 77 has a scripted asset list and paper 78 has none, so one object covers the success
    // and the other the failure.
    void assetPriming()
    {
        m_server->onJson("GET", "/api/paper/77/paper_assets", 200,
                         R"({"assets":[{"scope":"question","question_number":1,"asset_url":"https:\/\/i.test\/a.png"}]})");
        ExamReviewScreenState s;
        s.setPaper(paperWith(Json::array({q(1, "A")}), 77));
        s.start();
        // The flag must be up as soon as start() returns, before the event loop has had a chance
        // to deliver a reply.
        QVERIFY(s.assetsLoading());
        QTRY_VERIFY(!s.assetsLoading());
        // The count is cast to size_t because QCOMPARE needs both sides to have the same type.
        QCOMPARE(PaperAssetStore::getAssets(77).size(), size_t(1));
        // An asset failure is silent; either way the loading flag ends.
        ExamReviewScreenState again;
        again.setPaper(paperWith(Json::array({q(1, "A")}), 78));
        again.start();
        QTRY_VERIFY(!again.assetsLoading());
    }

    void sanitize_data()
    {
        // Outside math, break tags become newlines, other tags and comments vanish, and the ends
        // are trimmed. A closed math span passes through untouched, even where its content looks
        // like markup.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three parts")
            << "  First we square it.<br>x^2 + 1<br/><b>So the answer is B.</b>  " << "First we square it.\nx^2 + 1\nSo the answer is B.";
        QTest::newRow("spaced break") << "a<br />b" << "a\nb";
        QTest::newRow("tag with attributes") << R"(<p class="step">Add</p> 3)" << "Add 3";
        QTest::newRow("comment") << "<!-- generated -->Add 3" << "Add 3";
        // Outside math a "<" and a letter is taken for a tag, as markup would be.
        QTest::newRow("bare text that reads as a tag") << "if a<b then c>d holds" << "if ad holds";
        QTest::newRow("inequality in inline math")
            << R"(Subtract 3: \(-2x < 4\). Reverse the sign: \(x > -2\).)" << R"(Subtract 3: \(-2x < 4\). Reverse the sign: \(x > -2\).)";
        // This has the shape of the bare-text row above: without the math rule everything from
        // "<b" to "c>" would be cut out as one tag.
        QTest::newRow("tight inequality in inline math") << R"(\(a<b\) and \(c>d\))" << R"(\(a<b\) and \(c>d\))";
        QTest::newRow("display math") << R"(\[x<y\] so <b>y</b> wins)" << R"(\[x<y\] so y wins)";
        QTest::newRow("dollar math") << R"($a<b$ and $c>d$)" << R"($a<b$ and $c>d$)";
        QTest::newRow("double-dollar math") << R"($$p<q$$ <i>then</i> $$q>r$$)" << R"($$p<q$$ then $$q>r$$)";
        QTest::newRow("markup-like text inside math stays") << R"(\(<b>\) <b>x</b>)" << R"(\(<b>\) x)";
        QTest::newRow("equilibrium arrow in math") << R"(\(\ce{N2 + 3H2 <=> 2NH3}\))" << R"(\(\ce{N2 + 3H2 <=> 2NH3}\))";
        // "<=>" survives because "=" cannot start a tag name. The space before the break is kept,
        // since trimming applies to the ends of the whole text.
        QTest::newRow("equilibrium arrow in text") << "N2 + 3H2 <=> 2NH3 <br>done" << "N2 + 3H2 <=> 2NH3 \ndone";
        QTest::newRow("comparisons in text") << "a < b, 2 <3 and x<=y > z" << "a < b, 2 <3 and x<=y > z";
        // An opening \( with no closing \) starts no span, so the tags after it are still removed.
        QTest::newRow("unclosed math is text") << R"(\(a <b>x</b>)" << R"(\(a x)";
        // If \$ counted as a delimiter, the text between the two prices would be a math span and
        // would keep its <b> tags.
        QTest::newRow("escaped dollars are text") << R"(costs \$5 <b>now</b>, not \$6)" << R"(costs \$5 now, not \$6)";
        QTest::newRow("line break inside math stays") << R"(\(a<br>b\))" << R"(\(a<br>b\))";
    }
    void sanitize()
    {
        QFETCH(QString, raw);
        QTEST(AiExplanationPanelState::sanitizeMath(raw), "clean");
    }

    // Every demo explanation reaches the panel whole, the service's first line
    // included: inequalities and equilibrium arrows are not taken for tags.
    void demoExplanationsWhole()
    {
        const QDir papers(QStringLiteral(ZORVANE_CONTENT_DIR "/papers"));
        const QStringList files = papers.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // Without this check a wrong folder would give an empty loop and a test that passes
        // without reading anything.
        QVERIFY(!files.isEmpty());
        int withAngle = 0;
        int withArrow = 0;
        for (const QString &file : files) {
            QFile f(papers.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const Json doc = Json::parse(f.readAll().toStdString());
            // A std::function is used because the lambda calls itself by name. QVERIFY2 inside it
            // returns from that one call of walk, not from the test.
            const std::function<void(const Json &)> walk = [&](const Json &v) {
                if (v.is_object() && v.contains("explanation") && v["explanation"].is_string()) {
                    const QString served = QStringLiteral("Correct option: B\n")
                                           + QString::fromStdString(v["explanation"].get<std::string>());
                    // The bool adds 0 or 1, so this counts explanations with a "<", not the
                    // occurrences of it.
                    withAngle += served.contains(QLatin1Char('<'));
                    withArrow += served.contains(QStringLiteral("<=>"));
                    // The trimmed text is the yardstick because sanitizeMath() trims too. An
                    // explanation written with real markup such as <br> would fail here, so the
                    // demo papers have to stay plain text with math.
                    QVERIFY2(AiExplanationPanelState::sanitizeMath(served) == served.trimmed(),
                             qPrintable(QStringLiteral("%1 question %2 loses text")
                                            .arg(file)
                                            .arg(json::intOf(json::at(v, "number")).value_or(-1))));
                }
                // Objects and arrays are both searched, so an explanation is found at whatever
                // depth it is nested.
                if (v.is_structured())
                    for (const Json &child : v)
                        walk(child);
            };
            walk(doc);
            // Stops at the first file with a failure, which the return inside walk cannot do on
            // its own.
            if (QTest::currentTestFailed())
                return;
        }
        // The catalogue holds the cases this is about.
        QVERIFY2(withAngle > 0, "no explanation with an inequality was checked");
        QVERIFY2(withArrow > 0, "no explanation with an equilibrium arrow was checked");
    }

    void lines()
    {
        // The panel's own order of steps: the text is sanitised first, then split. The double
        // break leaves an empty line, which becomes a "gap", and the "_" in snake_case is enough
        // to make that line "math".
        const QVariantList lines = AiExplanationPanelState::explanationLines(
            AiExplanationPanelState::sanitizeMath("First we square it.<br>x^2 + 1<br/><b>So the answer is B.</b><br><br>snake_case"));
        QStringList kinds;
        for (const QVariant &l : lines)
            kinds << l.toMap()["kind"].toString() + ":" + l.toMap()["text"].toString();
        QCOMPARE(kinds, QStringList({"text:First we square it.", "math:x^2 + 1", "text:So the answer is B.", "gap:", "math:snake_case"}));
        // Blank text gives no lines at all, not a single gap.
        QVERIFY(AiExplanationPanelState::explanationLines("   ").isEmpty());
    }

    void explanation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("error");
        // In the JSON source "\\(" stands for one backslash, so the panel receives \( and keeps
        // the math span.
        QTest::newRow("explained") << 200 << QByteArray(R"({"explanation":"  Use \\(v = u + at\\).<br><i>Done</i> "})")
                                   << "Use \\(v = u + at\\).\nDone" << "";
        // A 200 status alone is no success: text that is blank after trimming is reported as an
        // error.
        QTest::newRow("only spaces") << 200 << QByteArray(R"({"explanation":"   "})") << "" << "No explanation returned.";
        QTest::newRow("absent") << 200 << QByteArray(R"({})") << "" << "No explanation returned.";
        QTest::newRow("refused") << 403 << QByteArray(R"({"message":"Not yours."})") << "" << "Not yours.";
    }
    void explanation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, explanation);
        QFETCH(QString, error);
        m_server->onJson("GET", "/api/papers/12/questions/7/explain", status, body);
        AiExplanationPanelState p;
        // setProperty() goes by name, and a misspelt one would silently create a dynamic property
        // and leave the real one unset.
        p.setProperty("paperId", 12);
        p.setProperty("questionNumber", 7);
        p.setProperty("questionText", "Find v.");
        PaperAssetStore::setAssets(12, {Json{{"scope", "question"}}}); // primed already
        p.open();
        QVERIFY(p.loading());
        QVERIFY(!p.share()); // nothing to share while loading
        QTRY_VERIFY(!p.loading());
        QCOMPARE(p.explanation(), explanation);
        QCOMPARE(p.error(), error);
        QCOMPARE(m_server->requests().last().header("authorization"), QByteArray("Bearer tok"));
        // Rows that ended in an error go on to a successful reload, so every row reaches the
        // sharing checks below with an explanation to share.
        if (!error.isEmpty()) {
            QVERIFY(!p.share());
            // Try Again runs the fetch afresh.
            m_server->onJson("GET", "/api/papers/12/questions/7/explain", 200, R"({"explanation":"Now it works."})");
            p.load();
            QTRY_VERIFY(!p.loading());
            QCOMPARE(p.explanation(), QString("Now it works."));
            QVERIFY(!p.hasError());
        }
        // The spy records only what is posted after its creation, so it has to exist before
        // share() is called.
        QSignalSpy notice(Notices::instance(), &Notices::posted);
        QVERIFY(p.share());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "Check out this AI explanation for Q7 on Zorvane!\n\nQuestion: Find v.\n\nExplanation: " + p.explanation()
                     + "\n\nStudy smarter with Zorvane CBT.");
        QCOMPARE(notice.count(), 1);
        QCOMPARE(notice.first().at(0).toString(), QString("Explanation copied to clipboard!"));
        p.rate(1);
        QCOMPARE(p.rating(), 1);
        // The second rating replaces the first; adding them up would give 0.
        p.rate(-1);
        QCOMPARE(p.rating(), -1);
    }

    void noTokenAndLateAnswers()
    {
        test::await(TokenStore::clear());
        AiExplanationPanelState p;
        p.open();
        QTRY_VERIFY(!p.loading());
        QCOMPARE(p.error(), QString("No auth token found. Please login."));
        // The missing token is noticed before anything is sent, so the server has seen no request.
        QCOMPARE(m_server->requestCount(), 0);

        // Closed while the answer is on its way: it is dropped.
        test::await(TokenStore::save("tok"));
        m_server->onJson("GET", "/api/papers/12/questions/7/explain", 200, R"({"explanation":"late"})");
        p.setProperty("paperId", 12);
        p.setProperty("questionNumber", 7);
        p.open();
        // No event loop turns between open() and close(), so the reply cannot have been handled
        // yet. The wait that follows gives it time to arrive at the closed panel.
        p.close();
        QTest::qWait(300);
        QVERIFY(!p.hasExplanation());
        // And a panel destroyed mid-fetch is safe.
        auto *gone = new AiExplanationPanelState;
        gone->setProperty("paperId", 12);
        gone->setProperty("questionNumber", 7);
        gone->open();
        // The wait after the deletion keeps the server answering, so a reply handler that still
        // used the deleted panel would run within this test.
        delete gone;
        QTest::qWait(300);
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::ScriptedServer> m_server;
};

// The clipboard check needs a GUI application object, which QTEST_MAIN creates when the Gui module
// is linked. The class is declared in this source file, so its moc output is included after it.
QTEST_MAIN(TstReview)
#include "tst_review.moc"
