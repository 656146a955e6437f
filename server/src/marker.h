#pragma once

#include <string>
#include <vector>

namespace zorvane {

// One point an examiner looks for in a theory answer, as marking schemes are
// written: what earns the marks, and the phrases that show it.
struct MarkPoint {
    std::string point;  // read by the student as feedback
    double marks = 0;
    // Every group must be found; a group is found when any of its phrases is.
    std::vector<std::vector<std::string>> evidence;
    // The point is withheld when any of these is found (a typical wrong answer
    // that would otherwise contain the evidence).
    std::vector<std::string> unless;
};

struct MarkingScheme {
    double marks = 0;  // the part's maximum
    std::vector<MarkPoint> points;
};

struct PointResult {
    std::string point;
    double awarded = 0;
    double max = 0;
};

struct MarkResult {
    double score = 0;
    double maxScore = 0;
    std::string feedback;
    std::vector<PointResult> points;
};

// The words a text is compared by, after NFKC normalisation with case folding:
// TeX markup dropped (but \times, \div, \frac and Greek letters read); letters
// split from digits ("0.1mol" is "0.1 mol"); each Greek letter a word ("5 μF");
// + − × ÷ = ^ ± words of their own, every dash read as minus; a sign with no term
// before it belongs to the number or letter after it ("x = −1", "−b/a"), a minus
// after a term is subtraction; superscripts are exponents ("10⁸" is 10 ^ 8), but an
// exponent on a letter is a plain index ("m²" is "m2"); thousands written "96,500"
// or "96 500" read as 96500; simple plurals and a final "e" folded, so "electrons"
// matches "electron" and "uses" matches "use".
std::vector<std::string> markingWords(const std::string &text);

// Awards each point whose evidence the answer shows, caps the total at the
// scheme's maximum and says which points were found and which were missing.
// An answer stuffed with every phrase therefore never scores above the maximum.
MarkResult markAnswer(const MarkingScheme &scheme, const std::string &answer);

}  // namespace zorvane
