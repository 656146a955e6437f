/*
 * Pins down how JSON from the service becomes papers, exam details, topics and scores, without a
 * server or a window. Data tables feed JSON text through the parser into the model, and the test
 * slots compare the resulting fields. The central rule is that absent or null values fall back to
 * defaults, while a wrongly typed structure or text field raises FormatError. Numbers are treated
 * more leniently: unusable ones turn into a default. Scoring is tested on papers built through the
 * same fromJson path, so it also relies on how sections are flattened.
 */
#include "core/models/exam_info.h"
#include "core/models/paper.h"
#include "core/errors/errors.h"

#include <QtTest>

using namespace zorvane;

// Test table cells are stored through Qt's meta-type system, so a std::string column needs its
// type declared there.
Q_DECLARE_METATYPE(std::string)

namespace {

Json doc(const char *text)
{
    return json::parse(text);
}

// Reduces a paper to its question numbers in stored order, so that one list comparison covers
// count, order and flattening. Numbers are taken in text form: a record with "number":1 gives "1".
QStringList numbersOf(const Paper &p)
{
    QStringList out;
    for (const Json &q : p.questions)
        out << json::qTextForm(json::at(q, "number"));
    return out;
}

} // namespace

class TstPaperModel : public QObject
{
    Q_OBJECT

private slots:
    // The cells spell out std::string and qint64 because the type streamed in must match the
    // column: a bare literal would arrive as QString and a plain 0 as int.
    void fromJsonShapes_data()
    {
        QTest::addColumn<std::string>("document");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("examBody");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("paperType");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("images");

        // This row shows every default at once: id 0, Unknown for body and subject, Objective,
        // year 0, 40 minutes and two empty lists.
        QTest::newRow("empty object") << std::string("{}") << qint64(0) << "Unknown" << "Unknown" << "Objective"
                                      << qint64(0) << qint64(40) << QStringList() << QStringList();
        // A null exam_body counts as absent, so the older-style exam key is read instead.
        QTest::newRow("exam_body null falls to exam")
            << std::string(R"({"exam_body":null,"exam":"WAEC","subject":"Biology"})") << qint64(0) << "WAEC" << "Biology"
            << "Objective" << qint64(0) << qint64(40) << QStringList() << QStringList();
        QTest::newRow("exam_body wins over exam")
            << std::string(R"({"exam_body":"NECO","exam":"WAEC"})") << qint64(0) << "NECO" << "Unknown" << "Objective"
            << qint64(0) << qint64(40) << QStringList() << QStringList();
        // Text "2019" is accepted as a year, but 45.0 is a floating-point value and is not taken
        // as whole minutes, so the duration falls back to 40.
        QTest::newRow("year as text, fractional minutes, null id")
            << std::string(R"({"id":null,"year":"2019","duration_minutes":45.0})") << qint64(0) << "Unknown" << "Unknown"
            << "Objective" << qint64(2019) << qint64(40) << QStringList() << QStringList();
        // Digits in text form are converted, so "35" gives 35 minutes, while "abc" gives year 0
        // without failing the document.
        QTest::newRow("numeric text id and minutes")
            << std::string(R"({"id":"12","duration_minutes":"35","year":"abc","paper_type":null})") << qint64(12) << "Unknown"
            << "Unknown" << "Objective" << qint64(0) << qint64(35) << QStringList() << QStringList();
        // Fields come from the outer meta, images from the meta inside content, and questions from
        // the sections inside content. The null questions and the empty section add nothing: 3 + 2
        // + 0 + 0 = 5.
        QTest::newRow("meta and content with sections 3 + 2 + null")
            << std::string(R"({"meta":{"id":7,"exam_body":"UTME","subject":"Physics","paper_type":"Objective","year":2020,"duration_minutes":25},
                 "content":{"meta":{"source_images":["a.png","b.png"]},
                            "sections":[{"questions":[{"number":1},{"number":2},{"number":3}]},
                                        {"questions":[{"number":4},{"number":5}]},
                                        {"questions":null},{}]}})")
            << qint64(7) << "UTME" << "Physics" << "Objective" << qint64(2020) << qint64(25)
            << QStringList{"1", "2", "3", "4", "5"} << QStringList{"a.png", "b.png"};
        // Questions keep the order in which they were sent, 2 before 1, and are not sorted by
        // number. The image entry 7 is kept in text form instead of being dropped.
        QTest::newRow("top-level meta with source images, sections beside it")
            << std::string(R"({"meta":{"id":9,"subject":"English","source_images":["cover.png",7]},
                 "sections":[{"questions":[{"number":2},{"number":1}]}]})")
            << qint64(9) << "Unknown" << "English" << "Objective" << qint64(0) << qint64(40) << QStringList{"2", "1"}
            << QStringList{"cover.png", "7"};
        QTest::newRow("fields and sections at the top, no meta")
            << std::string(R"({"id":3,"exam":"WAEC","subject":"Maths","paper_type":"Theory","year":2018,"sections":[{"questions":[{"number":1}]}]})")
            << qint64(3) << "WAEC" << "Maths" << "Theory" << qint64(2018) << qint64(40) << QStringList{"1"} << QStringList();
        QTest::newRow("sub-paper row")
            << std::string(R"({"id":101,"exam_body":"UTME","subject":"Mathematics","year":2021,"duration_minutes":30})")
            << qint64(101) << "UTME" << "Mathematics" << "Objective" << qint64(2021) << qint64(30) << QStringList() << QStringList();
        // Questions are collected from sections only; a list at the top of the document is passed
        // over without an error.
        QTest::newRow("top-level questions without sections")
            << std::string(R"({"subject":"Chemistry","questions":[{"number":1},{"number":2}]})") << qint64(0) << "Unknown"
            << "Chemistry" << "Objective" << qint64(0) << qint64(40) << QStringList() << QStringList();
        // Content that is not an object is ignored, and the fields in meta are still read.
        QTest::newRow("content that is text") << std::string(R"({"meta":{"id":4},"content":"pending"})") << qint64(4) << "Unknown"
                                              << "Unknown" << "Objective" << qint64(0) << qint64(40) << QStringList() << QStringList();
        // The value is the largest signed 64-bit integer. It parses as a number but lies beyond
        // the 1440 minutes of a day, so the duration becomes 40.
        QTest::newRow("minutes past a day read as the default")
            << std::string(R"({"duration_minutes":9223372036854775807})") << qint64(0) << "Unknown" << "Unknown" << "Objective"
            << qint64(0) << qint64(40) << QStringList() << QStringList();
        QTest::newRow("negative minutes read as the default")
            << std::string(R"({"duration_minutes":-30})") << qint64(0) << "Unknown" << "Unknown" << "Objective" << qint64(0)
            << qint64(40) << QStringList() << QStringList();
        // The upper limit is inclusive: 24 * 60 = 1440 is still accepted.
        QTest::newRow("a whole day is kept") << std::string(R"({"duration_minutes":1440})") << qint64(0) << "Unknown" << "Unknown"
                                             << "Objective" << qint64(0) << qint64(1440) << QStringList() << QStringList();
        // Images that are not a list give an empty list, and null sections mean no questions.
        // Sections of another wrong type are an error, as the failure table shows.
        QTest::newRow("content meta without list of images")
            << std::string(R"({"content":{"meta":{"source_images":"x.png"},"sections":null}})") << qint64(0) << "Unknown"
            << "Unknown" << "Objective" << qint64(0) << qint64(40) << QStringList() << QStringList();
    }
    void fromJsonShapes()
    {
        QFETCH(std::string, document);
        const Paper p = Paper::fromJson(json::parse(document));
        QTEST(p.id, "id");
        QTEST(p.examBody, "examBody");
        QTEST(p.subject, "subject");
        // paperType is optional, and dereferencing it below is only valid once it is known to hold
        // a value. QVERIFY leaves the slot if it does not.
        QVERIFY(p.paperType.has_value());
        QTEST(*p.paperType, "paperType");
        QTEST(p.year, "year");
        QTEST(p.durationMinutes, "minutes");
        QTEST(numbersOf(p), "numbers");
        QTEST(p.sourceImages, "images");
    }

    // A question record is carried whole, including members the model has no field for, such as
    // the nested list with a null inside. Screens can therefore read whatever the service sent.
    void questionRecordsKeptAsReceived()
    {
        const Json question = doc(R"({"number":1,"question":"Q?","options":{"B":"b","A":"a"},"answer":"A","extra":[1,{"x":null}]})");
        Json document = Json::object();
        document["sections"] = Json::array({Json{{"questions", Json::array({question})}}});
        const Paper p = Paper::fromJson(document);
        // Comes before front(), which is undefined on an empty container.
        QCOMPARE(p.questions.size(), std::size_t(1));
        QVERIFY(p.questions.front() == question);
        // Member order survives (options B before A, as sent).
        QCOMPARE(QString::fromStdString(p.questions.front().dump()), QString::fromStdString(question.dump()));
    }

    // Every row is valid JSON with one value of the wrong type. Null in the same places is mostly
    // harmless, so these rows mark the line between missing data and a malformed document.
    void fromJsonFailures_data()
    {
        QTest::addColumn<std::string>("document");
        QTest::newRow("document is a list") << std::string("[1,2]");
        QTest::newRow("meta is text") << std::string(R"({"meta":"x"})");
        QTest::newRow("sections is an object") << std::string(R"({"sections":{"questions":[]}})");
        QTest::newRow("section is a number") << std::string(R"({"sections":[5]})");
        QTest::newRow("questions is an object") << std::string(R"({"sections":[{"questions":{"number":1}}]})");
        QTest::newRow("question is text") << std::string(R"({"sections":[{"questions":["what?"]}]})");
        QTest::newRow("exam_body is a number") << std::string(R"({"exam_body":5})");
        // The fallback key is checked as strictly as the first one: once the null sends the reader
        // on to exam, a list there is an error.
        QTest::newRow("exam is a list when exam_body is null") << std::string(R"({"exam_body":null,"exam":["UTME"]})");
        QTest::newRow("subject is a boolean") << std::string(R"({"subject":true})");
        QTest::newRow("paper_type is a number") << std::string(R"({"meta":{"paper_type":1}})");
        // Text in place of content itself is tolerated, but when content is an object its sections
        // must be a list or null.
        QTest::newRow("content sections not a list") << std::string(R"({"content":{"sections":"none"}})");
    }
    void fromJsonFailures()
    {
        QFETCH(std::string, document);
        // Parsing happens inside the checked expression too, so a new row must be well-formed
        // JSON; otherwise the exception might come from the parser and say nothing about fromJson.
        QVERIFY_THROWS_EXCEPTION(FormatError, Paper::fromJson(json::parse(document)));
    }

    void calculateScore_data()
    {
        QTest::addColumn<std::string>("questions");
        QTest::addColumn<QList<QPair<qint64, QString>>>("answers");
        QTest::addColumn<int>("score");
        using A = QList<QPair<qint64, QString>>;
        const std::string three = R"([{"number":1,"answer":"B"},{"number":2,"answer":"C"},{"number":3,"answer":"F"}])";
        // Only question 1 scores. The lower-case c does not match the key C, and F earns nothing
        // even though the key says F as well.
        QTest::newRow("1 B, 2 c, 3 F") << three << A{{1, "B"}, {2, "c"}, {3, "F"}} << 1;
        // Question 3 has no entry in the answers, which adds nothing and is not an error, so the
        // result is 2.
        QTest::newRow("all right") << three << A{{1, "B"}, {2, "C"}} << 2;
        QTest::newRow("nothing answered") << three << A{} << 0;
        QTest::newRow("number as text") << std::string(R"([{"number":"4","answer":"D"}])") << A{{4, "D"}} << 1;
        QTest::newRow("no answer key") << std::string(R"([{"number":1}])") << A{{1, "A"}} << 0;
        // The key is the number 1 and the answer the text "1". A key that is not text matches no
        // answer, so the two are not compared in text form.
        QTest::newRow("answer not text") << std::string(R"([{"number":1,"answer":1}])") << A{{1, "1"}} << 0;
        // The letter must match exactly; surrounding spaces are not trimmed away.
        QTest::newRow("padded letter") << std::string(R"([{"number":1,"answer":"A"}])") << A{{1, " A"}} << 0;
        // The number "x" reads as 0, so an answer stored under 0 belongs to this question and
        // counts.
        QTest::newRow("unparsable number scores as 0")
            << std::string(R"([{"number":"x","answer":"E"}])") << A{{0, "E"}} << 1;
    }
    void calculateScore()
    {
        using A = QList<QPair<qint64, QString>>;
        QFETCH(std::string, questions);
        // The alias keeps the comma of the pair type out of the macro, where the preprocessor
        // would take it as separating two arguments.
        QFETCH(A, answers);
        Json document = Json::object();
        // Wraps the row's questions in a single section, since questions directly at the top of
        // the document would not be read.
        document["sections"] = Json::array({Json{{"questions", json::parse(questions)}}});
        const Paper p = Paper::fromJson(document);
        AnswerMap map;
        for (const auto &[n, letter] : answers)
            map.set(n, letter);
        QTEST(p.calculateScore(map), "score");
    }

    // The rows fix the order of choice: the first entry of a non-empty topics list, then topic,
    // then General. A topics value that is not a list is skipped, and a numeric entry is turned
    // into text.
    void questionTopic_data()
    {
        QTest::addColumn<std::string>("record");
        QTest::addColumn<QString>("topic");
        QTest::newRow("first of topics") << std::string(R"({"topics":["Motion","Energy"],"topic":"Other"})") << "Motion";
        QTest::newRow("empty topics falls to topic") << std::string(R"({"topics":[],"topic":"Algebra"})") << "Algebra";
        QTest::newRow("topics not a list") << std::string(R"({"topics":"Waves","topic":"Optics"})") << "Optics";
        QTest::newRow("number topic in text form") << std::string(R"({"topics":[7]})") << "7";
        QTest::newRow("null topic") << std::string(R"({"topic":null})") << "General";
        QTest::newRow("nothing") << std::string("{}") << "General";
    }
    void questionTopic()
    {
        QFETCH(std::string, record);
        QTEST(zorvane::questionTopic(json::parse(record)), "topic");
    }

    void examBody_data()
    {
        QTest::addColumn<std::string>("object");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("examBody");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("year");
        // The year arrives as a number but is exposed as text, unlike the integer year of a paper.
        QTest::newRow("full") << std::string(R"({"status":true,"exam_body":"UTME","subject":"Physics","year":2015})") << true
                              << "UTME" << "Physics" << "2015";
        QTest::newRow("no status, nulls") << std::string(R"({"exam_body":null,"year":null})") << true << QString() << QString()
                                          << QString();
        // Status may be absent, but the text "ok" in its place is rejected. In rows that expect a
        // failure the last three cells are never compared.
        QTest::newRow("status text") << std::string(R"({"status":"ok","exam_body":"UTME"})") << false << QString() << QString()
                                     << QString();
        QTest::newRow("subject number") << std::string(R"({"subject":3})") << false << QString() << QString() << QString();
    }
    // Both outcomes share one slot. If parsing succeeds where a failure is expected, the first
    // check fails; if it throws where success is expected, the check in the handler does. Optional
    // fields without a value are compared as empty strings.
    void examBody()
    {
        QFETCH(std::string, object);
        QFETCH(bool, ok);
        try {
            const ExamBodyResponse r = ExamBodyResponse::fromJson(json::parse(object));
            QVERIFY(ok);
            QTEST(r.examBody.value_or(QString()), "examBody");
            QTEST(r.subject.value_or(QString()), "subject");
            QTEST(r.year.value_or(QString()), "year");
        } catch (const FormatError &) {
            QVERIFY(!ok);
        }
    }
};

// The model needs no window or fonts, so a core application without a GUI is enough. The generated
// moc source is included below because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstPaperModel)
#include "tst_paper_model.moc"
