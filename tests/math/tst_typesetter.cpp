/*
 * Typesets formulas through the one shared Typesetter and checks the result at three stages: the
 * SVG with its measures in ex, the picture renderSvg makes of it, and the MixedTextView that lays
 * formulas out among words. Results arrive asynchronously, so the tests await a task or poll a
 * counter such as pendingCount. The singleton's caches and idle time carry over from test to test.
 * A test that needs real typesetting therefore uses a formula of its own or empties the memory
 * cache, and the one that moves the disk cache folder points it back at its end.
 */
#include "core/math/mixed_text_view.h"
#include "core/math/svg_render.h"
#include "core/math/typesetter.h"
#include "support/await.h"

#include <QtTest>

using namespace zorvane;
using namespace zorvane::math;

class TstTypesetter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        // Set before the first formula is asked for, so that results left on disk by an earlier
        // run cannot answer in place of the engine.
        Typesetter::instance()->setDiskCacheDir(m_cache.path());
    }

    void typeset_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QString>("error"); // empty: must succeed
        QTest::newRow("fraction") << R"(\frac{a}{b})" << false << "";
        QTest::newRow("root and power") << R"(\sqrt{x^2+1})" << false << "";
        QTest::newRow("integral") << R"(\int_0^1 x^2\,dx)" << true << "";
        QTest::newRow("matrix") << R"(\begin{pmatrix}1&2\\3&4\end{pmatrix})" << true << "";
        QTest::newRow("chemistry") << R"(\ce{2H2 + O2 -> 2H2O})" << false << "";
        QTest::newRow("aligned") << R"(\begin{aligned}a&=b\\c&=d\end{aligned})" << true << "";
        QTest::newRow("commutative diagram") << R"(\begin{CD}A @>f>> B\\ @VgVV @VVhV\\ C @>>k> D\end{CD})" << true << "";
        QTest::newRow("bra-ket") << R"(\braket{\psi|\phi})" << false << "";
        QTest::newRow("set builder") << R"(\set{x | x>0})" << false << "";
        QTest::newRow("verbatim") << R"(\verb|a_b^c|)" << false << "";
        QTest::newRow("accent in text") << R"(\text{caf\'e na\"ive})" << false << "";
        QTest::newRow("labelled two-way arrow") << R"(A \xleftrightarrow{f} B)" << false << "";
        QTest::newRow("extensible arrow") << R"(A \xtwoheadrightarrow{g} B)" << false << "";
        QTest::newRow("long division") << R"(\enclose{longdiv}{1234})" << false << "";
        QTest::newRow("highlighted") << R"(\bbox[yellow]{x=2})" << false << "";
        QTest::newRow("centred negation") << R"(a \centernot\implies b)" << false << "";
        QTest::newRow("text symbols") << R"(25\textdegree C, 3\texttimes 4)" << false << "";
        QTest::newRow("undefined control sequence") << R"(\foo{x})" << false << "Undefined control sequence";
        QTest::newRow("missing brace") << R"(\frac{1}{2)" << false << "Missing close brace";
    }
    void typeset()
    {
        QFETCH(QString, tex);
        QFETCH(bool, display);
        QFETCH(QString, error);
        const TypesetResult r = test::await(Typesetter::instance()->typeset(tex, display));
        if (error.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QVERIFY(r.svg.startsWith("<svg"));
            // MathJax can draw a failed input as an merror node inside a well-formed SVG, so the
            // ok flag and the opening tag do not prove that the formula itself was drawn.
            QVERIFY(!r.svg.contains("merror"));
            QVERIFY(r.widthEx > 0 && r.heightEx > 0);
        } else {
            QVERIFY(!r.ok);
            QVERIFY2(r.error.contains(error), qPrintable(r.error));
            QVERIFY(r.svg.isEmpty());
        }
    }

    // \div is the division sign of arithmetic, not a divergence operator.
    void divideIsTheDivisionSign()
    {
        const TypesetResult r = test::await(Typesetter::instance()->typeset(R"(6 \div 3)", false));
        QVERIFY2(r.ok, qPrintable(r.error));
        // MathJax puts each glyph's code point, in hex, in data-c: F7 is U+00F7, the division
        // sign.
        QVERIFY2(r.svg.contains(R"(data-c="F7")"), qPrintable(r.svg.left(400)));
        QVERIFY(!r.svg.contains(R"(data-c="2207")")); // no nabla
    }

    // After a quiet spell only one engine stays loaded, and it still serves; a
    // new batch loads the spare again.
    void spareEngineIsLetGoWhenIdle()
    {
        Typesetter *t = Typesetter::instance();
        if (t->workerCount() < 2)
            QSKIP("one typesetting thread on this machine");
        // A minute is longer than the waits below, so the spare cannot be let go before both
        // engines have been seen loaded.
        t->setSpareIdleMs(60000);
        std::vector<std::pair<QString, bool>> batch;
        // Twelve different formulas, from \frac{0}{y_{100}} to \frac{11}{y_{111}}, so that no
        // entry repeats another and there is work for two engines.
        for (int i = 0; i < 12; ++i)
            batch.emplace_back(QStringLiteral("\\frac{%1}{y_{%2}}").arg(i).arg(i + 100), false);
        t->prepare(batch);
        QTRY_COMPARE_WITH_TIMEOUT(t->liveEngines(), 2, 20000);
        // The queue must be empty before the idle time is cut, or engines still at work would hold
        // up the drop to one.
        QTRY_COMPARE_WITH_TIMEOUT(t->pending(), 0, 20000);

        t->setSpareIdleMs(200);
        QTRY_COMPARE_WITH_TIMEOUT(t->liveEngines(), 1, 5000);
        // Two more idle periods of 200 ms pass here, enough for the last engine to go too if the
        // idle rule applied to it.
        QTest::qWait(400);
        QCOMPARE(t->liveEngines(), 1); // the last one is kept warm
        // A formula not used before, so the answer has to come from the remaining engine and not
        // from a cache.
        const TypesetResult r = test::await(t->typeset(R"(\sqrt{s_{pare}})", false));
        QVERIFY2(r.ok, qPrintable(r.error));

        // The suffix makes all twelve formulas new again. Unchanged, they could be answered from
        // the cache and the spare would have no reason to load.
        for (auto &[tex, display] : batch)
            tex += QStringLiteral("+z");
        t->setSpareIdleMs(60000);
        t->prepare(batch);
        QTRY_COMPARE_WITH_TIMEOUT(t->liveEngines(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(t->pending(), 0, 20000);
    }

    void depthIsReported()
    {
        // The denominator and its subscript hang below the baseline, while a plain x rests on it,
        // so the two depths must differ clearly.
        const TypesetResult deep = test::await(Typesetter::instance()->typeset(R"(\frac{1}{y_2})", false));
        const TypesetResult flat = test::await(Typesetter::instance()->typeset("x", false));
        QVERIFY(deep.ok && flat.ok);
        QVERIFY(deep.depthEx > flat.depthEx);
        QVERIFY(deep.depthEx > 0.5);
    }

    // Styles set on an outer node reach the nodes inside it, and an explicit
    // setting inside wins over the inherited one.
    void stylesReachInnerNodes_data()
    {
        // Each row holds two forms of one formula that differ only in style commands. If a style
        // failed to reach the inner nodes, both would measure the same and the row would fail.
        QTest::addColumn<QString>("larger");
        QTest::addColumn<QString>("smaller");
        QTest::addColumn<bool>("byHeight"); // else by width
        QTest::newRow("display style reaches a fraction") << R"(\displaystyle\frac{a}{b})" << R"(\frac{a}{b})" << true;
        QTest::newRow("inner text style wins") << R"(\displaystyle\frac{a}{b})" << R"(\displaystyle{\textstyle\frac{a}{b}})"
                                               << true;
        QTest::newRow("script style shrinks every glyph") << "x+y" << R"(\scriptstyle x+y)" << false;
        // In both forms ab is an exponent of an exponent, which is set in the smallest size. The
        // explicit \scriptstyle lifts it one size, so the first form must come out wider.
        QTest::newRow("script level reaches a nested exponent") << R"(x^{y^{\scriptstyle ab}})" << "x^{y^{ab}}" << false;
    }
    void stylesReachInnerNodes()
    {
        QFETCH(QString, larger);
        QFETCH(QString, smaller);
        QFETCH(bool, byHeight);
        const TypesetResult big = test::await(Typesetter::instance()->typeset(larger, false));
        const TypesetResult small = test::await(Typesetter::instance()->typeset(smaller, false));
        QVERIFY2(big.ok && small.ok, qPrintable(big.error + small.error));
        const double a = byHeight ? big.heightEx : big.widthEx;
        const double b = byHeight ? small.heightEx : small.widthEx;
        // The 5 percent margin keeps rounding from passing as a style change: 2.0 against 1.9
        // passes, since 1.9 * 1.05 is 1.995, but 2.0 against 1.95 does not.
        QVERIFY2(a > b * 1.05, qPrintable(QStringLiteral("%1 vs %2").arg(a).arg(b)));
    }

    void displayLineBreaksStackLines()
    {
        const TypesetResult one = test::await(Typesetter::instance()->typeset("a = b", true));
        const TypesetResult two = test::await(Typesetter::instance()->typeset(R"(a = b \\ c = d)", true));
        QVERIFY(one.ok && two.ok);
        // Two stacked lines take about twice the height of one. Were the break ignored, everything
        // would sit on one line and the ratio would stay near 1.
        QVERIFY2(two.heightEx > 1.6 * one.heightEx, qPrintable(QString("%1 vs %2").arg(two.heightEx).arg(one.heightEx)));
    }

    void diskCacheServesANewProcess()
    {
        const QString tex = R"(\sqrt[3]{27}=3)";
        const TypesetResult first = test::await(Typesetter::instance()->typeset(tex, false));
        QVERIFY(first.ok);
        // Emptying the memory cache puts the typesetter where a new process starts: cached() does
        // not typeset, so what it returns next must have come from disk.
        Typesetter::instance()->clearMemoryCache();
        const auto again = Typesetter::instance()->cached(tex, false);
        QVERIFY(again.has_value());
        QCOMPARE(again->svg, first.svg);
        // Failures are remembered too, so a broken formula is not retried forever.
        test::await(Typesetter::instance()->typeset(R"(\nosuchmacro)", false));
        Typesetter::instance()->clearMemoryCache();
        const auto failed = Typesetter::instance()->cached(R"(\nosuchmacro)", false);
        // A remembered failure is a result that is present with ok false. An empty optional would
        // mean that nothing is known and the formula has to be tried again.
        QVERIFY(failed && !failed->ok);
    }

    // The disk cache is kept under the bundle's name, fixed when the app is built:
    // a name that no longer matched the script would serve formulas typeset by
    // an older bundle.
    void diskCacheIsNamedAfterTheBundleItHolds()
    {
        QFile bundle(QStringLiteral(":/zorvane/mathjax/mathjax_bundle.js"));
        QVERIFY(bundle.open(QIODevice::ReadOnly));
        const QByteArray script = bundle.readAll();
        // A stub script would still hash to a matching name, so its size is checked first.
        QVERIFY(script.size() > 100000);
        // The name is the first 16 of the 40 hex digits of the script's SHA-1.
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha1).toHex().left(16));
        QCOMPARE(Typesetter::bundleVersion(), expected);
        // The typesetter adds the version as a subfolder of the folder it was given, so entries
        // must be looked for under diskCacheDir() and not under the path passed in.
        QVERIFY(Typesetter::instance()->diskCacheDir().endsWith(QLatin1Char('/') + expected));
    }

    // Cache entries are written without a flush, so a power cut can leave one
    // cut short or empty: it must be typeset again, never drawn broken or taken
    // for a failure.
    void damagedDiskEntryIsTypesetAgain_data()
    {
        QTest::addColumn<int>("keep"); // bytes of the entry left
        QTest::newRow("empty") << 0;
        QTest::newRow("cut short") << 200;
    }
    void damagedDiskEntryIsTypesetAgain()
    {
        QFETCH(int, keep);
        QTemporaryDir dir;
        Typesetter *t = Typesetter::instance();
        t->setDiskCacheDir(dir.path());
        // The row's number makes the formula differ between rows (+0, then +200). Otherwise the
        // second row could be answered from memory and write no entry to its new folder.
        const QString tex = QStringLiteral(R"(\frac{a}{b}+%1)").arg(keep);
        const TypesetResult first = test::await(t->typeset(tex, false));
        QVERIFY(first.ok);
        const QFileInfoList entries = QDir(t->diskCacheDir()).entryInfoList(QDir::Files);
        QCOMPARE(entries.size(), 1); // no temporary file left behind
        QFile entry(entries.first().filePath());
        QVERIFY(entry.open(QIODevice::ReadWrite));
        QVERIFY(entry.resize(keep));
        entry.close();

        t->clearMemoryCache();
        // The optional must be empty, not merely lack a good result: a damaged entry read as a
        // failure would have a value and keep the formula from being typeset again.
        QVERIFY(!t->cached(tex, false).has_value());
        const TypesetResult again = test::await(t->typeset(tex, false));
        QVERIFY(again.ok);
        QCOMPARE(again.svg, first.svg);
        // The temporary folder is deleted when this method returns, while the singleton lives on
        // and needs a folder that still exists.
        t->setDiskCacheDir(m_cache.path());
    }

    // Formulas whose SVG nests <svg> elements must be drawn whole, and in the
    // colour asked for (dark mode draws them light).
    void drawsNestedSvgLikeRsvgConvert_data()
    {
        QTest::addColumn<QString>("tex");
        // Counts the outermost element too, so 1 means nothing is nested and 3 means two inner
        // ones.
        QTest::addColumn<int>("svgElements");
        QTest::newRow("vector") << R"(\vec{F}=m\vec{a})" << 1;
        QTest::newRow("arrow over") << R"(\overrightarrow{AB})" << 2;
        QTest::newRow("wide hat") << R"(\widehat{XYZ})" << 1;
        QTest::newRow("determinant") << R"(\begin{vmatrix}a&b\\c&d\end{vmatrix})" << 3;
        QTest::newRow("labelled arrow") << R"(\ce{A ->[\Delta] B})" << 2;
    }
    void drawsNestedSvgLikeRsvgConvert()
    {
        QFETCH(QString, tex);
        QFETCH(int, svgElements);
        const TypesetResult r = test::await(Typesetter::instance()->typeset(tex, true));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Holds the rows to their purpose: if the output no longer nested elements, the comparison
        // below would pass without testing nesting.
        QCOMPARE(int(r.svg.count("<svg")), svgElements);
        // Same aspect as the formula, so both renderers fill the same box.
        const int w = qRound(r.widthEx * 16);
        // The height follows from the rounded width, not from heightEx * 16. For 5.1 by 2 ex the
        // width 81.6 becomes 82, and the height is 82 * 2 / 5.1, rounded to 32.
        const QSize size(w, qRound(w * r.heightEx / r.widthEx));
        const QColor ink(0xFF, 0x52, 0x52);
        const QImage ours = renderSvg(r.svg, ink, size);
        QVERIFY(!ours.isNull());

        QTemporaryDir dir;
        QByteArray colored = r.svg;
        // renderSvg is given the ink as an argument, but the outside tool reads only the file, so
        // the colour is written into it as #ff5252.
        colored.replace("currentColor", ink.name().toLatin1());
        QFile svgFile(dir.filePath("f.svg"));
        QVERIFY(svgFile.open(QIODevice::WriteOnly));
        svgFile.write(colored);
        svgFile.close();
        QProcess convert;
        convert.start("rsvg-convert", {"-w", QString::number(size.width()), "-h", QString::number(size.height()), "-o",
                                       dir.filePath("f.png"), dir.filePath("f.svg")});
        QVERIFY2(convert.waitForFinished(30000) && convert.exitCode() == 0, convert.readAllStandardError().constData());
        const QImage reference = QImage(dir.filePath("f.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(reference.size(), ours.size());

        // Ink in one image with no ink near it in the other: a missing piece,
        // not a half-pixel shift.
        auto inkNear = [](const QImage &img, int x, int y) {
            // Looks at the pixel and its eight neighbours. Alpha above 64 is enough, so a faint
            // antialiased edge counts as a match.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && qAlpha(img.pixel(px, py)) > 64)
                        return true;
                }
            return false;
        };
        qint64 inked = 0, missing = 0, offColour = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
                // Only strong ink has to find a partner, and the partner may be weaker: alpha 200
                // here is matched by alpha 70 one pixel away, while a pixel of alpha 100 is not
                // asked about.
                if (qAlpha(b) > 160) {
                    ++inked;
                    if (!inkNear(ours, x, y))
                        ++missing;
                }
                // The other direction, which catches ink drawn where the reference has none. Both
                // kinds add to the same count.
                if (qAlpha(a) > 160 && !inkNear(reference, x, y))
                    ++missing;
                const QColor c = QColor::fromRgba(a);
                // The ink has red 255 and green 82. Black fails on red and white on green, so a
                // part drawn in either is caught; fainter pixels are left out because their colour
                // is less exact.
                if (c.alpha() > 200 && (c.red() < 200 || c.green() > 120))
                    ++offColour;
            }
        }
        QVERIFY(inked > 50);
        // Fewer than 1 in 100 may go unmatched: with 2000 inked pixels 19 pass and 20 fail.
        QVERIFY2(missing * 100 < inked, qPrintable(QString("%1 of %2 inked pixels have no match").arg(missing).arg(inked)));
        QCOMPARE(offColour, 0);
    }

    // A formula can ask for any size at all; the picture drawn stays bounded
    // and keeps the formula's shape.
    void aGiantFormulaIsDrawnAtABoundedSize()
    {
        const TypesetResult r = test::await(Typesetter::instance()->typeset(R"(\rule{2000em}{1000em})", true));
        QVERIFY2(r.ok, qPrintable(r.error));
        const QSize asked(qRound(r.widthEx * 16), qRound(r.heightEx * 16));
        // Without this the checks below could pass for a size that never needed limiting.
        QVERIFY(asked.width() > kMaxFormulaSide);
        const QImage drawn = renderSvg(r.svg, Qt::black, asked);
        QVERIFY(!drawn.isNull());
        // The rule is twice as wide as it is high, so the width reaches the limit first and the
        // height must come out at about half of it.
        QCOMPARE(drawn.width(), kMaxFormulaSide);
        QVERIFY(drawn.height() <= kMaxFormulaSide);
        QVERIFY(qAbs(double(drawn.width()) / drawn.height() - double(asked.width()) / asked.height()) < 0.05);
    }

    void mixedTextLaysOutAndReportsErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("formulas");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("lines");
        QTest::newRow("inline") << R"(Find $x$ if \(x^2=4\))" << 2 << 0 << 1;
        QTest::newRow("broken formula") << R"(Solve \(\frac{1}{\) now)" << 1 << 1 << 1;
        // The line break inside makes this a display formula, so the text before it, the formula
        // and the text after it take one line each. The next row has no break and stays inline
        // despite its double dollars.
        QTest::newRow("display takes its own line") << R"(Hence \[a \\ b\] so)" << 1 << 0 << 3;
        QTest::newRow("double dollars typeset") << R"(Hence $$x^2$$ so)" << 1 << 0 << 1;
    }
    void mixedTextLaysOutAndReportsErrors()
    {
        QFETCH(QString, text);
        QFETCH(int, formulas);
        QFETCH(int, errors);
        QFETCH(int, lines);
        MixedTextView view;
        view.setWidth(600);
        view.setText(text);
        // Formulas are counted as soon as the text is set, before any is typeset. A broken one
        // counts too, and leaves the pending count when its error arrives.
        QCOMPARE(view.formulaCount(), formulas);
        QTRY_COMPARE(view.pendingCount(), 0);
        QCOMPARE(view.errorCount(), errors);
        QCOMPARE(view.lineCount(), lines);
        QVERIFY(view.implicitHeight() > 0);
    }

    void narrowWidthWraps()
    {
        MixedTextView view;
        view.setText("The quick brown fox jumps over the lazy dog and $x^2$ keeps going past the edge");
        view.setWidth(2000);
        QTRY_COMPARE(view.pendingCount(), 0);
        QCOMPARE(view.lineCount(), 1);
        const qreal oneLine = view.implicitHeight();
        // The formula is already typeset, so the new width must take effect at once; nothing is
        // waited for before the lines are counted.
        view.setWidth(120);
        QVERIFY(view.lineCount() > 3);
        QVERIFY(view.implicitHeight() > 3 * oneLine);
    }

    // A formula on a page nobody has opened is not typeset, nor drawn, until
    // the page is shown.
    void hiddenViewWaitsUntilShown()
    {
        // The page is declared before the view and so outlives it. Hiding the page hides its child
        // item as well, which is how an unopened page looks to the view.
        QQuickItem page;
        page.setVisible(false);
        MixedTextView view;
        view.setParentItem(&page);
        view.setWidth(600);
        view.setText(R"(Only when shown: $\sqrt[5]{q_{hidden}}$)");
        QCOMPARE(view.formulaCount(), 1);
        // A view on screen asked after it is typeset first: had the hidden one
        // asked too, it would have been done before.
        MixedTextView shown;
        shown.setWidth(600);
        shown.setText(R"(Shown at once: $\sqrt[7]{q_{shown}}$)");
        QTRY_COMPARE(shown.pendingCount(), 0);
        QCOMPARE(view.pendingCount(), 1);
        // The cache is asked with the bare formula, without the dollars that mark it in the text.
        QVERIFY(!Typesetter::instance()->cached(R"(\sqrt[5]{q_{hidden}})", false));
        page.setVisible(true);
        QTRY_COMPARE(view.pendingCount(), 0);
        QCOMPARE(view.errorCount(), 0);
    }

private:
    QTemporaryDir m_cache;
};

// The views are Qt Quick items and the formulas are painted, so this needs a GUI application and
// not the guiless main.
QTEST_MAIN(TstTypesetter)
#include "tst_typesetter.moc"
