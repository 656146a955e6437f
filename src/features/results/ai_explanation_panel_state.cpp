/*
 * Fetches the explanation of one question, cleans its text and splits it into typed lines for
 * drawing, while the paper's assets are primed if none are stored. open() starts both jobs and
 * load() repeats only the fetch. The text passes through sanitizeMath() once and is kept; the
 * lines are worked out from it on each read. After the wait a reply counts only if its ticket
 * still holds and the sheet is still shown.
 */
#include "ai_explanation_panel_state.h"

#include "prime_assets.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/widgets/notices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace zorvane {

namespace {

// Where the TeX span that opens at AT ends (just past its closing delimiter),
// or -1 when no span opens there or it is never closed.
qsizetype texSpanEnd(const QString &text, qsizetype at)
{
    // Tries one delimiter pair at this position. The search starts behind the opener, so "$$"
    // cannot close itself: for "$$x$$" at 0 it looks from 2, finds 3 and returns 5.
    const auto closing = [&](const QString &open, const QString &close) -> qsizetype {
        if (!QStringView(text).mid(at).startsWith(open))
            return -1;
        const qsizetype end = text.indexOf(close, at + open.size());
        return end < 0 ? -1 : end + close.size();
    };
    // Double dollars are tried before the single one. The other way round, "$$x$$" would pair its
    // first two characters and end the span at 2, leaving x as plain text.
    for (const auto &[open, close] : {std::pair{QStringLiteral("\\("), QStringLiteral("\\)")},
                                      std::pair{QStringLiteral("\\["), QStringLiteral("\\]")},
                                      std::pair{QStringLiteral("$$"), QStringLiteral("$$")}}) {
        if (const qsizetype end = closing(open, close); end >= 0)
            return end;
    }
    // An escaped dollar such as the one in "\$5" opens no math. The test for a position above 0
    // keeps the look back inside the text.
    if (text.at(at) != QLatin1Char('$') || (at > 0 && text.at(at - 1) == QLatin1Char('\\')))
        return -1;
    // A single dollar pairs with the next one that is not escaped.
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        // In "$a\$b$" the dollar at 3 is escaped and passed over, the one at 5 closes the span,
        // and 6 is returned.
        if (text.at(i) == QLatin1Char('$') && text.at(i - 1) != QLatin1Char('\\'))
            return i + 1;
    }
    return -1;
}

// Plain text outside math: line breaks to line feeds, markup tags removed. A
// tag opens with "<" and a letter, "/" or "!" and ends at the next ">" with no
// "<" before it; "a < b", "<=>" and "<3" are text.
QString cleanPlain(QString s)
{
    // The breaks have to go first: the tag pattern below matches "<br>" too and would delete it,
    // running two lines together.
    s.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    s.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    s.replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    // Static, so the pattern is built once and not for each stretch of plain text.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/!][^<>]*>"));
    s.remove(tag);
    return s;
}

} // namespace

// Walks the trimmed text with plainFrom marking the first plain character not yet written. Each
// TeX span found first flushes the plain text before it through cleanPlain(), then is copied as it
// stands. "a<br>$x<y$" thus becomes "a", a line feed and "$x<y$".
QString AiExplanationPanelState::sanitizeMath(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString trimmed = text.trimmed();
    QString out;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < trimmed.size();) {
        const QChar c = trimmed.at(i);
        // Only a backslash or a dollar can open a span, so the search for a closing delimiter is
        // spared for other characters.
        const qsizetype end = (c == QLatin1Char('\\') || c == QLatin1Char('$')) ? texSpanEnd(trimmed, i) : -1;
        // A delimiter that is never closed is ordinary text; the walk moves on by one character
        // and leaves it to the next flush.
        if (end < 0) {
            ++i;
            continue;
        }
        out += cleanPlain(trimmed.mid(plainFrom, i - plainFrom));
        out += QStringView(trimmed).mid(i, end - i);
        // Both jump behind the span, so nothing inside it is tested as an opener or cleaned later.
        plainFrom = i = end;
    }
    out += cleanPlain(trimmed.mid(plainFrom));
    // Trimmed a second time because cleaning can bare new white space at the ends: "<br>Hi" turns
    // into a line feed and "Hi".
    return out.trimmed();
}

