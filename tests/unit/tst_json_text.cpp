/*
 * Checks how JSON values are read as text, whole numbers and doubles, how nesting and absent keys
 * are handled, that key order survives, and what text an exception shows. Most checks are table
 * driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same name once per
 * row. The two number readers get -1 as their fallback, so a row expecting -1 is one where the
 * value must be refused. No state is shared between slots, so they can run alone or in any order.
 */
#include "core/json/json_text.h"
#include "core/json/ordered_map.h"
#include "core/errors/errors.h"

#include <QtTest>

using namespace zorvane;

class TstJsonText : public QObject
{
    Q_OBJECT

private slots:
    void textForm_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // A string comes out bare, without the quotes that dumping the same value as JSON would
        // print.
        QTest::newRow("string") << R"("abc")" << "abc";
        QTest::newRow("integer") << "2019" << "2019";
        QTest::newRow("negative") << "-7" << "-7";
        // Printing this as 45 would make a double indistinguishable from an integer once it is
        // text.
        QTest::newRow("whole double keeps its fraction") << "45.0" << "45.0";
        QTest::newRow("fraction") << "42.5" << "42.5";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("null") << "null" << "null";
        QTest::newRow("list") << "[1,2]" << "[1,2]";
    }
    void textForm()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(json::qTextForm(Json::parse(json.toStdString())), expected);
    }

    void readInt_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "2019" << qint64(2019);
        // Text counts as an integer only when all of it is one: "2019" and "-3" pass, while "abc",
        // "45.0" and " 7" fall back.
        QTest::newRow("integer text") << R"("2019")" << qint64(2019);
        QTest::newRow("signed text") << R"("-3")" << qint64(-3);
        QTest::newRow("null") << "null" << qint64(-1);
        QTest::newRow("empty text") << R"("")" << qint64(-1);
        QTest::newRow("word") << R"("abc")" << qint64(-1);
        // A double is refused even when its fraction is zero; nothing is rounded or truncated to
        // fit.
        QTest::newRow("whole double") << "45.0" << qint64(-1);
        QTest::newRow("fraction") << "12.5" << qint64(-1);
        QTest::newRow("fraction text") << R"("45.0")" << qint64(-1);
        QTest::newRow("padded text") << R"(" 7")" << qint64(-1);
        QTest::newRow("boolean") << "true" << qint64(-1);
        // About 1e20, while qint64 ends near 9.2e18. The reader must fall back, not wrap or clamp.
        QTest::newRow("overflow") << R"("99999999999999999999")" << qint64(-1);
    }
    void readInt()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        // No row has -1 as a valid reading, so a result of -1 can only be the fallback.
        QCOMPARE(json::readInt(Json::parse(json.toStdString()), -1), expected);
    }

    void readDouble_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << "3" << 3.0;
        QTest::newRow("fraction") << "57.5" << 57.5;
        // White space around the number is accepted here, whereas readInt refuses " 7".
        QTest::newRow("text with white space") << R"("  2.5 ")" << 2.5;
        QTest::newRow("exponent") << R"("1e3")" << 1000.0;
        QTest::newRow("word") << R"("abc")" << -1.0;
        QTest::newRow("null") << "null" << -1.0;
        QTest::newRow("empty") << R"("")" << -1.0;
        // The leading 2.5 must not be taken on its own; the text has to be a number to its end.
        QTest::newRow("trailing junk") << R"("2.5x")" << -1.0;
    }
    void readDouble()
    {
        QFETCH(QString, json);
        QFETCH(double, expected);
        QCOMPARE(json::readDouble(Json::parse(json.toStdString()), -1.0), expected);
    }

    void nestingLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        // A depth of 3 gives [[[]]], so the depth equals the number of opening brackets.
        const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        QTest::newRow("at the limit") << nested(json::kMaxDepth) << true;
        QTest::newRow("one deeper") << nested(json::kMaxDepth + 1) << false;
        QTest::newRow("a few hundred thousand") << nested(300000) << false;
        // Each repeat opens one more object, so two would read {"a":{"a":1}}. A limit that counted
        // only square brackets would let this through.
        QTest::newRow("objects count too") << QByteArray(R"({"a":)").repeated(json::kMaxDepth + 1) + "1" + QByteArray(json::kMaxDepth + 1, '}') << false;
        // The real depth is 1. The escaped quote after the brackets must not end the string: if it
        // did, the next quote would open a new string and swallow the closing bracket.
        QTest::newRow("brackets in a string do not") << "[\"" + QByteArray(1000, '[') + "\\\"\"]" << true;
    }
    // A value nested deeply enough overflows the stack of whatever walks it
    // next (printing it, copying it), so it is refused before parsing.
    void nestingLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        if (reads)
            QVERIFY(!json::parse(text.toStdString()).is_null());
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(text.toStdString()));
    }

    void absentKeysReadAsNull()
    {
        const Json obj = Json::parse(R"({"a": 1})");
        QVERIFY(json::at(obj, "missing").is_null());
        // Asking an array for a named key also gives null instead of throwing, so callers need not
        // check the type first.
        QVERIFY(json::at(Json::parse("[1]"), "a").is_null());
        QCOMPARE(json::readText(obj, "missing", "dflt"), std::string("dflt"));
        // A present value is converted as in the text form, so the number 1 reads as "1".
        QCOMPARE(json::readText(obj, "a"), std::string("1"));
    }

    void serviceOrderIsKept()
    {
        // The keys are deliberately out of alphabetical order: a sorting map would give alpha,
        // mid, zeta.
        const Json obj = Json::parse(R"({"zeta": 1, "alpha": 2, "mid": 3})");
        std::vector<std::string> keys;
        for (auto it = obj.begin(); it != obj.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
        QCOMPARE(obj.dump(), std::string(R"({"zeta":1,"alpha":2,"mid":3})"));
    }

    void orderedMapKeepsInsertionOrder()
    {
        OrderedMap<int, QString> answers;
        answers.set(7, "A");
        answers.set(2, "B");
        answers.set(5, "C");
        answers.set(2, "D"); // overwrite keeps its place
        QCOMPARE(answers.keys(), (std::vector<int>{7, 2, 5}));
        QCOMPARE(*answers.find(2), QString("D"));
        QVERIFY(answers.remove(7));
        // The return value tells whether something was removed, so the second attempt reports
        // false.
        QVERIFY(!answers.remove(7));
        answers.set(7, "E"); // re-added goes to the end
        QCOMPARE(answers.keys(), (std::vector<int>{2, 5, 7}));
        QCOMPARE(*answers.find(5), QString("C"));
        QCOMPARE(answers.value(9), std::nullopt);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain failure") << "app" << "No auth token found. Please login.";
        QTest::newRow("service failure") << "api" << "The email has already been taken.";
        // The message itself starts with "Exception: " and must keep it; stripping repeatedly
        // would leave just "inner".
        QTest::newRow("only first prefix removed") << "nested" << "Exception: inner";
    }
    void displayText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        try {
            if (kind == "app")
                throw AppError("No auth token found. Please login.");
            // The status 422 travels with the exception but must not appear in the displayed text.
            if (kind == "api")
                throw ApiException(422, "The email has already been taken.");
            throw AppError("Exception: inner");
        } catch (const std::exception &e) {
            QCOMPARE(zorvane::displayText(e), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TstJsonText)
#include "tst_json_text.moc"
