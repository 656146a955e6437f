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
    // Each point gives its text, its marks, groups of accepted phrases and phrases that withhold
    // it. One phrase from a group satisfies that group, and every group must be satisfied. Here
    // "6.5/65" alone earns 1, while "10 mol" anywhere costs the 2-mark point even when "0.1 mol"
    // is present too.
    return MarkingScheme{3,
                         {MarkPoint{"Moles = mass / molar mass, with 6.5 g and 65", 1,
                                    {{"6.5/65", "6.5 divided by 65", "mass divided by molar mass"}}, {}},
                          MarkPoint{"0.1 mol of zinc", 2, {{"0.1 mol", "0.1 mole"}}, {"10 mol"}}}};
}

MarkingScheme lawScheme() {
    // The first point has two groups, so an answer needs both "proportional" and "mass", in either
    // order. The second has one group of three alternatives, and "current" withholds it without
    // touching the first.
    return MarkingScheme{2,
                         {MarkPoint{"Mass deposited is proportional", 1, {{"proportional"}, {"mass"}}, {}},
                          MarkPoint{"… to the quantity of electricity passed", 1,
                                    {{"quantity of electricity", "charge passed", "96,500 C"}}, {"current"}}}};
}

// Quantities whose unit or exponent is the whole point: a capacitance in
// microfarads, an area in square metres, the speed of light.
MarkingScheme quantitiesScheme() {
    // No point here has a withholding phrase, so a zero in these rows means that the phrase itself
    // was not matched. That makes the scheme a direct test of how μ, ² and ⁸ survive the split
    // into words.
    return MarkingScheme{3,
                         {MarkPoint{"5 μF", 1, {{"5 μF", "5 microfarad"}}, {}},
                          MarkPoint{"10 m²", 1, {{"10 m²", "10 square metre"}}, {}},
                          MarkPoint{"3 × 10⁸ m/s", 1, {{"3 × 10⁸ m/s", "3 × 10⁸ m s⁻¹"}}, {}}}};
}

// Joins the words with a bar so that the boundaries show in a comparison: "0.1mol" must give
// "0.1|mol". No words at all gives an empty string.
std::string wordsOf(const std::string &text) {
    std::string out;
    for (const std::string &w : markingWords(text)) out += (out.empty() ? "" : "|") + w;
    return out;
}

}  // namespace

