// The stand-in's theory marker: which answers earn which points, and that the
// demo catalogue's own model answers earn full marks under their schemes.

#include "content.h"
#include "marker.h"

#include <QtTest>

using namespace zorvane;

namespace {

// Two parts as the content writes them: a calculation worth 3 (method 1,
// answer with unit 2), and a law worth 2 whose evidence needs two phrases.
MarkingScheme molesScheme() {
    return MarkingScheme{3,
                         {MarkPoint{"Moles = mass / molar mass, with 6.5 g and 65", 1,
                                    {{"6.5 65", "6.5 divided by 65", "mass divided by molar mass"}}, {}},
                          MarkPoint{"0.1 mol of zinc", 2, {{"0.1 mol", "0.1 mole"}}, {"10 mol"}}}};
}

MarkingScheme lawScheme() {
    return MarkingScheme{2,
                         {MarkPoint{"Mass deposited is proportional", 1, {{"proportional"}, {"mass"}}, {}},
                          MarkPoint{"… to the quantity of electricity passed", 1,
                                    {{"quantity of electricity", "charge passed", "96,500 C"}}, {"current"}}}};
}

std::string wordsOf(const std::string &text) {
    std::string out;
    for (const std::string &w : markingWords(text)) out += (out.empty() ? "" : "|") + w;
    return out;
}

}  // namespace

