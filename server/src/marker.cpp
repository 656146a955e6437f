#include "marker.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace zorvane {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(const std::string &s) { return !s.empty() && std::all_of(s.begin(), s.end(), isAsciiDigit); }

// The operators an answer is compared by, each kept as a word of its own.
constexpr char32_t kTimes = U'\u00D7';
constexpr char32_t kDivide = U'\u00F7';
constexpr char32_t kPlusMinus = U'\u00B1';
// Stands in for \\frac until its two groups are read; a private-use code point, so
// normalisation keeps it and no answer can contain it by accident of typing.
constexpr char32_t kFraction = U'\uE000';

// What a character stands for once the text is normalised: the many ways of
// writing minus, times and divide that students and TeX produce come to one each.
char32_t operatorOf(char32_t c) {
    switch (c) {
    case U'+': return U'+';
    case U'-': case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014':
    case U'\u2015': case U'\u2212': case U'\uFE63': return U'-';
    case U'*': case U'\u00D7': case U'\u00B7': case U'\u22C5': case U'\u2219': case U'\u2715': return kTimes;
    case U'/': case U'\u00F7': case U'\u2044': case U'\u2215': return kDivide;
    case U'=': return U'=';
    case U'^': return U'^';
    case U'\u00B1': return kPlusMinus;
    default: return 0;
    }
}

bool isOpen(char32_t c) { return c == U'(' || c == U'[' || c == U'{'; }
bool isClose(char32_t c) { return c == U')' || c == U']' || c == U'}'; }
bool isSpace(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }
bool isLetter(char32_t c) {
    return u_isalpha(UChar32(c)) || (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}
int digitOf(char32_t c) { return u_isdigit(UChar32(c)) ? u_charDigitValue(UChar32(c)) : -1; }
bool isGreek(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status) == USCRIPT_GREEK && U_SUCCESS(status);
}

std::string utf8(const std::u32string &s) {
    icu::UnicodeString u;
    for (char32_t c : s) u.append(UChar32(c));
    std::string out;
    u.toUTF8String(out);
    return out;
}