// Qt Test runs each slot that has a partner ending in _data once per row of that partner. The word
// tests pin the folding that scheme phrases and answers must share; the scoring tests build on it,
// first with the small schemes above and then with the demo catalogue.
class TheoryMarker : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a text with its expected words, joined by wordsOf(). A changed row here
    // usually means that the scoring rows below need another look, since phrases match word by
    // word.
    void wordsAnswersAreComparedBy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("case and punctuation") << "Zinc, Chloride!" << "zinc|chlorid";
        QTest::newRow("letters split from digits") << "0.1mol H2O" << "0.1|mol|h|2|o";
        // Trailing zeros go so that 0.10 and 0.1 become the same word; without this a student's
        // "0.10 mol" would miss the phrase "0.1 mol".
        QTest::newRow("decimal point kept, trailing zeros not") << "0.10 and 2.0 and 13.60" << "0.1|and|2|and|13.6";
        QTest::newRow("a full stop is not a decimal point") << "It is 6. Then" << "it|is|6|then";
        QTest::newRow("thousands with a comma or a space") << "96,500 C or 96 500 C or 1,234,567"
                                                           << "96500|c|or|96500|c|or|1234567";
        // A comma followed by a space separates list items, so "3, 45" must not run together the
        // way "96,500" does.
        QTest::newRow("a list is not a thousand") << "2, 3, 45 and 1, 20" << "2|3|45|and|1|20";
        // The folded forms need not be real words: "molecules" becomes "molecul". It is enough
        // that singular and plural end up the same.
        QTest::newRow("plurals and a final e folded") << "electrons uses molecules properties gases"
                                                      << "electron|use|molecul|property|gas";
        QTest::newRow("double s kept") << "mass process" << "mass|process";
        QTest::newRow("TeX markup dropped") << R"(\(0.1\,\mathrm{mol}\) of \ce{ZnCl2})" << "0.1|mol|of|zncl|2";
        // Slash and ÷ become one word, so a scheme needs only one spelling of a division. Commas
        // and semicolons vanish, while = stays.
        QTest::newRow("operators are words, punctuation is not") << "x=3 or x = -1; 6.5÷65, 6.5/65"
                                                                  << "x|=|3|or|x|=|-1|6.5|÷|65|6.5|÷|65";
        // A minus joins its number after =, a comma or an opening bracket, but stands alone after
        // an operand. So "(−1)" gives -1, while "x - 1" and "3-1" keep the minus as a word of its
        // own.
        QTest::newRow("a sign is kept, a subtraction is too") << "x = −2, (−1), x - 1, 3-1, (x+3)(x-1)"
                                                               << "x|=|-2|-1|x|-|1|3|-|1|x|+|3|x|-|1";
        // After = even a spaced minus is a sign, so "x = - 1" reads the same as "x = −1".
        QTest::newRow("every minus and dash, spaced or not") << "x = −1; x = –1; x = - 1; x = ‑1"
                                                              << "x|=|-1|x|=|-1|x|=|-1|x|=|-1";
        // A word such as "or" or "and" is not an operand, so the minus after it is a sign. Compare
        // "x - 1" above, where the letter x is one.
        QTest::newRow("a sign after a word of prose") << "3 or −1, roots are 3 and -1" << "3|or|-1|root|are|3|and|-1";
        // Before a bracket the minus stays separate: "-(-2)/1" gives -, -2, ÷, 1. Only a minus
        // directly before a letter or number is joined to it.
        QTest::newRow("a sign on a letter") << "−b/a, not b/a; -(-2)/1" << "-b|÷|a|not|b|÷|a|-|-2|÷|1";
        // An x between two numbers means times, as do *, · and the TeX command, and all of them
        // become ×.
        QTest::newRow("times in every form") << "2 × 965, 2 x 965, 2*965, 2·965, 2 \\times 965"
                                              << "2|×|965|2|×|965|2|×|965|2|×|965|2|×|965";
        QTest::newRow("an x between letters stays a letter") << "2x + 3, x = 3" << "2|x|+|3|x|=|3";
        // The micro sign and the Greek mu are different characters that look alike, and both must
        // give μ. "5 F" has no μ, which keeps farads apart from microfarads.
        QTest::newRow("Greek letters and the micro sign") << "5 μF, 5 µF, 5 F, 2 kΩ, \\(5\\,\\mu\\mathrm{F}\\)"
                                                          << "5|μ|f|5|μ|f|5|f|2|k|ω|5|μ|f";
        // After a letter the index becomes a plain number with no ^, because students type "m2"
        // and that must equal m².
        QTest::newRow("an index on a letter, however written") << "10 m², 10 m^2, 10 m2, \\(10\\,\\mathrm{m^{2}}\\)"
                                                                << "10|m|2|10|m|2|10|m|2|10|m|2";
        // After a number the exponent keeps a ^ word, so 10⁸ gives 10, ^, 8, whereas 108 stays one
        // number. Without it a lost exponent could not be told from a correct one.
        QTest::newRow("an exponent on a number stays one") << "3 × 10⁸, 3.0 x 10^8, \\(3 \\times 10^{8}\\), 3 × 108"
                                                            << "3|×|10|^|8|3|×|10|^|8|3|×|10|^|8|3|×|108";
        // The sign stays on the exponent in both cases, but only the exponent of a number has the
        // ^ before it: 10⁻³ gives ^ and -3, mol⁻¹ just -1.
        QTest::newRow("negative exponents") << "10⁻³, 10^{-3}, 10^(-3), g mol⁻¹, g mol^-1"
                                            << "10|^|-3|10|^|-3|10|^|-3|g|mol|-1|g|mol|-1";
        QTest::newRow("subscripts are plain digits") << "H₂O and CO₂ or H2O" << "h|2|o|and|co|2|or|h|2|o";
        // A charge sign at the end of an ion is a word of its own, so the superscript and typed
        // forms agree.
        QTest::newRow("ions") << "Cu²⁺, Cu2+, [OH⁻], OH-" << "cu|2|+|cu|2|+|oh|-|oh|-";
        // The fraction becomes numerator, ÷, denominator, the same words as "3000/12000", so a
        // scheme phrase written with a slash matches it.
        QTest::newRow("a TeX fraction is a division") << "\\(\\frac{3000}{12000} \\times 100\\), \\dfrac{-b}{a}"
                                                       << "3000|÷|12000|×|100|-b|÷|a";
        // A hyphen between letters only separates two words, and a dash between words of prose
        // disappears. Neither may leave a minus behind, or it would break up a phrase.
        QTest::newRow("hyphens and dashes in prose") << "electro-chemical equivalent — the mass"
                                                      << "electro|chemical|equivalent|the|mass";
        QTest::newRow("full-width forms and case") << "ＰＨ = １１, pH = 11" << "ph|=|11|ph|=|11";
        QTest::newRow("nothing to read") << " \n\t — … " << "";
    }
    void wordsAnswersAreComparedBy() {
        // The strings pass through UTF-8 in both directions, so the symbols in the rows reach the
        // marker unchanged.
        QFETCH(QString, text);
        QFETCH(QString, words);
        QCOMPARE(QString::fromStdString(wordsOf(text.toStdString())), words);
    }

    void answersEarnThePointsTheyShow_data() {
        // The awarded column reads from left to right in the order of the scheme's points; "10"
        // means the first point was earned and the second was not.
        QTest::addColumn<int>("scheme");  // 0: moles, 1: law, 2: quantities
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("awarded");  // one 1/0 per point
        QTest::newRow("empty") << 0 << "" << 0.0 << "00";
        QTest::newRow("white space only") << 0 << "   \n  " << 0.0 << "00";
        QTest::newRow("everything, as typed") << 0 << "n = 6.5/65 = 0.1 mol" << 3.0 << "11";
        QTest::newRow("method only") << 0 << "moles = mass divided by molar mass" << 1.0 << "10";
        QTest::newRow("answer only, joined unit") << 0 << "0.1mol" << 2.0 << "01";
        // Three foldings at once: ÷ equals the slash in "6.5/65", 0.10 equals 0.1, and "moles"
        // meets the phrase "0.1 mole". That gives 1 + 2 = 3.
        QTest::newRow("plural and trailing zero") << 0 << "6.5 ÷ 65 gives 0.10 moles" << 3.0 << "11";
        // Numbers are compared as whole words. A plain text search would find "0.1" at the start
        // of "0.15" and award 2 marks wrongly.
        QTest::newRow("a near number is not the answer") << 0 << "6.5/65 = 0.15 mol" << 1.0 << "10";
        // Both points fail for different reasons: "65/6.5" is not the phrase "6.5/65", and "10
        // mol" withholds the answer point although "0.1 mol" follows.
        QTest::newRow("the typical mistake withholds the point") << 0 << "65/6.5 = 10 mol, or 0.1 mol" << 0.0 << "00";
        QTest::newRow("words out of order do not make the phrase") << 0 << "mol is 0.1" << 0.0 << "00";
        QTest::newRow("both groups of a point") << 1 << "The mass deposited is proportional to the charge passed."
                                                << 2.0 << "11";
        // "proportional" satisfies one group of the first point, but "mass" is absent, so that
        // point earns nothing rather than a share.
        QTest::newRow("one group only") << 1 << "It is proportional to the charge passed." << 1.0 << "01";
        QTest::newRow("thousands written either way") << 1 << "mass proportional, 96500 C" << 2.0 << "11";
        // Repeating phrases or giving several alternatives earns a point once, so the score stays
        // at 1 + 1 = 2.
        QTest::newRow("stuffed with every phrase") << 1
            << "proportional mass quantity of electricity charge passed 96,500 C proportional mass" << 2.0 << "11";
        QTest::newRow("stuffed with the wrong law too") << 1
            << "proportional mass quantity of electricity current" << 1.0 << "10";
        QTest::newRow("units and exponents as typed") << 2 << "C = 5 µF; A = 10 m2; c = 3 x 10^8 m/s" << 3.0 << "111";
        QTest::newRow("units and exponents in TeX")
            << 2 << R"(\(C = 5\,\mu\mathrm{F}\), \(A = 10\,\mathrm{m^{2}}\), \(c = 3.0 \times 10^{8}\,\mathrm{m\,s^{-1}}\))"
            << 3.0 << "111";
        // Each quantity differs from its phrase by a single word or sign: no μ, no 2 after the m,
        // and 108 in place of 10, ^, 8.
        QTest::newRow("the wrong unit, a lost index, a lost exponent")
            << 2 << "C = 5 F; A = 10 m; c = 3 × 108 m/s" << 0.0 << "000";
        // The words are ^ and -8, which do not match ^ and 8.
        QTest::newRow("the exponent's sign matters") << 2 << "c = 3 × 10⁻⁸ m/s" << 0.0 << "000";
    }
    void answersEarnThePointsTheyShow() {
        QFETCH(int, scheme);
        QFETCH(QString, answer);
        QFETCH(double, score);
        QFETCH(QString, awarded);
        // Every value other than 0 or 1 selects the quantities scheme, so a further scheme needs
        // its own case here as well as its rows.
        const MarkingScheme s = scheme == 0 ? molesScheme() : scheme == 1 ? lawScheme() : quantitiesScheme();
        const MarkResult r = markAnswer(s, answer.toStdString());
        QCOMPARE(r.score, score);
        QCOMPARE(r.maxScore, s.marks);
        QVERIFY(r.score <= r.maxScore);
        // The sizes are compared first because the loop indexes both lists by the row's length. A
        // failed QCOMPARE returns from the test, so no index past the end is reached.
        QCOMPARE(int(r.points.size()), awarded.size());
        for (int i = 0; i < awarded.size(); ++i) {
            // Results must come back in the scheme's order, with each point's text and maximum
            // carried over.
            QCOMPARE(r.points[size_t(i)].point, s.points[size_t(i)].point);
            QCOMPARE(r.points[size_t(i)].max, s.points[size_t(i)].marks);
            // A point is all or nothing: it is awarded either its full marks or 0.
            QCOMPARE(r.points[size_t(i)].awarded, awarded[i] == '1' ? s.points[size_t(i)].marks : 0.0);
        }
    }

    // The catalogue's own schemes, through the marker as the service runs it:
    // correct answers written the ways students write them earn every point,
    // and each mistake the model answers list earns nothing for the point it
    // imitates (other points it honestly shows may still count).
    void catalogueSchemesMarkAsATeacherWould_data() {
        // Rows name a paper file and the key of one part, such as "2.b.i", which the test looks up
        // in that paper's marking schemes.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("awarded");  // one 1/0 per point of the part's scheme
        const QString maths = "papers/waec-mathematics-2019-theory.json";
        const QString chem = "papers/neco-chemistry-2022-theory.json";
        QTest::newRow("maths 1.a: roots after commas") << maths << "1.a" << "(x − 3)(x + 1) = 0, x = 3, x = −1" << "11";
        QTest::newRow("maths 1.a: roots after semicolons") << maths << "1.a" << "(x - 3)(x + 1) = 0; x = 3; x = -1" << "11";
        QTest::newRow("maths 1.a: a space after the minus") << maths << "1.a" << "(x-3)(x+1)=0 so x = 3 or x = − 1" << "11";
        QTest::newRow("maths 1.a: roots only") << maths << "1.a" << "x = 3, x = −1" << "01";
        QTest::newRow("maths 1.a: factors the other way round") << maths << "1.a" << "(x + 1)(x - 3) = 0, x = -1 or x = 3" << "11";
        QTest::newRow("maths 1.a: sign-swapped factors") << maths << "1.a" << "(x + 3)(x − 1)" << "00";
        // The wrong factors lead to wrong roots with consistent working, and still neither point
        // may be earned.
        QTest::newRow("maths 1.a: the listed mistake carried through") << maths << "1.a"
            << "(x + 3)(x − 1) = 0, so x = −3 or x = 1" << "00";
        QTest::newRow("maths 1.a: one root only") << maths << "1.a" << "(x − 3)(x + 1) = 0, x = 3" << "10";
        QTest::newRow("maths 1.a: the roots' signs swapped") << maths << "1.a" << "x = -3, x = 1" << "00";
        // The chain contains −b/a, a bracketed −2 and a division, so it depends on the sign rules
        // tested above. The row without the leading minus, two below, must earn nothing.
        QTest::newRow("maths 1.b: the chain through −b/a") << maths << "1.b" << "α + β = −b/a = −(−2)/1 = 2" << "11";
        QTest::newRow("maths 1.b: the roots added") << maths << "1.b" << "3 + (−1) = 2" << "11";
        QTest::newRow("maths 1.b: b/a without its sign") << maths << "1.b" << "α + β = b/a = −2/1 = −2" << "00";
        QTest::newRow("maths 2.a: profit") << maths << "2.a" << "₦15,000 − ₦12,000 = ₦3,000" << "11";
        QTest::newRow("maths 2.a: prices added") << maths << "2.a" << "₦15,000 + ₦12,000 = ₦27,000" << "00";
        QTest::newRow("maths 2.b.i: on the cost price") << maths << "2.b.i" << "3000/12000 × 100 = 25%" << "11";
        QTest::newRow("maths 2.b.i: on the selling price") << maths << "2.b.i" << "3000/15000 × 100 = 20%" << "00";
        QTest::newRow("maths 2.b.ii: 140% of the cost price") << maths << "2.b.ii" << "1.4 × 12,000 = ₦16,800" << "111";
        // The factor 1.4 is right but is applied to 15,000 instead of 12,000, so only the first of
        // the three points stands.
        QTest::newRow("maths 2.b.ii: 40% of the old selling price") << maths << "2.b.ii"
            << "15000 × 1.4 = ₦21,000" << "100";
        QTest::newRow("maths 3: area") << maths << "3" << "A = πr² = 22/7 × 7 × 7 = 154 cm²" << "111";
        QTest::newRow("maths 3: the circumference") << maths << "3" << "2πr = 2 × 22/7 × 7 = 44 cm" << "000";
        QTest::newRow("chem 1.a: moles") << chem << "1.a" << "n = 6.5/65 = 0.1 mol" << "11";
        QTest::newRow("chem 1.a: upside down") << chem << "1.a" << "65/6.5 = 10 mol" << "00";
        QTest::newRow("chem 1.b.i: in dm³") << chem << "1.b.i" << "0.1 mol of H₂; V = 0.1 × 22.4 = 2.24 dm³" << "111";
        // "22 400" must be read as one number, and 2240 cm³ must count as much as 2.24 dm³.
        QTest::newRow("chem 1.b.i: in cm³") << chem << "1.b.i" << "0.1 mol of H2, V = 0.1 × 22 400 = 2240 cm³" << "111";
        QTest::newRow("chem 1.b.i: moles doubled") << chem << "1.b.i" << "0.2 mol of H2; 0.2 × 22.4 = 4.48 dm³" << "000";
        QTest::newRow("chem 1.b.i: no unit") << chem << "1.b.i" << "0.1 mol of H2; 0.1 × 22.4 = 2.24" << "110";
        QTest::newRow("chem 1.b.ii: mass") << chem << "1.b.ii" << "M = 65 + 2 × 35.5 = 136 g/mol; m = 0.1 × 136 = 13.6 g" << "111";
        // With one chlorine the molar mass is 100.5 instead of 136, and 0.1 × 100.5 = 10.05 g. The
        // first and last points are lost while the middle one is kept.
        QTest::newRow("chem 1.b.ii: one chlorine") << chem << "1.b.ii" << "M = 65 + 35.5 = 100.5; n = 0.1 mol of ZnCl2; m = 0.1 × 100.5 = 10.05 g" << "010";
        QTest::newRow("chem 2.a: the first law") << chem << "2.a"
            << "The mass of a substance deposited is directly proportional to the quantity of electricity passed." << "11";
        QTest::newRow("chem 2.a: the first law with its electro-chemical equivalent") << chem << "2.a"
            << "The mass deposited is proportional to the quantity of electricity passed: m = ZIt, where Z is the "
               "electro-chemical equivalent." << "11";
        // This shares "quantity of electricity", "masses" and "proportional" with the first law,
        // so matching words alone is not enough to reject it; the scheme has to withhold both
        // points.
        QTest::newRow("chem 2.a: the second law") << chem << "2.a"
            << "When the same quantity of electricity passes through different electrolytes, the masses liberated "
               "are proportional to their chemical equivalents." << "00";
        QTest::newRow("chem 2.a: proportional to the current") << chem << "2.a"
            << "The mass deposited is proportional to the current." << "10";
        QTest::newRow("chem 2.b.i: charge") << chem << "2.b.i" << "Q = It = 2.0 A × 965 s = 1930 C" << "11";
        QTest::newRow("chem 2.b.i: time in minutes") << chem << "2.b.i" << "Q = 2 × 16.08 = 32.2 C" << "00";
        QTest::newRow("chem 2.b.ii: mass of copper") << chem << "2.b.ii"
            << "Cu²⁺ + 2e⁻ → Cu; 1930/96 500 = 0.02 mol of electrons; 0.01 mol of Cu; 0.01 × 64 = 0.64 g" << "111";
        // Without halving 0.02 mol of electrons to 0.01 mol of copper, the mass comes to 0.02 × 64
        // = 1.28 g instead of 0.64 g. Only the second point is kept.
        QTest::newRow("chem 2.b.ii: one electron per ion") << chem << "2.b.ii"
            << "1930/96500 = 0.02 mol; 0.02 × 64 = 1.28 g" << "010";
        QTest::newRow("chem 3.a: fermentation") << chem << "3.a" << "C₆H₁₂O₆ → 2C₂H₅OH + 2CO₂" << "11";
        // The products are correct, but the added oxygen must cost both points. The next row does
        // the same with water on the right-hand side.
        QTest::newRow("chem 3.a: oxygen taken in") << chem << "3.a" << "C6H12O6 + 6O2 → 2C2H5OH + 2CO2" << "00";
        QTest::newRow("chem 3.a: water given out") << chem << "3.a" << "C6H12O6 → 2C2H5OH + 2CO2 + H2O" << "00";
        QTest::newRow("chem 3.b.i: zymase from yeast") << chem << "3.b.i" << "Zymase, from yeast" << "11";
        QTest::newRow("chem 3.b.i: diastase") << chem << "3.b.i" << "Diastase from malt" << "00";
        QTest::newRow("chem 3.b.ii: methylated spirit and antifreeze") << chem << "3.b.ii"
            << "Making methylated spirit; as an antifreeze" << "11";
        QTest::newRow("chem 3.b.ii: solvent and fuel") << chem << "3.b.ii" << "As a solvent for perfumes and as a fuel" << "11";
        // Two mentions of fuel are one use, so the second point stays unearned.
        QTest::newRow("chem 3.b.ii: one use twice") << chem << "3.b.ii" << "Fuel for cars and fuel for lamps" << "10";
        QTest::newRow("chem 4: pH from pOH") << chem << "4" << "pOH = 3, pH = 14 − pOH = 11" << "111";
        QTest::newRow("chem 4: through Kw") << chem << "4" << "[OH⁻] = 10⁻³, [H⁺] = 10⁻¹⁴ ÷ 10⁻³ = 10⁻¹¹, pH = 11" << "111";
        // "pH = 3" must earn nothing, while "pOH = 3" in the first row of this part belongs to a
        // full answer. The two differ only because pOH and pH are separate words.
        QTest::newRow("chem 4: the pOH given as the pH") << chem << "4" << "pH = −log(0.001) = 3" << "000";
        QTest::newRow("chem 4: the alkali read as an acid") << chem << "4" << "[H⁺] = 10⁻³ so pH = 3" << "000";
    }
    void catalogueSchemesMarkAsATeacherWould() {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, answer);
        QFETCH(QString, awarded);
        // The slot runs once per row, so the content is static and loaded only on the first run.
        // The paper pointer below points into it and stays valid for the same reason.
        static const Content content = loadContent(ZORVANE_DEMO_CONTENT_DIR);
        const Paper *paper = nullptr;
        for (const Paper &p : content.papers)
            if (p.file == file.toStdString()) paper = &p;
        // A misspelt file or key in a row stops here with its name, before anything is
        // dereferenced.
        QVERIFY2(paper, qPrintable(file));
        const auto scheme = paper->markingSchemes.find(key.toStdString());
        QVERIFY2(scheme != paper->markingSchemes.end(), qPrintable(key));
        const MarkResult r = markAnswer(scheme->second, answer.toStdString());
        QString got;
        // A partial award would also show as 1 here; the comparison of the total score below is
        // what would expose it.
        for (const PointResult &pr : r.points) got += pr.awarded > 0 ? '1' : '0';
        QVERIFY2(got == awarded, qPrintable(QString::fromStdString(r.feedback)));
        double sum = 0;
        // Indexing awarded by the result's points is sound because got and awarded have just been
        // found equal, and so have the same length.
        for (size_t i = 0; i < r.points.size(); ++i) sum += awarded[int(i)] == '1' ? r.points[i].max : 0.0;
        // The points of a part may add up to more than its marks, so the expected score is the sum
        // capped at the scheme's marks.
        QCOMPARE(r.score, std::min(sum, scheme->second.marks));
    }

    // The student reads what was found and what is missing, each once.
    void feedbackNamesFoundAndMissingPoints() {
        // The method phrase alone earns 1 of 3, so one point appears under each heading with its
        // marks in brackets.
        const MarkResult partial = markAnswer(molesScheme(), "6.5/65");
        QCOMPARE(QString::fromStdString(partial.feedback),
                 "Found: Moles = mass / molar mass, with 6.5 g and 65 (1). Missing: 0.1 mol of zinc (2).");
        // With nothing found, the "Found" part is left out altogether, and the missing points are
        // separated by semicolons.
        const MarkResult none = markAnswer(molesScheme(), "I do not know");
        QCOMPARE(QString::fromStdString(none.feedback),
                 "Missing: Moles = mass / molar mass, with 6.5 g and 65 (1); 0.1 mol of zinc (2).");
        // White space alone counts as no answer and gets its own sentence instead of the list of
        // missing points.
        const MarkResult empty = markAnswer(molesScheme(), " ");
        QCOMPARE(QString::fromStdString(empty.feedback), "No answer was written, so no marks were awarded.");
    }

    // Each scheme of the demo catalogue is checked against its own model answer:
    // the answer and its worked steps, as a student who knew them would write,
    // earn full marks; an empty answer earns nothing and every listed mistake less than full marks.
    void demoSchemesFitTheirModelAnswers() {
        const Content content = loadContent(ZORVANE_DEMO_CONTENT_DIR);
        int parts = 0;
        for (const Paper &p : content.papers) {
            if (!p.isTheory) continue;
            // Equal counts show that no theory part lacks a scheme; the at() below then throws if
            // a model answer's key has none.
            QCOMPARE(p.markingSchemes.size(), p.theoryKeys.size());
            for (const json &entry : p.modelAnswers) {
                const std::string key = entry["question_key"];
                const MarkingScheme &scheme = p.markingSchemes.at(key);
                const json &model = entry["model_answer"];
                // A model answer is either an object with an "answer" text or a plain string, and
                // both forms must be read.
                std::string full = model.is_object() ? model["answer"].get<std::string>() : model.get<std::string>();
                // Steps are optional. They are added on separate lines because method points may
                // be shown only in the working and not in the final answer.
                if (entry.contains("step_by_step_solution"))
                    for (const json &step : entry["step_by_step_solution"]) full += "\n" + step.get<std::string>();
                const std::string where = p.file + " " + key;
                const MarkResult r = markAnswer(scheme, full);
                QVERIFY2(r.score == scheme.marks, qPrintable(QString::fromStdString(where + ": " + r.feedback)));
                QCOMPARE(markAnswer(scheme, "").score, 0.0);
                QCOMPARE(markAnswer(scheme, " \n ").score, 0.0);
                // Every listed mistake, as the model answer words it, falls short.
                for (const json &mistake : entry.value("common_mistakes", json::array())) {
                    // Each mistake is marked alone, without the model answer around it. It may
                    // earn some marks, but never the full ones.
                    const MarkResult wrong = markAnswer(scheme, mistake.get<std::string>());
                    QVERIFY2(wrong.score < scheme.marks, qPrintable(QString::fromStdString(where + ": " + wrong.feedback)));
                }
                // Reached only when the checks for this part have passed, since a failed check
                // returns from the test.
                ++parts;
            }
        }
        // Keeps the test from passing without having checked anything, for instance if no paper
        // were loaded as theory.
        QVERIFY(parts >= 10);
    }
};

// The tests call plain functions and need no event loop, so no application object is created. The
// moc include below is required because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TheoryMarker)
#include "tst_theory_marker.moc"
