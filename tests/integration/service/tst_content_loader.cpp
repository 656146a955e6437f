// The content loader's checks, the shipped starter content, scoring and the
// sign-in limiter's windows.

#include "content.h"
#include "security.h"
#include "service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include <fstream>

using zorvane::json;

namespace {

// Exercises the service's content, scoring and limiter code by direct calls, with no server
// running. Loader rows copy the shipped content to a temporary folder, plant one mistake there and
// compare the file and field that ContentError names. Scoring runs on small papers built in the
// test, whose marks can be worked out by hand. The limiter tests pass in a clock that reads a
// local variable, and move time by adding to it.
bool copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target)) return false;
    }
    return true;
}

// A missing or malformed file makes the parse throw, which fails the row that asked for it instead
// of planting nothing.
json readJson(const QString &path) {
    std::ifstream in(path.toStdString());
    return json::parse(in);
}

// The old file is removed first because QFile::copy carries permissions over, and a copy of a
// read-only file could not be opened for writing. The temporary stream closes at the end of the
// statement, so the text is complete before the loader reads it.
void writeJson(const QString &path, const json &value) {
    QFile::remove(path);
    std::ofstream(path.toStdString()) << value.dump(2);
}

// One mistake planted in a copy of the shipped content.
using Mutation = std::function<void(const QString &dir)>;

// Reads, edits and rewrites one file of the copied content; file is relative to dir. The edits use
// json's operator[], which adds a missing key silently, so a misspelt path changes some other
// place and the row fails because its mistake is not reported.
void editFile(const QString &dir, const QString &file, const std::function<void(json &)> &edit) {
    json v = readJson(dir + "/" + file);
    edit(v);
    writeJson(dir + "/" + file, v);
}

}  // namespace

Q_DECLARE_METATYPE(Mutation)

class ContentLoader : public QObject {
    Q_OBJECT

private slots:
    // Guards the variety of the starter content, not only that it loads: if an edit removes the
    // last paper with, say, an option image, this test fails although the loader accepts the
    // content.
    void shippedContentCoversEveryShape() {
        const zorvane::Content c = zorvane::loadContent(ZORVANE_CONTENT_DIR);
        QCOMPARE(c.subjects("UTME"), (std::vector<std::string>{"English", "Mathematics", "Physics"}));
        for (const std::string subject : {"English", "Mathematics", "Physics"}) {
            const auto papers = c.papersOf(subject, "UTME");
            QVERIFY(!papers.empty());
            // Only the first paper of each subject is held to this length and completeness.
            QVERIFY(papers.front()->questions.size() >= 10);
            for (const zorvane::Question &q : papers.front()->questions) {
                QVERIFY(!q.answer.empty());
                QVERIFY(!q.topic.empty());
                QVERIFY(!q.explanation.empty());
            }
        }
        QVERIFY(!c.subjects("WAEC").empty());
        int universities = 0, spaced = 0;
        for (auto it = c.patterns.begin(); it != c.patterns.end(); ++it) {
            // A pattern is keyed by the university's name and its papers by a code: "Lagoon Tech"
            // becomes POST_UTME_Lagoon_Tech. At least one name with a space must exist, so that
            // the replacement is exercised.
            std::string code = "POST_UTME_" + it.key();
            std::replace(code.begin(), code.end(), ' ', '_');
            universities += !c.subjects(code).empty();
            spaced += it.key().find(' ') != std::string::npos;
        }
        QVERIFY(universities >= 2 && spaced >= 1);

        int stimulus = 0, objectOptions = 0, listOptions = 0, tex = 0;
        bool questionImage = false, optionImage = false, theoryWithParts = false;
        for (const zorvane::Paper &p : c.papers) {
            const json &doc = p.document;
            // Papers come in two layouts, with the sections at the top of the document or inside
            // "content". The check has to come first, because operator[] on a const json requires
            // the key to exist.
            const json &body = doc.contains("content") ? doc["content"] : doc;
            for (const json &s : body["sections"])
                for (const json &q : s["questions"]) {
                    // Adding a bool counts the questions that have the feature.
                    stimulus += q.contains("shared_stimulus");
                    objectOptions += q.contains("options") && q["options"].is_object();
                    listOptions += q.contains("options") && q["options"].is_array();
                    tex += q["question"].get<std::string>().find('$') != std::string::npos;
                    theoryWithParts = theoryWithParts || q.contains("sub_questions");
                }
            for (const json &a : p.assets) {
                questionImage = questionImage || a["scope"] == "question";
                optionImage = optionImage || a["scope"] == "option";
            }
            if (p.isTheory) QVERIFY(!p.modelAnswers.empty());
        }
        QVERIFY(stimulus >= 2);
        QVERIFY(objectOptions > 0 && listOptions > 0 && tex > 0);
        QVERIFY(questionImage && optionImage && theoryWithParts);
        QVERIFY(!c.tracks.empty());
    }

