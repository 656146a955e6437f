#pragma once

#include <QString>
#include <vector>

namespace zorvane::math {

// One run of a text that mixes plain words with TeX: a "math" value keeps its
// delimiters ($...$, \(...\), \[...\]).
struct ContentPart
{
    enum Kind { Text, Math };
    Kind kind = Text;
    QString value;
    bool operator==(const ContentPart &o) const { return kind == o.kind && value == o.value; }
};

// Shortest runs from \( to \), \[ to \], $$ to $$ or $ to $, left to right.
// A lone $ stays text.
std::vector<ContentPart> splitMixedContent(const QString &text);
// The math value without any of its delimiters.
QString strip(const QString &mathValue);
// Line breaks and trailing TeX line breaks tidied for the typesetter.
QString sanitizeLatex(const QString &source);
// A formula holding a TeX line break takes the full width.
bool isDisplayFormula(const QString &source);

// Explanation and model-answer texts: whether to typeset at all, and the
// document handed to the typesetter when so.
bool isLikelyTeX(const QString &text);
QString toMathJaxDoc(const QString &trimmedText);

} // namespace zorvane::math
