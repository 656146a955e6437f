/*
 * Forwards both calls unchanged to the math functions, which hold the actual TeX rules.
 */
#include "latex_text.h"

#include "core/math/mixed_content.h"

namespace zorvane {

bool LatexText::isLikelyTeX(const QString &text) const
{
    return math::isLikelyTeX(text);
}

QString LatexText::toMathJaxDoc(const QString &trimmedText) const
{
    return math::toMathJaxDoc(trimmedText);
}

} // namespace zorvane
