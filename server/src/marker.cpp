#include "marker.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zorvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool allDigits(const std::string &s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); }

struct Token {
    std::string text;
    bool number = false;
    std::string before;  // what separated it from the previous token
};

std::vector<Token> tokens(const std::string &text) {
    std::vector<Token> out;
    std::string gap;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\\' && i + 1 < n && isLetter(text[i + 1])) {
            // A TeX command (\mathrm, \times, \ce) is markup, not a word of the answer.
            gap += ' ';
            ++i;
            while (i < n && isLetter(text[i])) ++i;
            continue;
        }
        // A minus sign right before a number, and not between two terms, is the
        // number's sign: "x = -1" is not "x = 1", while "x - 1" and "3-1" are two numbers.
        const size_t minusBytes = c == '-' ? 1 : text.compare(i, 3, "\xE2\x88\x92") == 0 ? 3 : 0;
        if (minusBytes && i + minusBytes < n && isDigit(text[i + minusBytes]) &&
            (i == 0 || (!isLetter(text[i - 1]) && !isDigit(text[i - 1]) && text[i - 1] != ')'))) {
            i += minusBytes;
            Token t{"-", true, gap};
            while (i < n && (isDigit(text[i]) || (text[i] == '.' && i + 1 < n && isDigit(text[i + 1]))))
                t.text += text[i++];
            out.push_back(std::move(t));
            gap.clear();
            continue;
        }
        if (isLetter(c)) {
            Token t{"", false, gap};
            while (i < n && isLetter(text[i]))
                t.text += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
            out.push_back(std::move(t));
            gap.clear();
        } else if (isDigit(c)) {
            Token t{"", true, gap};
            while (i < n && (isDigit(text[i]) || (text[i] == '.' && i + 1 < n && isDigit(text[i + 1]) && !t.text.empty())))
                t.text += text[i++];
            out.push_back(std::move(t));
            gap.clear();
        } else {
            gap += c;
            ++i;
        }
    }
    return out;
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
    std::vector<Token> raw = tokens(text);
    std::vector<std::string> words;
    words.reserve(raw.size());
    bool lastWasJoinable = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const Token &t = raw[i];
        if (!t.number) {
            words.push_back(fold(t.text));
            lastWasJoinable = false;
            continue;
        }
        // A group of three digits after a comma or one space continues the number
        // before it when that is a whole number of at most three digits so far
        // (or already such a joined number): 96,500 and 96 500 are 96500.
        const bool joins = !words.empty() && lastWasJoinable && allDigits(t.text) && t.text.size() == 3 &&
                           (t.before == "," || t.before == " ");
        if (joins) {
            words.back() += t.text;
            continue;
        }
        words.push_back(trimDecimal(t.text));
        lastWasJoinable = allDigits(t.text) && t.text.size() <= 3;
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