    // Each row plants one mistake and names the file and the field path the loader must report.
    // Paths start at the root of the file and count list places from 0, so questions[4] is the
    // fifth question.
    void reportsFileAndField_data() {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        const QString physics = "papers/utme-physics-2020.json";
        QTest::newRow("answer not an option") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["document"]["sections"][0]["questions"][4]["answer"] = "E"; });
        }) << physics << "document.sections[0].questions[4].answer";
        QTest::newRow("repeated question number") << Mutation([](const QString &d) {
            // The first question already has number 1; the report must point at the later of the
            // two.
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["document"]["sections"][0]["questions"][2]["number"] = 1; });
        }) << physics << "document.sections[0].questions[2].number";
        // A student meets the records in reading order, so they must run 1..n across sections.
        QTest::newRow("records interleave across sections") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-english-2022.json", [](json &v) {
                json &sections = v["document"]["sections"];
                // The record is copied to the end of section 1 before it is erased from section 0,
                // since erasing first would lose it. The gap it leaves is met at the first record
                // of section 1, which is the field expected here.
                sections[1]["questions"].push_back(sections[0]["questions"][3]);
                sections[0]["questions"].erase(3);
            });
        }) << "papers/utme-english-2022.json" << "document.sections[1].questions[0].number";
        QTest::newRow("a number skipped") << Mutation([](const QString &d) {
            // Place 10 should hold number 11, so 12 leaves a gap there.
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["document"]["sections"][0]["questions"][10]["number"] = 12; });
        }) << physics << "document.sections[0].questions[10].number";
        QTest::newRow("unpaired dollar") << Mutation([](const QString &d) {
            // This paper keeps its sections inside "content", so the expected path has that extra
            // step.
            editFile(d, "papers/utme-mathematics-2021.json", [](json &v) { v["document"]["content"]["sections"][0]["questions"][0]["question"] = "Simplify $2^5"; });
        }) << "papers/utme-mathematics-2021.json" << "document.content.sections[0].questions[0].question";
        QTest::newRow("unclosed \\(") << Mutation([](const QString &d) {
            // Delimiters are checked in explanations as well as in question text.
            editFile(d, "papers/utme-english-2022.json", [](json &v) { v["document"]["sections"][1]["questions"][0]["explanation"] = "\\(x"; });
        }) << "papers/utme-english-2022.json" << "document.sections[1].questions[0].explanation";
        QTest::newRow("option key outside A-E") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-english-2022.json", [](json &v) { v["document"]["sections"][0]["questions"][0]["options"]["F"] = "extra"; });
        }) << "papers/utme-english-2022.json" << "document.sections[0].questions[0].options.F";
        QTest::newRow("missing explanation") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["document"]["sections"][0]["questions"][0].erase("explanation"); });
        }) << physics << "document.sections[0].questions[0].explanation";
        QTest::newRow("image file missing") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["assets"][0]["image"] = "nowhere.png"; });
        }) << physics << "assets[0].image";
        QTest::newRow("image path leaves images/") << Mutation([](const QString &d) {
            // patterns.json exists in the content folder, so the row shows that the path itself is
            // refused and not just an absent file.
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["assets"][0]["image"] = "../patterns.json"; });
        }) << physics << "assets[0].image";
        QTest::newRow("asset on a missing question") << Mutation([](const QString &d) {
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["assets"][1]["question_number"] = 77; });
        }) << physics << "assets[1].question_number";
        QTest::newRow("model answer for no part") << Mutation([](const QString &d) {
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) { v["model_answers"][0]["question_key"] = "1.c"; });
        }) << "papers/waec-mathematics-2019-theory.json" << "model_answers[0].question_key";
        const QString theory = "papers/waec-mathematics-2019-theory.json";
        QTest::newRow("part without a marking scheme") << Mutation([](const QString &d) {
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) { v["model_answers"][1].erase("marking_scheme"); });
        }) << theory << "model_answers[1].marking_scheme";
        QTest::newRow("part without a model answer") << Mutation([](const QString &d) {
            // With the entry gone there is no place in the list to point at, so the field is the
            // list itself.
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) { v["model_answers"].erase(v["model_answers"].size() - 1); });
        }) << theory << "model_answers";
        QTest::newRow("points' marks miss the part's") << Mutation([](const QString &d) {
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) {
                // Raising the part's total by 1 leaves the sum of its points 1 short, which is
                // reported at the points and not at the total.
                v["model_answers"][0]["marks"] = v["model_answers"][0]["marks"].get<double>() + 1;
            });
        }) << theory << "model_answers[0].marking_scheme";
        QTest::newRow("point without evidence") << Mutation([](const QString &d) {
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) { v["model_answers"][0]["marking_scheme"][0]["evidence"] = json::array(); });
        }) << theory << "model_answers[0].marking_scheme[0].evidence";
        QTest::newRow("phrase of punctuation only") << Mutation([](const QString &d) {
            // evidence is a list of lists, and the path goes down to the single phrase. A phrase
            // without letters or digits is refused even though it is not empty.
            editFile(d, "papers/waec-mathematics-2019-theory.json", [](json &v) { v["model_answers"][0]["marking_scheme"][0]["evidence"][0][0] = " - "; });
        }) << theory << "model_answers[0].marking_scheme[0].evidence[0][0]";
        QTest::newRow("repeated paper id") << Mutation([](const QString &d) {
            // Another paper of the starter content already uses 101. The report names the plain
            // field "id", not the path document.meta.id that was edited.
            editFile(d, "papers/utme-physics-2020.json", [](json &v) { v["document"]["meta"]["id"] = 101; });
        }) << physics << "id";
        QTest::newRow("university without pattern") << Mutation([](const QString &d) {
            // The edit is in patterns.json, but the report names the paper whose university no
            // longer has a pattern.
            editFile(d, "patterns.json", [](json &v) { v.erase("Lagoon Tech"); });
        }) << "papers/post-utme-lagoon-tech-physics-2022.json" << "exam_body";
        QTest::newRow("pattern count not whole") << Mutation([](const QString &d) {
            editFile(d, "patterns.json", [](json &v) { v["UNIZOR"]["count"]["English"] = 20.5; });
        }) << "patterns.json" << "UNIZOR.count.English";
        QTest::newRow("resource over http") << Mutation([](const QString &d) {
            editFile(d, "learning_tracks.json", [](json &v) { v["Calculus"]["resources"][0]["url"] = "http://example.com"; });
        }) << "learning_tracks.json" << "Calculus.resources[0].url";
        QTest::newRow("not JSON") << Mutation([](const QString &d) {
            // Written directly, because editFile() can only produce well-formed JSON. No field can
            // be named in a file that does not parse, so the expected field is empty.
            QFile f(d + "/papers/utme-english-2022.json");
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("{\"document\": ");
        }) << "papers/utme-english-2022.json" << "";
    }
    // Each row works on its own copy, so mistakes never add up and the shipped files stay as they
    // are. Only ContentError is caught: any other exception fails the row, as does a load that
    // succeeds.
    void reportsFileAndField() {
        QFETCH(Mutation, mutate);
        QFETCH(QString, file);
        QFETCH(QString, field);
        QTemporaryDir dir;
        QVERIFY(copyTree(ZORVANE_CONTENT_DIR, dir.path()));
        mutate(dir.path());
        try {
            zorvane::loadContent(dir.path().toStdString());
            QFAIL("the mistake was not reported");
        } catch (const zorvane::ContentError &e) {
            QCOMPARE(QString::fromStdString(e.file()), file);
            QCOMPARE(QString::fromStdString(e.field()), field);
        }
    }

    void scoring_data() {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QByteArray>("topics");
        // Questions: 1 (B, Algebra), 2 (C, Algebra), 3 (A, Geometry).
        QTest::newRow("all right") << QByteArray(R"({"1":"B","2":"C","3":"A"})") << 3 << QByteArray(R"({"Algebra":100,"Geometry":100})");
        // The b for question 1 is wrong and C is right, so Algebra is 1 of 2, or 50. Geometry was
        // not answered and still appears with 0.
        QTest::newRow("lower case never counts") << QByteArray(R"({"1":"b","2":"C"})") << 1 << QByteArray(R"({"Algebra":50,"Geometry":0})");
        // The space before the A is not trimmed, so that answer does not count either.
        QTest::newRow("letter outside A-E") << QByteArray(R"({"1":"F","3":" A"})") << 0 << QByteArray(R"({"Algebra":0,"Geometry":0})");
        QTest::newRow("unknown numbers ignored") << QByteArray(R"({"9":"B","3":"A"})") << 1 << QByteArray(R"({"Algebra":0,"Geometry":100})");
        QTest::newRow("nothing answered") << QByteArray("{}") << 0 << QByteArray(R"({"Algebra":0,"Geometry":0})");
    }
    void scoring() {
        QFETCH(QByteArray, answers);
        QFETCH(int, correct);
        QFETCH(QByteArray, topics);
        zorvane::Paper paper;
        // Each question is given as number, right answer and topic, with an empty explanation.
        paper.questions = {{1, "B", "Algebra", ""}, {2, "C", "Algebra", ""}, {3, "A", "Geometry", ""}};
        const zorvane::Grade g = zorvane::grade(paper, json::parse(answers.toStdString()));
        QCOMPARE(g.correct, correct);
        QCOMPARE(g.total, 3);
        QCOMPARE(g.percent, 100.0 * correct / 3);
        // Comparing the text also fixes the number type, since 100 and 100.0 are written
        // differently.
        QCOMPARE(g.topicPercent.dump(), json::parse(topics.toStdString()).dump());
    }

    // The questions named by a submission are the whole sitting: the rest of
    // the paper counts for nothing, answered or not.
    void scoringOverAskedQuestions_data() {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<QByteArray>("topics");
        // Questions: 1 (B, Algebra), 2 (C, Algebra), 3 (A, Geometry).
        QTest::newRow("one of three asked") << QByteArray(R"({"1":"B","3":"A"})") << QByteArray("[3]") << 1 << 1
                                            << QByteArray(R"({"Geometry":100})");
        // Of the two asked, 1 is right and 2 is unanswered: 1 of 2 gives 50. The answer to
        // question 3 is dropped.
        QTest::newRow("answers outside ignored") << QByteArray(R"({"1":"B","3":"A"})") << QByteArray("[2,1]") << 1 << 2
                                                 << QByteArray(R"({"Algebra":50})");
        // The request names 3 before 1, yet Algebra comes before Geometry, as in the paper.
        QTest::newRow("order of the paper kept") << QByteArray("{}") << QByteArray("[3,1]") << 0 << 2
                                                 << QByteArray(R"({"Algebra":0,"Geometry":0})");
    }
    void scoringOverAskedQuestions() {
        QFETCH(QByteArray, answers);
        QFETCH(QByteArray, asked);
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(QByteArray, topics);
        zorvane::Paper paper;
        paper.questions = {{1, "B", "Algebra", ""}, {2, "C", "Algebra", ""}, {3, "A", "Geometry", ""}};
        const auto numbers = zorvane::askedNumbers(paper, json::parse(asked.toStdString()));
        // askedNumbers() returns a variant, and the number list is one of its alternatives.
        // Checked first because std::get throws on another one.
        QVERIFY(std::holds_alternative<std::vector<int>>(numbers));
        const zorvane::Grade g = zorvane::grade(paper, json::parse(answers.toStdString()), &std::get<std::vector<int>>(numbers));
        QCOMPARE(g.correct, correct);
        QCOMPARE(g.total, total);
        // Compared exactly, unlike QCOMPARE, which allows doubles a small difference: dividing and
        // multiplying in another order can change the last digit.
        QVERIFY(g.percent == double(correct) / double(total) * 100.0);
        QCOMPARE(g.topicPercent.dump(), json::parse(topics.toStdString()).dump());
    }

    // Divided first, then multiplied, then rounded: the app's rule to the digit.
    // 23 of 40 is 57.4999… in floating point and is recorded as 57.
    void topicRoundingFollowsTheApp_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("topic");
        QTest::newRow("23 of 40") << 23 << 40 << 57;
        // 29/50*100 comes out just under 58 in floating point, so cutting off the decimals would
        // give 57.
        QTest::newRow("29 of 50") << 29 << 50 << 58;
        // 12.5 is exact in floating point, so this row fixes that a half rounds up.
        QTest::newRow("1 of 8") << 1 << 8 << 13;
        QTest::newRow("2 of 3") << 2 << 3 << 67;
    }
    void topicRoundingFollowsTheApp() {
        QFETCH(int, right);
        QFETCH(int, asked);
        zorvane::Paper paper;
        json answers = json::object();
        // Every key is A; the first right questions are answered A and the rest B, which gives the
        // row's ratio in the single topic T.
        for (int n = 1; n <= asked; ++n) {
            paper.questions.push_back({n, "A", "T", ""});
            answers[std::to_string(n)] = n <= right ? "A" : "B";
        }
        const zorvane::Grade g = zorvane::grade(paper, answers);
        QTEST(g.topicPercent["T"].get<int>(), "topic");
        // The overall percentage keeps its fraction; only the topic values are rounded.
        QVERIFY(g.percent == double(right) / double(asked) * 100.0);
    }

    // Walks through the limiter's rules with a different address for each part, so failures
    // recorded in one part do not count in the next.
    void signInLimiterWindows() {
        using namespace std::chrono;
        // Starting ten hours past the clock's zero leaves room to look back an hour.
        auto now = steady_clock::time_point{} + hours(10);
        zorvane::SignInLimiter limiter([&] { return now; });

        // One account from one address: three free tries, then 1 s, 2 s, 4 s …
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(limiter.retryAfter("10.0.0.1", "a@x.test"), 0LL);
            limiter.recordFailure("10.0.0.1", "a@x.test");
        }
        // No time has passed in the loop, so the full second is still to wait after the third
        // failure.
        QCOMPARE(limiter.retryAfter("10.0.0.1", "a@x.test"), 1LL);
        now += seconds(1);
        QCOMPARE(limiter.retryAfter("10.0.0.1", "a@x.test"), 0LL);
        limiter.recordFailure("10.0.0.1", "a@x.test");
        // The fourth failure doubles the delay from 1 to 2 seconds.
        QCOMPARE(limiter.retryAfter("10.0.0.1", "a@x.test"), 2LL);
        // The same account from elsewhere, and another account from here, are not slowed.
        QCOMPARE(limiter.retryAfter("10.0.0.2", "a@x.test"), 0LL);
        QCOMPARE(limiter.retryAfter("10.0.0.1", "b@x.test"), 0LL);

        // The delay doubles up to a quarter of an hour, never a lock.
        for (int i = 0; i < 30; ++i) {
            // Waits out each delay before failing again, as a patient client would. From the third
            // failure on the delays run 1, 2, 4 and so on; the twelfth gives 512, and the
            // thirteenth would give 1024 but is held at 900.
            now += seconds(limiter.retryAfter("10.0.0.3", "victim@x.test"));
            limiter.recordFailure("10.0.0.3", "victim@x.test");
        }
        QCOMPARE(limiter.retryAfter("10.0.0.3", "victim@x.test"), 900LL);
        // The owner, at their own address, is not kept out by it.
        QCOMPARE(limiter.retryAfter("10.0.0.9", "victim@x.test"), 0LL);
        // An hour without failures forgets them.
        now += hours(1);
        // The clock has moved an hour since the last failure, so the account starts again without
        // a delay.
        QCOMPARE(limiter.retryAfter("10.0.0.3", "victim@x.test"), 0LL);

        // One address failing across many accounts: ten a minute, then a wait.
        for (int i = 0; i < 10; ++i) {
            // Each account fails once, far below its own limit, so the wait checked after the loop
            // can only come from the address.
            QCOMPARE(limiter.retryAfter("10.0.0.4", "user" + std::to_string(i) + "@x.test"), 0LL);
            limiter.recordFailure("10.0.0.4", "user" + std::to_string(i) + "@x.test");
            now += seconds(1);
        }
        // The loop ends 10 seconds after the first failure, so all ten still lie within the
        // minute.
        QVERIFY(limiter.retryAfter("10.0.0.4", "fresh@x.test") > 0);
        // Now 61 seconds after the first failure, so fewer than ten remain in the window.
        now += seconds(51); // the first failure is a minute old
        QCOMPARE(limiter.retryAfter("10.0.0.4", "fresh@x.test"), 0LL);
    }

    void registrationLimiter() {
        using namespace std::chrono;
        auto now = steady_clock::time_point{} + hours(10);
        // Three records per address within an hour.
        zorvane::WindowLimiter limiter(3, [&] { return now; });
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(limiter.retryAfter("10.0.0.1"), 0LL);
            limiter.record("10.0.0.1");
            now += minutes(10);
        }
        // Records were made at 0, 10 and 20 minutes and the clock stands at 30.
        QCOMPARE(limiter.retryAfter("10.0.0.1"), 1800LL); // the first leaves the hour in 30 minutes
        QCOMPARE(limiter.retryAfter("10.0.0.2"), 0LL);
        now += minutes(30);
        // A record exactly an hour old no longer counts.
        QCOMPARE(limiter.retryAfter("10.0.0.1"), 0LL);
    }

    // A pass holds one of two places for as long as it lives, and tryEnter() returns an empty one,
    // which tests false, instead of waiting when both are taken.
    void hashGateHoldsTwo() {
        zorvane::HashGate gate;
        // Wrapped in optional so that reset() can give the place back before the end of the test.
        std::optional<zorvane::HashGate::Pass> first(gate.tryEnter());
        const zorvane::HashGate::Pass second = gate.tryEnter();
        QVERIFY(*first && second);
        QVERIFY(!gate.tryEnter());
        first.reset();
        // second is still held here, so the place that became free is the one first gave back.
        QVERIFY(gate.tryEnter());
    }
};

QTEST_GUILESS_MAIN(ContentLoader)
#include "tst_content_loader.moc"