// NFKC with case folding, after superscripts have been marked as exponents:
// "10⁸" must stay 10 to the 8th, not become 108, while "₂" is just 2.
std::u32string normalised(const std::string &text) {
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString marked;
    bool inSuperscript = false;
    for (int32_t i = 0; i < in.length(); i = in.moveIndex32(i, 1)) {
        const UChar32 c = in.char32At(i);
        const bool super = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) == U_DT_SUPER;
        if (super && !inSuperscript) marked.append(UChar32(U'^'));
        inSuperscript = super;
        marked.append(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data is missing");
    const icu::UnicodeString folded = nfkc->normalize(marked, status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
    std::u32string out;
    for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) out += char32_t(folded.char32At(i));
    return out;
}

enum class Kind { Word, Number, Operator, Open, Close, Separator };

struct Token {
    Kind kind;
    std::u32string text;
    std::u32string before;  // white space right before it
};

// TeX commands that stand for an operator or a Greek letter; every other
// command (\mathrm, \ce, \left) is markup and dropped.
char32_t texSymbol(const std::u32string &name) {
    static const std::pair<const char32_t *, char32_t> table[] = {
        {U"times", kTimes}, {U"cdot", kTimes}, {U"ast", kTimes}, {U"div", kDivide}, {U"pm", kPlusMinus},
        {U"alpha", U'α'}, {U"beta", U'β'}, {U"gamma", U'γ'}, {U"delta", U'δ'}, {U"Delta", U'δ'},
        {U"theta", U'θ'}, {U"lambda", U'λ'}, {U"mu", U'μ'}, {U"pi", U'π'}, {U"rho", U'ρ'},
        {U"sigma", U'σ'}, {U"omega", U'ω'}, {U"Omega", U'ω'}, {U"phi", U'φ'}, {U"eta", U'η'}};
    for (const auto &[n, c] : table)
        if (name == n) return c;
    return 0;
}

std::vector<Token> tokens(const std::string &raw) {
    // TeX command names are read before folding so \Omega and \omega both name a letter.
    const icu::UnicodeString rawU = icu::UnicodeString::fromUTF8(raw);
    std::u32string original;
    for (int32_t i = 0; i < rawU.length(); i = rawU.moveIndex32(i, 1)) original += char32_t(rawU.char32At(i));
    std::u32string expanded;
    for (size_t i = 0; i < original.size();) {
        if (original[i] == U'\\' && i + 1 < original.size() && original[i + 1] < 128 &&
            std::isalpha(int(original[i + 1]))) {
            size_t j = i + 1;
            while (j < original.size() && original[j] < 128 && std::isalpha(int(original[j]))) ++j;
            const std::u32string name = original.substr(i + 1, j - i - 1);
            if (const char32_t s = texSymbol(name)) {
                expanded += U' ';
                expanded += s;
                expanded += U' ';
            } else if (name == U"frac" || name == U"dfrac" || name == U"tfrac") {
                expanded += kFraction;  // a fraction's two groups read as numerator ÷ denominator
            } else {
                expanded += U' ';
            }
            i = j;
        } else if (original[i] == U'\\') {
            // \, \; \( \) \[ \]: spacing and math delimiters
            expanded += U' ';
            i += 2;
        } else {
            expanded += original[i++];
        }
    }
    const std::u32string text = normalised(utf8(expanded));

    std::vector<Token> out;
    std::u32string space;
    std::vector<int> fractions;  // brace depth at which each open \frac began
    int depth = 0;
    auto push = [&](Kind k, std::u32string t) {
        out.push_back(Token{k, std::move(t), space});
        space.clear();
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char32_t c = text[i];
        if (c == kFraction) {
            fractions.push_back(depth);
            ++i;
        } else if (isSpace(c)) {
            space += U' ';
            ++i;
        } else if (digitOf(c) >= 0) {
            std::u32string number;
            while (i < n && (digitOf(text[i]) >= 0 ||
                             (text[i] == U'.' && !number.empty() && i + 1 < n && digitOf(text[i + 1]) >= 0))) {
                number += text[i] == U'.' ? U'.' : char32_t(U'0' + digitOf(text[i]));
                ++i;
            }
            push(Kind::Number, number);
        } else if (isLetter(c)) {
            // A Greek letter is a symbol of its own (μ in μF, π in πr²); other
            // letters run on until a digit or a mark that is not a letter.
            if (isGreek(c)) {
                push(Kind::Word, std::u32string(1, c));
                ++i;
                continue;
            }
            std::u32string word;
            while (i < n && isLetter(text[i]) && !isGreek(text[i])) word += text[i++];
            push(Kind::Word, word);
        } else if (const char32_t op = operatorOf(c)) {
            push(Kind::Operator, std::u32string(1, op));
            ++i;
        } else if (isOpen(c)) {
            if (c == U'{') ++depth;
            push(Kind::Open, std::u32string(1, c));
            ++i;
        } else if (isClose(c)) {
            push(Kind::Close, std::u32string(1, c));
            ++i;
            if (c == U'}') {
                --depth;
                if (!fractions.empty() && fractions.back() == depth) {
                    // The numerator's group just closed: the denominator's follows at once.
                    if (i < n && text[i] == U'{') {
                        push(Kind::Operator, std::u32string(1, kDivide));
                        fractions.back() = -1 - depth;  // now inside the denominator
                    } else {
                        fractions.pop_back();
                    }
                } else if (!fractions.empty() && fractions.back() == -1 - depth) {
                    fractions.pop_back();
                }
            }
        } else {
            push(Kind::Separator, std::u32string(1, c));
            ++i;
        }
    }
    return out;
}

bool isSingleLetter(const Token &t) { return t.kind == Kind::Word && t.text.size() == 1; }
bool isProseWord(const Token *t) { return t && t->kind == Kind::Word && t->text.size() > 1; }

// A term something can be added to or taken from: a number, a letter standing
// for a quantity, or a closing bracket. A longer word ("or", "is", "roots")
// is not, so the minus after it is a sign: "3 or −1".
bool isTerm(const Token *t) {
    return t && (t->kind == Kind::Number || t->kind == Kind::Close || isSingleLetter(*t));
}

// "0.10" and "0.1" are one value; "2.0" is 2.
std::string trimDecimal(std::string s) {
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string fold(std::string w) {
    if (w.size() >= 5 && w.compare(w.size() - 3, 3, "ies") == 0) return w.substr(0, w.size() - 3) + "y";
    if (w.size() >= 4 && w.back() == 's' && w[w.size() - 2] != 's') w.pop_back();
    if (w.size() >= 4 && w.back() == 'e') w.pop_back();
    return w;
}

bool contains(const std::vector<std::string> &words, const std::vector<std::string> &phrase) {
    if (phrase.empty() || phrase.size() > words.size()) return false;
    return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

bool anyFound(const std::vector<std::string> &words, const std::vector<std::string> &phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const std::string &p) { return contains(words, markingWords(p)); });
}

std::string marksText(double v) {
    std::ostringstream s;
    s << (std::round(v * 100.0) / 100.0);
    return s.str();
}

std::string joined(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += "; ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> markingWords(const std::string &text) {
    const std::vector<Token> raw = tokens(text);
    std::vector<std::string> words;
    words.reserve(raw.size());
    bool lastWasJoinable = false;  // the last word is a whole number of at most three digits (or a joined one)
    bool lastWasWord = false;      // the last word is letters, so an exponent on it is a plain index (m², x²)
    auto at = [&](size_t i) -> const Token * { return i < raw.size() ? &raw[i] : nullptr; };
    auto emit = [&](std::string w, bool joinable, bool word) {
        words.push_back(std::move(w));
        lastWasJoinable = joinable;
        lastWasWord = word;
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        const Token &t = raw[i];
        const Token *prev = i ? &raw[i - 1] : nullptr;
        const Token *next = at(i + 1);
        switch (t.kind) {
        case Kind::Open:
        case Kind::Close:
        case Kind::Separator:
            break;
        case Kind::Word: {
            // "2 x 965": a lone x between two numbers is the times sign typed as a letter.
            if (t.text == U"x" && prev && next && prev->kind == Kind::Number && next->kind == Kind::Number) {
                emit(utf8(std::u32string(1, kTimes)), false, false);
                break;
            }
            emit(fold(utf8(t.text)), false, true);
            break;
        }
        case Kind::Number: {
            const std::string digits = trimDecimal(utf8(t.text));
            // A group of three digits after a comma, or after one space, continues
            // the whole number before it: 96,500 and 96 500 are 96500.
            const bool afterComma = prev && prev->kind == Kind::Separator && prev->text == U"," &&
                                    prev->before.empty() && t.before.empty() && i >= 2 &&
                                    raw[i - 2].kind == Kind::Number;
            const bool afterSpace = prev && prev->kind == Kind::Number && t.before == U" ";
            if (lastWasJoinable && allDigits(digits) && t.text.size() == 3 && (afterComma || afterSpace)) {
                words.back() += digits;
                break;
            }
            emit(digits, allDigits(digits) && digits.size() <= 3, false);
            break;
        }
        case Kind::Operator: {
            const char32_t op = t.text[0];
            // A hyphen or dash between two words of prose joins or separates
            // them ("electro-chemical", "zymase — an enzyme"); it is no minus.
            if (op == U'-' && isProseWord(prev) && isProseWord(next)) break;
            // A sign belongs to what it stands before ("x = −1", "−b/a", "x = − 1")
            // when nothing it could be taken from comes before it.
            if ((op == U'-' || op == U'+') && !isTerm(prev) && next &&
                (next->kind == Kind::Number || isSingleLetter(*next))) {
                const std::string operand = next->kind == Kind::Number ? trimDecimal(utf8(next->text))
                                                                       : utf8(next->text);
                emit(op == U'-' ? "-" + operand : operand, false, next->kind == Kind::Word);
                ++i;
                break;
            }
            // An exponent on a letter is an index as students type it: m², m^2
            // and m2 are one unit. On a number it stays: 10⁸ is not 108.
            if (op == U'^' && lastWasWord) break;
            // A dash with nothing on either side is punctuation ("— …"); after
            // a formula it is a charge (OH⁻, Cu²⁺) and stays.
            auto operand = [](const Token *t, Kind bracket) {
                return t && (t->kind == Kind::Number || t->kind == Kind::Word || t->kind == bracket);
            };
            const Token *before = prev;  // the charge of OH⁻ comes after the exponent mark
            for (size_t j = i; before && before->kind == Kind::Operator && before->text == U"^";)
                before = --j ? &raw[j - 1] : nullptr;
            if ((op == U'-' || op == U'+') && !operand(before, Kind::Close) && !operand(next, Kind::Open)) break;
            emit(utf8(t.text), false, false);
            break;
        }
        }
    }
    return words;
}

MarkResult markAnswer(const MarkingScheme &scheme, const std::string &answer) {
    MarkResult result;
    result.maxScore = scheme.marks;
    const std::vector<std::string> words = markingWords(answer);
    std::vector<std::string> found, missing;
    double total = 0;
    for (const MarkPoint &p : scheme.points) {
        bool shown = !words.empty() && !p.evidence.empty();
        for (const auto &group : p.evidence) {
            if (!shown) break;
            shown = anyFound(words, group);
        }
        if (shown && anyFound(words, p.unless)) shown = false;
        const double awarded = shown ? p.marks : 0;
        total += awarded;
        result.points.push_back(PointResult{p.point, awarded, p.marks});
        (shown ? found : missing).push_back(p.point + " (" + marksText(p.marks) + ")");
    }
    result.score = std::min(total, scheme.marks);
    if (words.empty()) {
        result.feedback = "No answer was written, so no marks were awarded.";
        return result;
    }
    if (!found.empty()) result.feedback += "Found: " + joined(found) + ".";
    if (!missing.empty()) result.feedback += std::string(found.empty() ? "" : " ") + "Missing: " + joined(missing) + ".";
    return result;
}

}  // namespace zorvane
