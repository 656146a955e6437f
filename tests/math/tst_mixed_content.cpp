#include "core/math/mixed_content.h"

#include <QtTest>

using namespace zorvane::math;

Q_DECLARE_METATYPE(std::vector<zorvane::math::ContentPart>)

class TstMixedContent : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        using P = ContentPart;
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<ContentPart>>("parts");
        QTest::newRow("dollar and paren") << R"(Find $x$ if \(x^2=4\))"
                                          << std::vector<P>{{P::Text, "Find "}, {P::Math, "$x$"}, {P::Text, " if "}, {P::Math, R"(\(x^2=4\))"}};
        QTest::newRow("double dollars") << "$$x$$" << std::vector<P>{{P::Math, "$$x$$"}};
        QTest::newRow("double dollars amid text") << "so $$a+b$$ then $c$"
                                                   << std::vector<P>{{P::Text, "so "}, {P::Math, "$$a+b$$"}, {P::Text, " then "}, {P::Math, "$c$"}};
        QTest::newRow("double dollars across lines") << "$$a\\
b$$" << std::vector<P>{{P::Math, "$$a\\
b$$"}};
        QTest::newRow("empty double dollars") << "$$" << std::vector<P>{{P::Math, "$$"}};
        QTest::newRow("lone dollar stays text") << "costs $5 only" << std::vector<P>{{P::Text, "costs $5 only"}};
        QTest::newRow("brackets across lines") << "A\\[a \\\\\n b\\]B" << std::vector<P>{{P::Text, "A"}, {P::Math, "\\[a \\\\\n b\\]"}, {P::Text, "B"}};
        QTest::newRow("shortest runs") << R"(\(a\) and \(b\))" << std::vector<P>{{P::Math, R"(\(a\))"}, {P::Text, " and "}, {P::Math, R"(\(b\))"}};
        QTest::newRow("plain") << "no math here" << std::vector<P>{{P::Text, "no math here"}};
        QTest::newRow("empty") << "" << std::vector<P>{};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<ContentPart>, parts);
        const auto got = splitMixedContent(text);
        QCOMPARE(got.size(), parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            QCOMPARE(int(got[i].kind), int(parts[i].kind));
            QCOMPARE(got[i].value, parts[i].value);
        }
    }

    void strip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dollars") << "$x$" << "x";
        QTest::newRow("double dollars") << "$$x$$" << "x";
        QTest::newRow("paren") << R"(\(x^2=4\))" << "x^2=4";
        QTest::newRow("bracket keeps line break") << R"(\[a \\ b\])" << R"(a \\ b)";
        QTest::newRow("inner dollar too") << R"(\(a$b\))" << "ab";
    }
    void strip()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(zorvane::math::strip(value), expected);
    }

    void sanitize_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty text and trailing break") << R"(\text{}x\\)" << "x";
        QTest::newRow("break before closing paren") << R"(a\\ \))" << R"(a\))";
        QTest::newRow("break before closing bracket") << R"(a\\  \])" << R"(a\])";
        QTest::newRow("line endings") << "a\r\nb\nc" << "a b c";
        QTest::newRow("inner break kept") << R"(a \\ b)" << R"(a \\ b)";
        QTest::newRow("trimmed") << "  x  " << "x";
    }
    void sanitize()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeLatex(source), expected);
    }

    void displayNeedsLineBreak()
    {
        QVERIFY(isDisplayFormula(R"(a \\ b)"));
        QVERIFY(!isDisplayFormula(R"(\frac{a}{b})"));
    }

    void latexView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tex");
        QTest::addColumn<QString>("doc");
        QTest::newRow("subscript") << "x_1 + y" << true << R"(\(x_1 + y\))";
        QTest::newRow("align") << "\\begin{align}a&=b\\end{align}" << true << "\\[\n\\begin{align}a&=b\\end{align}\n\\]";
        QTest::newRow("already delimited") << R"(so \(x\) is)" << true << R"(so \(x\) is)";
        QTest::newRow("double dollars kept") << "$$x^2$$" << true << "$$x^2$$";
        QTest::newRow("crlf folded") << "a^2\r\nb" << true << "\\(a^2\nb\\)";
        QTest::newRow("plain word") << "Photosynthesis" << false << "";
    }
    void latexView()
    {
        QFETCH(QString, text);
        QFETCH(bool, tex);
        QFETCH(QString, doc);
        QCOMPARE(isLikelyTeX(text), tex);
        if (tex)
            QCOMPARE(toMathJaxDoc(text), doc);
    }
};

QTEST_GUILESS_MAIN(TstMixedContent)
#include "tst_mixed_content.moc"
