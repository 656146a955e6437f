/*
 * Lays out and paints text mixed with TeX formulas in a QML item. rebuild cuts the text into runs
 * and takes any formula result already cached, requestMissing asks the shared Typesetter for the
 * others, and onReady fills them in as they arrive. relayout turns the runs into placed boxes and
 * the implicit size, and paint draws only those boxes. The boxes refer to runs by index, so any
 * change to the run list has to be followed by relayout before the next paint.
 */
#include "mixed_text_view.h"

#include "mixed_content.h"
#include "svg_render.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>
#include <cmath>

namespace zorvane::math {

namespace {

constexpr qreal kInlineGap = 2;   // each side of an inline formula
constexpr qreal kDisplayGap = 10; // above and below a display formula
constexpr qreal kLineGap = 4;     // between lines
constexpr int kErrorPixelSize = 13;

// Tells whether the delimiters themselves ask for display style; rebuild heeds this only in
// document mode.
bool isDocumentDisplay(const QString &value)
{
    return value.startsWith(QStringLiteral("\\[")) || value.startsWith(QStringLiteral("$$"));
}

} // namespace

MixedTextView::MixedTextView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The Typesetter is shared, so this view also hears about formulas of other views; onReady
    // sorts them out by key.
    connect(Typesetter::instance(), &Typesetter::ready, this, &MixedTextView::onReady);
}

void MixedTextView::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    rebuild();
    emit textChanged();
}

// Formula results are measured in ex units and scale with the font, so a new size needs a fresh
// layout but no new typesetting. The drawn images belong to the old size and are dropped.
void MixedTextView::setPixelSize(int px)
{
    if (m_pixelSize == px || px <= 0)
        return;
    m_pixelSize = px;
    m_images.clear();
    relayout();
    emit styleChanged();
}

void MixedTextView::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    // Colour does not affect measurements, so a repaint is enough. The image key includes the
    // colour, so images in the old colour are not picked up.
    update();
    emit styleChanged();
}

void MixedTextView::setFontFamily(const QString &f)
{
    if (m_family == f)
        return;
    m_family = f;
    relayout();
    emit styleChanged();
}

void MixedTextView::setFontWeight(int w)
{
    if (m_weight == w)
        return;
    m_weight = w;
    relayout();
    emit styleChanged();
}

void MixedTextView::setDocumentMode(bool on)
{
    if (m_documentMode == on)
        return;
    m_documentMode = on;
    // The mode can change a formula's display flag and with it the typesetter key, so the runs
    // have to be built again.
    rebuild();
    emit textChanged();
}

QFont MixedTextView::textFont() const
{
    QFont f(m_family);
    f.setPixelSize(m_pixelSize);
    f.setWeight(QFont::Weight(m_weight));
    return f;
}

QFont MixedTextView::errorFont() const
{
    QFont f(m_family);
    f.setPixelSize(kErrorPixelSize);
    return f;
}

int MixedTextView::formulaCount() const
{
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const Run &r) { return r.kind == Run::Formula; }));
}

// Counts formulas with no result yet; one that came back failed is no longer pending and is
// counted by errorCount.
int MixedTextView::pendingCount() const
{
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const Run &r) { return r.kind == Run::Formula && !r.result; }));
}

int MixedTextView::errorCount() const
{
    return int(std::count_if(m_runs.begin(), m_runs.end(),
                             [](const Run &r) { return r.kind == Run::Formula && r.result && !r.result->ok; }));
}

void MixedTextView::rebuild()
{
    m_runs.clear();
    m_images.clear();
    // A stretch of blanks or tabs is one match, but each newline is a match of its own, so "a  b"
    // gives one Space and two newlines give two Breaks.
    static const QRegularExpression spaces(QStringLiteral("([ \\t]+|\\n)"));
    for (const ContentPart &part : splitMixedContent(m_text.trimmed())) {
        if (part.kind == ContentPart::Text) {
            qsizetype last = 0;
            auto it = spaces.globalMatch(part.value);
            while (it.hasNext()) {
                const auto m = it.next();
                if (m.capturedStart() > last)
                    m_runs.push_back({Run::Word, part.value.mid(last, m.capturedStart() - last)});
                m_runs.push_back({m.captured(0) == QLatin1String("\n") ? Run::Break : Run::Space, QString()});
                last = m.capturedEnd();
            }
            if (last < part.value.size())
                m_runs.push_back({Run::Word, part.value.mid(last)});
            continue;
        }
        Run r;
        r.kind = Run::Formula;
        r.text = strip(part.value);
        r.source = sanitizeLatex(r.text);
        // Judged on the tidied source, so a line break at the very end does not force display
        // style.
        r.display = isDisplayFormula(r.source) || (m_documentMode && isDocumentDisplay(part.value));
        r.key = Typesetter::keyOf(r.source, r.display);
        if (r.source.isEmpty()) {
            continue; // "$$" and other empty runs draw nothing
        }
        // A formula typeset earlier is ready at once; otherwise the result stays unset until
        // onReady.
        r.result = Typesetter::instance()->cached(r.source, r.display);
        m_runs.push_back(std::move(r));
    }
    requestMissing();
    relayout();
}