// A plain substring test and no parser: one underscore or caret is enough, so "snake_case" counts
// as math.
bool AiExplanationPanelState::containsMath(const QString &line)
{
    static const QStringList marks{QStringLiteral("\\("), QStringLiteral("\\["), QStringLiteral("\\frac"),
                                   QStringLiteral("\\sqrt"), QStringLiteral("^"), QStringLiteral("_"),
                                   QStringLiteral("\\times"), QStringLiteral("\\cdot")};
    for (const QString &m : marks)
        if (line.contains(m))
            return true;
    return false;
}

// Blank lines inside the text are kept as "gap" so that paragraph spacing survives. "A", an empty
// line and "x^2" give text, gap and math.
QVariantList AiExplanationPanelState::explanationLines(const QString &explanation)
{
    QVariantList out;
    const QString text = explanation.trimmed();
    // Splitting an empty string yields one empty part, which would draw as a single gap.
    if (text.isEmpty())
        return out;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        QString kind = line.isEmpty() ? QStringLiteral("gap") : containsMath(line) ? QStringLiteral("math") : QStringLiteral("text");
        out << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("text"), line}};
    }
    return out;
}

QString AiExplanationPanelState::shareText() const
{
    return QStringLiteral("Check out this AI explanation for Q") + QString::number(m_questionNumber) + QStringLiteral(" on Zorvane!")
        + QStringLiteral("\n\nQuestion: ") + m_questionText + QStringLiteral("\n\nExplanation: ") + explanation()
        + QStringLiteral("\n\nStudy smarter with Zorvane CBT.");
}

void AiExplanationPanelState::open()
{
    // Must be set before load(), since loadTask() returns at once while the sheet is not shown.
    m_shown = true;
    m_rating = 0;
    if (PaperAssetStore::getAssets(m_paperId).empty()) {
        // Raised before priming starts, so a callback that runs during the call still leaves the
        // flag down.
        m_assetsLoading = true;
        emit stateChanged();
        QPointer<AiExplanationPanelState> self(this);
        primeAssets(m_paperId, self.data(), [self] {
            self->m_assetsLoading = false;
            emit self->stateChanged();
        });
    }
    // Does not wait for the assets; the two loading flags rise and fall independently.
    load();
}

void AiExplanationPanelState::load()
{
    // QCoro starts a task when it is called, so the fetch runs on although the returned handle is
    // dropped.
    loadTask();
}

QCoro::Task<void> AiExplanationPanelState::loadTask()
{
    if (!m_shown)
        co_return;
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    // Both results are cleared up front, so after a load at most one of them is set.
    m_error.reset();
    m_explanation.reset();
    emit stateChanged();
    const qint64 paperId = m_paperId;
    const qint64 number = m_questionNumber;
    try {
        const QString text = co_await ApiService::fetchAiExplanation(paperId, number);
        // A dropped reply leaves before it touches the loading flag, which by then may belong to a
        // newer request.
        if (!ticket || !m_shown)
            co_return;
        m_explanation = sanitizeMath(text);
    } catch (const std::exception &e) {
        // The same test as for a reply: the failure of a dropped request must not show up as the
        // error of the current one.
        if (!ticket || !m_shown)
            co_return;
        m_error = displayText(e);
    }
    // Reached after success and failure alike, so one signal announces the whole outcome.
    m_loading = false;
    emit stateChanged();
}

bool AiExplanationPanelState::share()
{
    // Tests for a held explanation, not for its length; with none, the clipboard is left alone and
    // the caller gets false.
    if (!m_explanation)
        return false;
    QGuiApplication::clipboard()->setText(shareText());
    Notices::instance()->show(QStringLiteral("Explanation copied to clipboard!"), 4000);
    return true;
}

void AiExplanationPanelState::rate(int value)
{
    // Reduced to its sign: 5 is stored as 1, -3 as -1, and 0 clears the rating.
    m_rating = value > 0 ? 1 : value < 0 ? -1 : 0;
    emit stateChanged();
}

void AiExplanationPanelState::close()
{
    // Either of these two steps makes the checks in loadTask() fail. The old explanation stays
    // held until the next load clears it.
    m_shown = false;
    m_requests.cancel();
}

} // namespace zorvane
