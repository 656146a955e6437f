/*
 * Splits text into plain and TeX runs and prepares TeX for typesetting. For mixed text the steps
 * are splitMixedContent, then strip, then sanitizeLatex, whose result isDisplayFormula can judge.
 * isLikelyTeX and toMathJaxDoc serve texts treated as one whole document.
 */
#include "mixed_content.h"

#include <QRegularExpression>

namespace zorvane::math {

std::vector<ContentPart> splitMixedContent(const QString &text)
{
    // The $$ form must stand before the single $ form, or "$$x$$" would match as an empty "$$"
    // first. The dot option lets a formula run over several lines.
    static const QRegularExpression pattern(QStringLiteral(R"((\\\(.*?\\\)|\\\[.*?\\\]|\$\$.+?\$\$|\$.*?\$))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    std::vector<ContentPart> parts;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            parts.push_back({ContentPart::Text, text.mid(last, m.capturedStart() - last)});
        parts.push_back({ContentPart::Math, m.captured(0)});
        last = m.capturedEnd();
    }
    // Text after the last formula; "a $x$ b" gives "a ", "$x$" and " b".
    if (last < text.size())
        parts.push_back({ContentPart::Text, text.mid(last)});
    return parts;
}

QString strip(const QString &mathValue)
{
    static const QRegularExpression delimiters(QStringLiteral(R"(\\\(|\\\)|\\\[|\\\]|\$)"));
    QString out = mathValue;
    out.remove(delimiters);
    return out;
}

QString sanitizeLatex(const QString &source)
{
    static const QRegularExpression trailingBreak(QStringLiteral(R"(\\\\\s*$)"));
    static const QRegularExpression breakBeforeParen(QStringLiteral(R"(\\\\\s*\\\))"));
    static const QRegularExpression breakBeforeBracket(QStringLiteral(R"(\\\\\s*\\\])"));
    QString s = source;
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Runs after newlines have become spaces. Removing a closing break here keeps a one-line
    // formula from being taken for a display one by isDisplayFormula.
    s.remove(trailingBreak);
    s.replace(breakBeforeParen, QStringLiteral("\\)"));
    s.replace(breakBeforeBracket, QStringLiteral("\\]"));
    s.remove(QStringLiteral("\\text{}"));
    return s.trimmed();
}

bool isDisplayFormula(const QString &source)
{
    return source.contains(QStringLiteral("\\\\"));
}

bool isLikelyTeX(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1Char('\\')) || lower.contains(QLatin1Char('^')) || lower.contains(QLatin1Char('_'));
}

QString toMathJaxDoc(const QString &trimmedText)
{
    QString t = trimmedText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t = t.trimmed();
    // Text that brings its own delimiters is returned unwrapped; otherwise an environment is
    // wrapped as display math and "x^2" becomes "\(x^2\)".
    if (t.contains(QStringLiteral("\\(")) || t.contains(QStringLiteral("\\[")) || t.contains(QStringLiteral("$$")))
        return t;
    if (t.contains(QStringLiteral("\\begin{")))
        return QStringLiteral("\\[\n") + t + QStringLiteral("\n\\]");
    return QStringLiteral("\\(") + t + QStringLiteral("\\)");
}

} // namespace zorvane::math