// A view nobody can see yet (a tab not opened, a page still being built) asks
// for nothing: starting the typesetter and drawing through the SVG renderer is
// most of what a hidden formula would cost the app's start.
void MixedTextView::requestMissing()
{
    // Nothing is lost by returning here: componentComplete queues another call, and itemChange
    // makes one when the view becomes visible.
    if (!isComponentComplete() || !isVisible())
        return;
    for (const Run &r : m_runs)
        if (r.kind == Run::Formula && !r.result)
            Typesetter::instance()->request(r.source, r.display, Typesetter::Priority::Now);
}

void MixedTextView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Where it is placed (and whether it is shown) is settled once the
    // surrounding component is complete too.
    QMetaObject::invokeMethod(this, &MixedTextView::requestMissing, Qt::QueuedConnection);
}

void MixedTextView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) {
        requestMissing();
        update(); // painting was skipped while hidden
    }
}

// The loop does not stop at the first match, because the same formula may occur several times in
// the text and all its runs wait for the one signal.
void MixedTextView::onReady(const QString &key)
{
    bool mine = false;
    for (Run &r : m_runs) {
        if (r.kind == Run::Formula && !r.result && r.key == key) {
            r.result = Typesetter::instance()->cached(r.source, r.display);
            mine = true;
        }
    }
    if (mine)
        relayout();
}

void MixedTextView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only the width decides where lines wrap. Ignoring height changes also keeps the implicit
    // height set by relayout from starting another pass.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width()))
        relayout();
}