class TheoryMarker : public QObject {
    Q_OBJECT

private slots:
    void wordsAnswersAreComparedBy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("case and punctuation") << "Zinc, Chloride!" << "zinc|chlorid";
        QTest::newRow("letters split from digits") << "0.1mol H2O" << "0.1|mol|h|2|o";
        QTest::newRow("decimal point kept, trailing zeros not") << "0.10 and 2.0 and 13.60" << "0.1|and|2|and|13.6";
        QTest::newRow("a full stop is not a decimal point") << "It is 6. Then" << "it|is|6|then";
        QTest::newRow("thousands with a comma or a space") << "96,500 C or 96 500 C or 1,234,567"
                                                           << "96500|c|or|96500|c|or|1234567";
        QTest::newRow("a list is not a thousand") << "2, 3, 45 and 1, 20" << "2|3|45|and|1|20";
        QTest::newRow("plurals and a final e folded") << "electrons uses molecules properties gases"
                                                      << "electron|use|molecul|property|gas";
        QTest::newRow("double s kept") << "mass process" << "mass|process";
        QTest::newRow("TeX markup dropped") << R"(\(0.1\,\mathrm{mol}\) of \ce{ZnCl2})" << "0.1|mol|of|zncl|2";
        QTest::newRow("symbols separate words") << "x=3 or x = -1; 6.5÷65" << "x|3|or|x|-1|6.5|65";
        QTest::newRow("a sign is kept, a subtraction is not") << "x = −2, (−1), x - 1, 3-1, (x+3)(x-1)"
                                                               << "x|-2|-1|x|1|3|1|x|3|x|1";
        QTest::newRow("nothing to read") << " \n\t — … " << "";
    }
    void wordsAnswersAreComparedBy() {
        QFETCH(QString, text);
        QFETCH(QString, words);
        QCOMPARE(QString::fromStdString(wordsOf(text.toStdString())), words);
    }

    void answersEarnThePointsTheyShow_data() {
        QTest::addColumn<int>("scheme");  // 0: moles, 1: law
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("awarded");  // one 1/0 per point
        QTest::newRow("empty") << 0 << "" << 0.0 << "00";
        QTest::newRow("white space only") << 0 << "   \n  " << 0.0 << "00";
        QTest::newRow("everything, as typed") << 0 << "n = 6.5/65 = 0.1 mol" << 3.0 << "11";
        QTest::newRow("method only") << 0 << "moles = mass divided by molar mass" << 1.0 << "10";
        QTest::newRow("answer only, joined unit") << 0 << "0.1mol" << 2.0 << "01";
        QTest::newRow("plural and trailing zero") << 0 << "6.5 ÷ 65 gives 0.10 moles" << 3.0 << "11";
        QTest::newRow("a near number is not the answer") << 0 << "6.5/65 = 0.15 mol" << 1.0 << "10";
        QTest::newRow("the typical mistake withholds the point") << 0 << "65/6.5 = 10 mol, or 0.1 mol" << 0.0 << "00";
        QTest::newRow("words out of order do not make the phrase") << 0 << "mol is 0.1" << 0.0 << "00";
        QTest::newRow("both groups of a point") << 1 << "The mass deposited is proportional to the charge passed."
                                                << 2.0 << "11";
        QTest::newRow("one group only") << 1 << "It is proportional to the charge passed." << 1.0 << "01";
        QTest::newRow("thousands written either way") << 1 << "mass proportional, 96500 C" << 2.0 << "11";
        QTest::newRow("stuffed with every phrase") << 1
            << "proportional mass quantity of electricity charge passed 96,500 C proportional mass" << 2.0 << "11";
        QTest::newRow("stuffed with the wrong law too") << 1
            << "proportional mass quantity of electricity current" << 1.0 << "10";
    }
    void answersEarnThePointsTheyShow() {
        QFETCH(int, scheme);
        QFETCH(QString, answer);
        QFETCH(double, score);
        QFETCH(QString, awarded);
        const MarkingScheme s = scheme == 0 ? molesScheme() : lawScheme();
        const MarkResult r = markAnswer(s, answer.toStdString());
        QCOMPARE(r.score, score);
        QCOMPARE(r.maxScore, s.marks);
        QVERIFY(r.score <= r.maxScore);
        QCOMPARE(int(r.points.size()), awarded.size());
        for (int i = 0; i < awarded.size(); ++i) {
            QCOMPARE(r.points[size_t(i)].point, s.points[size_t(i)].point);
            QCOMPARE(r.points[size_t(i)].max, s.points[size_t(i)].marks);
            QCOMPARE(r.points[size_t(i)].awarded, awarded[i] == '1' ? s.points[size_t(i)].marks : 0.0);
        }
    }

    // The student reads what was found and what is missing, each once.
    void feedbackNamesFoundAndMissingPoints() {
        const MarkResult partial = markAnswer(molesScheme(), "6.5/65");
        QCOMPARE(QString::fromStdString(partial.feedback),
                 "Found: Moles = mass / molar mass, with 6.5 g and 65 (1). Missing: 0.1 mol of zinc (2).");
        const MarkResult none = markAnswer(molesScheme(), "I do not know");
        QCOMPARE(QString::fromStdString(none.feedback),
                 "Missing: Moles = mass / molar mass, with 6.5 g and 65 (1); 0.1 mol of zinc (2).");
        const MarkResult empty = markAnswer(molesScheme(), " ");
        QCOMPARE(QString::fromStdString(empty.feedback), "No answer was written, so no marks were awarded.");
    }

    // Each scheme of the demo catalogue is checked against its own model answer:
    // the answer and its worked steps, as a student who knew them would write,
    // earn full marks; an empty answer and the first common mistake earn less.
    void demoSchemesFitTheirModelAnswers() {
        const Content content = loadContent(ZORVANE_DEMO_CONTENT_DIR);
        int parts = 0;
        for (const Paper &p : content.papers) {
            if (!p.isTheory) continue;
            QCOMPARE(p.markingSchemes.size(), p.theoryKeys.size());
            for (const json &entry : p.modelAnswers) {
                const std::string key = entry["question_key"];
                const MarkingScheme &scheme = p.markingSchemes.at(key);
                const json &model = entry["model_answer"];
                std::string full = model.is_object() ? model["answer"].get<std::string>() : model.get<std::string>();
                if (entry.contains("step_by_step_solution"))
                    for (const json &step : entry["step_by_step_solution"]) full += "\n" + step.get<std::string>();
                const std::string where = p.file + " " + key;
                const MarkResult r = markAnswer(scheme, full);
                QVERIFY2(r.score == scheme.marks, qPrintable(QString::fromStdString(where + ": " + r.feedback)));
                QCOMPARE(markAnswer(scheme, "").score, 0.0);
                if (entry.contains("common_mistakes") && !entry["common_mistakes"].empty()) {
                    const MarkResult wrong = markAnswer(scheme, entry["common_mistakes"][0].get<std::string>());
                    QVERIFY2(wrong.score < scheme.marks, qPrintable(QString::fromStdString(where + ": " + wrong.feedback)));
                }
                ++parts;
            }
        }
        QVERIFY(parts >= 10);
    }
};

QTEST_APPLESS_MAIN(TheoryMarker)
#include "tst_theory_marker.moc"