// Works in two passes: the first distributes the runs over lines by width, the second gives each
// line a baseline and each run a box. Pending and failed formulas are measured as source text in
// the small error font, so the layout changes when a result arrives.
void MixedTextView::relayout()
{
    const QFontMetricsF fm(textFont());
    const QFontMetricsF efm(errorFont());
    // One ex is taken as half the pixel size: at 16 px, a formula 5 ex wide takes 40 px.
    const qreal ex = m_pixelSize / 2.0;
    // Before the item has a width nothing wraps, and the implicit width becomes that of the
    // longest unwrapped line.
    const qreal available = width() > 0 ? width() : 1e9;
    const qreal spaceWidth = fm.horizontalAdvance(QLatin1Char(' '));

    struct Item
    {
        int run;
        qreal width, ascent, descent;
        bool asError;
        bool display;
    };
    std::vector<std::vector<Item>> lines(1);
    std::vector<qreal> lineWidths(1, 0);
    qreal naturalWidth = 0;
    bool pendingSpace = false;

    auto newLine = [&] {
        naturalWidth = std::max(naturalWidth, lineWidths.back());
        lines.emplace_back();
        lineWidths.push_back(0);
        pendingSpace = false;
    };
    // Wraps before an item that would overflow: with 100 available, 80 used, a gap of 4 and a
    // width of 20, the total of 104 moves it to a new line, where it takes 20 without the gap. An
    // item wider than the view stays whole on a line of its own.
    auto place = [&](Item item, qreal leading) {
        qreal &used = lineWidths.back();
        const qreal gap = lines.back().empty() ? 0 : leading;
        if (!lines.back().empty() && used + gap + item.width > available)
            newLine();
        // Reads lineWidths.back() afresh, since newLine may have added an element and left the
        // reference "used" pointing at the old line.
        lineWidths.back() += (lines.back().empty() ? 0 : leading) + item.width;
        lines.back().push_back(item);
    };

    for (int i = 0; i < int(m_runs.size()); ++i) {
        const Run &r = m_runs[size_t(i)];
        switch (r.kind) {
        case Run::Space:
            pendingSpace = true;
            break;
        case Run::Break:
            newLine();
            break;
        case Run::Word:
            place({i, fm.horizontalAdvance(r.text), fm.ascent(), fm.descent(), false, false}, pendingSpace ? spaceWidth : 0);
            pendingSpace = false;
            break;
        case Run::Formula: {
            const bool failed = r.result && !r.result->ok;
            if (!r.result || failed) {
                // Pending formulas show their source quietly until they are ready.
                place({i, efm.horizontalAdvance(r.text), efm.ascent(), efm.descent(), failed, false}, pendingSpace ? spaceWidth : 0);
                pendingSpace = false;
                break;
            }
            const qreal w = r.result->widthEx * ex, h = r.result->heightEx * ex, d = r.result->depthEx * ex;
            if (r.display) {
                // A display formula has its line to itself: text before it is closed off here, and
                // the newLine after it sends what follows to the next one.
                if (!lines.back().empty())
                    newLine();
                // The gap is added to ascent and descent, so the second pass reserves the space
                // without treating display lines specially.
                lines.back().push_back({i, w, h - d + kDisplayGap, d + kDisplayGap, false, true});
                lineWidths.back() = w;
                newLine();
            } else {
                place({i, w + 2 * kInlineGap, h - d, d, false, false}, pendingSpace ? spaceWidth : 0);
                pendingSpace = false;
            }
            break;
        }
        }
    }
    // newLine records a line's width only when closing it, so the last line is counted here.
    naturalWidth = std::max(naturalWidth, lineWidths.back());
    if (lines.back().empty() && lines.size() > 1) {
        lines.pop_back();
        lineWidths.pop_back();
    }

    m_placed.clear();
    qreal y = 0;
    int drawn = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto &line = lines[li];
        // Blank lines in the source take no height and are not counted in m_lineCount.
        if (line.empty())
            continue;
        // Starting from the text font keeps a line of small items as tall as a line of words.
        qreal ascent = fm.ascent(), descent = fm.descent();
        for (const Item &it : line) {
            ascent = std::max(ascent, it.ascent);
            descent = std::max(descent, it.descent);
        }
        if (drawn > 0)
            y += kLineGap;
        const qreal baseline = y + ascent;
        qreal x = 0;
        // Centres a display formula in the available width, but not below 0 when it is wider; with
        // no real width yet it stays at the left.
        if (line.size() == 1 && line.front().display)
            x = std::max<qreal>(0, (std::min(available, 1e8) < 1e8 ? (available - line.front().width) / 2 : 0));
        bool first = true;
        for (const Item &it : line) {
            const Run &r = m_runs[size_t(it.run)];
            // Spaces were not stored in the lines, so they are found again from the run before.
            // This must agree with the gap place counted, and a space at the start of a wrapped
            // line is dropped.
            const bool spaced = !first && it.run > 0 && m_runs[size_t(it.run - 1)].kind == Run::Space;
            if (spaced)
                x += spaceWidth;
            Placed p;
            p.run = it.run;
            p.asError = it.asError;
            p.baseline = baseline;
            if (r.kind == Run::Formula && r.result && r.result->ok) {
                const qreal ex2 = m_pixelSize / 2.0;
                const qreal w = r.result->widthEx * ex2, h = r.result->heightEx * ex2, d = r.result->depthEx * ex2;
                const qreal left = it.display ? x : x + kInlineGap;
                // The depth hangs below the baseline: with baseline 30, height 20 and depth 5 the
                // box runs from 15 to 35.
                p.box = QRectF(left, baseline + d - h, w, h);
            } else {
                p.box = QRectF(x, baseline - it.ascent, it.width, it.ascent + it.descent);
            }
            m_placed.push_back(p);
            x += it.width;
            first = false;
        }
        y = baseline + descent;
        ++drawn;
    }
    m_lineCount = drawn;
    // Rounded up so that a fractional size is not cut short.
    setImplicitWidth(std::ceil(naturalWidth));
    setImplicitHeight(std::ceil(y));
    emit layoutChanged();
    update();
}

void MixedTextView::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QFont font = textFont(), efont = errorFont();
    // Pending source is drawn in the text colour at reduced opacity, failed source in the error
    // colour.
    const QColor muted = QColor(m_color.red(), m_color.green(), m_color.blue(), 140);
    for (const Placed &p : m_placed) {
        const Run &r = m_runs[size_t(p.run)];
        if (r.kind == Run::Word) {
            painter->setFont(font);
            painter->setPen(m_color);
            painter->drawText(QPointF(p.box.left(), p.baseline), r.text);
            continue;
        }
        if (!r.result || !r.result->ok) {
            painter->setFont(efont);
            painter->setPen(p.asError ? QColor(kErrorColor) : muted);
            painter->drawText(QPointF(p.box.left(), p.baseline), r.text);
            continue;
        }
        // The image is made in device pixels to stay sharp: a box 40.5 wide at a ratio of 2 gives
        // 81. The minimum of 1 avoids an empty image for a formula without extent.
        const QSize px(qMax(1, int(std::ceil(p.box.width() * dpr))), qMax(1, int(std::ceil(p.box.height() * dpr))));
        // Holds everything the drawn image depends on, so a move to a screen with another pixel
        // ratio renders anew, while a plain repaint reuses the image.
        const QString imageKey = r.key + QLatin1Char('|') + m_color.name(QColor::HexArgb) + QLatin1Char('|') +
                                 QString::number(px.width()) + QLatin1Char('x') + QString::number(px.height());
        auto it = m_images.find(imageKey);
        if (it == m_images.end())
            it = m_images.insert(imageKey, renderSvg(r.result->svg, m_color, px));
        if (!it->isNull())
            painter->drawImage(p.box, *it);
    }
}

} // namespace zorvane::math
