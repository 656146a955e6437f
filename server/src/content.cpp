/*
 * Loads the content directory into one Content value, refusing it at the first mistake, and
 * answers lookups on the result. loadContent reads the university patterns, the learning tracks,
 * the two pages and then the papers. Each paper passes through loadPaper, which hands its
 * questions to loadQuestion, while a Checker tied to the file throws ContentError with the field's
 * path. Loading also edits the paper's JSON: image names become URLs and explanations move out of
 * the document. The lookups rely on what loading establishes, above all papers sorted by unique
 * id.
 */
#include "content.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace zorvane {

// The base class is initialised before the members, so the message is built while file and field
// still hold their text; only then are they moved. An empty field drops its part, giving "papers:
// holds no paper files".
ContentError::ContentError(std::string file, std::string field, const std::string &problem)
    : std::runtime_error(file + (field.empty() ? std::string() : ": " + field) + ": " + problem),
      file_(std::move(file)),
      field_(std::move(field)) {}

// The common form for comparing names: outer white space is cut and letters are capitalised, so "
// Maths " becomes "MATHS". Text of white space alone gives an empty string, which the checks below
// use as their test for blank text. The casts to unsigned char are needed because isspace and
// toupper are undefined for negative char values.
std::string foldKey(const std::string &text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string out = text.substr(b, e - b);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Not symmetric: the hyphenated "POST-UTME" is a wildcard only as the asked value. Asked
// "post-utme", a paper of "Post_UTME_Abc" matches through its folded prefix "POST_UTME_"; asked
// "POST_UTME_ABC", only that one body matches.
bool examBodyMatches(const std::string &paperBody, const std::string &asked) {
    const std::string body = foldKey(paperBody);
    const std::string want = foldKey(asked);
    if (body == want) return true;
    // The practice hub asks for "POST-UTME" as a whole: every university's papers.
    return want == "POST-UTME" && body.rfind("POST_UTME_", 0) == 0;
}

// The pointer leads into the questions vector, so it lasts only while that vector is unchanged. An
// unknown number gives nullptr.
const Question *Paper::question(int number) const {
    for (const Question &q : questions)
        if (q.number == number) return &q;
    return nullptr;
}

// Binary search, correct only while papers are sorted by id, which loadContent does as its last
// step. lower_bound stops at the first id not below the wanted one, so the id must still be
// compared: with papers 3 and 7, asking for 5 lands on 7 and returns nullptr.
const Paper *Content::paper(int id) const {
    auto it = std::lower_bound(papers.begin(), papers.end(), id,
                               [](const Paper &p, int v) { return p.id < v; });
    return it != papers.end() && it->id == id ? &*it : nullptr;
}

// Spellings that fold alike count as one subject, shown as the first matching paper writes it; in
// a loaded Content that is the one with the lowest id. The body is tested before the insert, so
// another body's paper cannot use up a spelling.
std::vector<std::string> Content::subjects(const std::string &examBody) const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const Paper &p : papers)
        if (examBodyMatches(p.examBody, examBody) && seen.insert(foldKey(p.subject)).second)
            out.push_back(p.subject);
    std::sort(out.begin(), out.end());
    return out;
}

// The stable sort keeps papers of the same year in their stored order, which is by id after
// loading. The pointers lead into papers and must not outlive it or a change to it.
std::vector<const Paper *> Content::papersOf(const std::string &subject,
                                             const std::string &examBody) const {
    std::vector<const Paper *> out;
    for (const Paper &p : papers)
        if (examBodyMatches(p.examBody, examBody) && foldKey(p.subject) == foldKey(subject))
            out.push_back(&p);
    // Newest paper first, as a student looks for the latest years first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Paper *a, const Paper *b) { return a->year > b->year; });
    return out;
}

// The keys keep the author's spelling, so each is folded and compared in turn rather than looked
// up directly. The result points into tracks, or is nullptr when no topic matches.
const json *Content::track(const std::string &topic) const {
    const std::string want = foldKey(topic);
    for (auto it = tracks.begin(); it != tracks.end(); ++it)
        if (foldKey(it.key()) == want) return &it.value();
    return nullptr;
}

namespace {

// The real path opens the file, while SHOWN is the name that appears in the error, relative to the
// content directory.
std::string readFile(const fs::path &path, const std::string &shown) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(shown, "", "cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Turns the parser's own exception into a ContentError, so a caller handles one error type and
// sees which file is broken. An empty file fails here too, as it is not valid JSON.
json readJson(const fs::path &path, const std::string &shown) {
    const std::string text = readFile(path, shown);
    try {
        return json::parse(text);
    } catch (const json::parse_error &e) {
        throw ContentError(shown, "", std::string("is not valid JSON (") + e.what() + ")");
    }
}

// Checks one content file; every failure names the field by its path in the file.
class Checker {
public:
    // The checks return the value they were given, or its converted form, so calls nest:
    // c.list(c.member(obj, key, path), field) finds, checks and yields a list in one expression.
    explicit Checker(std::string file) : file_(std::move(file)) {}

    // Being noreturn lets the checks carry on after a failed test without an else branch; code
    // after a call to fail may rely on the condition having held.
    [[noreturn]] void fail(const std::string &field, const std::string &problem) const {
        throw ContentError(file_, field, problem);
    }

    // J is deduced as json or const json, so the same check serves read-only walks and the places
    // that edit the document through the returned reference.
    template <class J>
    J &object(J &v, const std::string &field) const {
        if (!v.is_object()) fail(field, "must be an object");
        return v;
    }
    template <class J>
    J &list(J &v, const std::string &field, bool nonEmpty = false) const {
        if (!v.is_array()) fail(field, "must be a list");
        if (nonEmpty && v.empty()) fail(field, "must not be empty");
        return v;
    }
    // Text of white space alone counts as empty unless nonEmpty is false, but the returned text is
    // not trimmed. The math delimiters are checked in either case.
    std::string text(const json &v, const std::string &field, bool nonEmpty = true) const {
        if (!v.is_string()) fail(field, "must be a text");
        std::string s = v.get<std::string>();
        if (nonEmpty && foldKey(s).empty()) fail(field, "must not be empty");
        checkTex(s, field);
        return s;
    }
    // The upper limit keeps the value within a 32-bit int, so the cast loses nothing. A number
    // written 3.0 is refused, because the parser stores it as floating point.
    int integer(const json &v, const std::string &field, int min) const {
        if (!v.is_number_integer()) fail(field, "must be a whole number");
        const long long n = v.get<long long>();
        if (n < min || n > 1000000000) fail(field, "is out of range");
        return static_cast<int>(n);
    }
    // PATH is the prefix in front of the key, with its final dot ("document.meta."), or empty at
    // the top of the file. A null value counts as missing, so callers never receive null from
    // here.
    template <class J>
    J &member(J &obj, const std::string &key, const std::string &path) const {
        if (!obj.contains(key) || obj.at(key).is_null()) fail(path + key, "is missing");
        return obj.at(key);
    }

    // Catches the common authoring slips in mixed text: an unpaired $ or \( \) or \[ \].
    void checkTex(const std::string &s, const std::string &field) const {
        // The two open counts may only be 0 or 1, since math does not nest: a second "\(" makes 2
        // and a leading "\)" makes -1, and both fail at once. Dollars are merely counted.
        int dollars = 0, openParen = 0, openBracket = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // A backslash is read together with the character after it. A lone one at the end of
            // the text falls through and is ignored.
            if (s[i] == '\\' && i + 1 < s.size()) {
                const char n = s[i + 1];
                if (n == '(') ++openParen;
                else if (n == ')') --openParen;
                else if (n == '[') ++openBracket;
                else if (n == ']') --openBracket;
                else if (n == '$') { ++i; continue; }
                if (openParen < 0 || openBracket < 0 || openParen > 1 || openBracket > 1)
                    fail(field, "has unbalanced \\( \\) or \\[ \\] math delimiters");
                // Skips the escaped character, so in "\\(" the second backslash is not taken as
                // the start of a "\(" delimiter.
                ++i;
                continue;
            }
            if (s[i] == '$') ++dollars;
        }
        // An even count passes, so "$x$" (2) and "$$x$$" (4) are fine while "costs $5" (1) fails;
        // a literal dollar sign has to be written "\$".
        if (dollars % 2 != 0) fail(field, "has an unpaired $ math delimiter");
        if (openParen != 0 || openBracket != 0)
            fail(field, "has unbalanced \\( \\) or \\[ \\] math delimiters");
    }

private:
    std::string file_;
};

// Fractions such as 0.5 are accepted. The test is written as !(marks > 0) so that a NaN would be
// refused as well.
double positiveMarks(const Checker &c, const json &v, const std::string &field) {
    if (!v.is_number()) c.fail(field, "must be a number");
    const double marks = v.get<double>();
    if (!(marks > 0) || marks > 100) c.fail(field, "must be more than 0 and at most 100");
    return marks;
}

// Accepts a non-empty list of texts and names a bad one by its index, as in "evidence[0][2]".
std::vector<std::string> phrases(const Checker &c, const json &v, const std::string &field) {
    c.list(v, field, true);
    std::vector<std::string> out;
    for (size_t k = 0; k < v.size(); ++k) {
        const std::string f = field + "[" + std::to_string(k) + "]";
        std::string phrase = c.text(v[k], f);
        // A phrase of only punctuation would never be found, and the point with it never awarded.
        if (markingWords(phrase).empty()) c.fail(f, "has no letters or digits to look for");
        out.push_back(std::move(phrase));
    }
    return out;
}

// "marks" and "marking_scheme" of a model answer entry: the points, their marks
// adding up to the part's maximum, and the phrases that show each.
MarkingScheme markingScheme(const Checker &c, const json &entry, const std::string &path) {
    MarkingScheme scheme;
    // Marks are read before the points because the sum of the points is compared with them at the
    // end.
    scheme.marks = positiveMarks(c, c.member(entry, "marks", path + "."), path + ".marks");
    const std::string sp = path + ".marking_scheme";
    const json &points = c.list(c.member(entry, "marking_scheme", path + "."), sp, true);
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string pp = sp + "[" + std::to_string(i) + "]";
        c.object(points[i], pp);
        MarkPoint point;
        point.point = c.text(c.member(points[i], "point", pp + "."), pp + ".point");
        point.marks = positiveMarks(c, c.member(points[i], "marks", pp + "."), pp + ".marks");
        // Evidence has two levels: a list of groups, each itself a list of phrases. Neither level
        // may be empty.
        const json &groups = c.list(c.member(points[i], "evidence", pp + "."), pp + ".evidence", true);
        for (size_t g = 0; g < groups.size(); ++g)
            point.evidence.push_back(phrases(c, groups[g], pp + ".evidence[" + std::to_string(g) + "]"));
        // Optional, but when the key is present it must hold at least one usable phrase.
        if (points[i].contains("unless")) point.unless = phrases(c, points[i]["unless"], pp + ".unless");
        sum += point.marks;
        scheme.points.push_back(std::move(point));
    }
    // Compared with a tolerance because decimal fractions are not exact in a double: ten points of
    // 0.1 add up to 0.9999999999999999, which must still equal 1. The numbers are printed through
    // json so that they read 2.5 and not 2.500000.
    if (std::fabs(sum - scheme.marks) > 1e-9)
        c.fail(sp, "its points' marks add up to " + json(sum).dump() + ", not to the part's marks " +
                       json(scheme.marks).dump());
    return scheme;
}

// Looks only at the eight signature bytes, not at the rest of the image. A file that is shorter or
// cannot be opened gives a smaller gcount and so false.
bool isPng(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    return in.gcount() == 8 && std::string(sig, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

// Checks an image name and returns its public URL, and also records the URL and its file in
// content.images. Two uses of one name produce the same URL and share one entry.
std::string imageUrl(const Checker &c, const json &v, const std::string &field,
                     const fs::path &dir, Content &content) {
    // text() refuses an empty name, which the look at name[0] below depends on.
    const std::string name = c.text(v, field);
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.')
        c.fail(field, "must be a plain file name inside images/");
    const fs::path file = dir / "images" / name;
    if (!fs::is_regular_file(file)) c.fail(field, "names images/" + name + ", which does not exist");
    if (!isPng(file)) c.fail(field, "names images/" + name + ", which is not a PNG image");
    const std::string url = std::string(kImageBase) + name;
    content.images[url] = file;
    return url;
}

const char *kLetters[] = {"A", "B", "C", "D", "E"};

// The comparison is exact, so "a", " A" and "AB" are all refused.
bool isLetter(const std::string &s) {
    return std::any_of(std::begin(kLetters), std::end(kLetters), [&](const char *l) { return s == l; });
}

// Needs paper.isTheory to be set already, as it decides which fields are required. NUMBERS is
// shared by all sections of the paper and is used again to check the assets. Q is not const
// because its explanation is taken out at the end.
void loadQuestion(const Checker &c, json &q, const std::string &path, Paper &paper,
                  std::set<int> &numbers) {
    c.object(q, path);
    Question out;
    out.number = c.integer(c.member(q, "number", path + "."), path + ".number", 1);
    // Tested before the order check below, so that a repeated number gets the more exact message.
    if (!numbers.insert(out.number).second)
        c.fail(path + ".number", "repeats question number " + std::to_string(out.number));
    // A student meets the records in this order, across sections: the numbers
    // must read 1, 2, 3 ... so Q6 is never followed by Q12 and then Q4.
    const int expected = static_cast<int>(paper.questions.size()) + 1;
    if (out.number != expected)
        c.fail(path + ".number", "is " + std::to_string(out.number) + " where the paper, read in order across its sections, "
                                 "reaches question " + std::to_string(expected) + " (reorder the records; do not renumber)");
    c.text(c.member(q, "question", path + "."), path + ".question");
    if (q.contains("shared_stimulus")) c.text(q["shared_stimulus"], path + ".shared_stimulus");

    // "topics" takes precedence over "topic", and its first entry becomes the question's topic;
    // the others stay in the document.
    if (q.contains("topics")) {
        const json &topics = c.list(q["topics"], path + ".topics", true);
        for (size_t i = 0; i < topics.size(); ++i)
            c.text(topics[i], path + ".topics[" + std::to_string(i) + "]");
        out.topic = topics[0].get<std::string>();
    } else if (q.contains("topic")) {
        out.topic = c.text(q["topic"], path + ".topic");
    } else {
        c.fail(path + ".topics", "is missing (give \"topics\" or \"topic\")");
    }

    // A theory question contributes one key for each part that is answered. Question 2 gives "2"
    // without parts, "2.a" for a part with no children, and "2.a.i" for a child; a part with
    // children gets no key of its own. Model answers must use these exact keys.
    if (paper.isTheory) {
        const std::string base = std::to_string(out.number);
        if (q.contains("sub_questions")) {
            const json &subs = c.list(q["sub_questions"], path + ".sub_questions", true);
            for (size_t i = 0; i < subs.size(); ++i) {
                const std::string sp = path + ".sub_questions[" + std::to_string(i) + "]";
                c.object(subs[i], sp);
                const std::string label = c.text(c.member(subs[i], "label", sp + "."), sp + ".label");
                if (subs[i].contains("children")) {
                    const json &kids = c.list(subs[i]["children"], sp + ".children", true);
                    for (size_t k = 0; k < kids.size(); ++k) {
                        const std::string kp = sp + ".children[" + std::to_string(k) + "]";
                        c.object(kids[k], kp);
                        paper.theoryKeys.push_back(base + "." + label + "." +
                                                   c.text(c.member(kids[k], "label", kp + "."), kp + ".label"));
                    }
                } else {
                    paper.theoryKeys.push_back(base + "." + label);
                }
            }
        } else {
            paper.theoryKeys.push_back(base);
        }
        if (q.contains("explanation")) out.explanation = c.text(q["explanation"], path + ".explanation");
    } else {
        // Both shapes, {"A": "text"} and [{"key": "A", "value": "text"}], fill the same set of
        // letters, so the checks after them need not know which was used.
        const json &options = c.member(q, "options", path + ".");
        std::set<std::string> keys;
        if (options.is_object()) {
            for (auto it = options.begin(); it != options.end(); ++it) {
                const std::string op = path + ".options." + it.key();
                if (!isLetter(it.key())) c.fail(op, "option keys must be one of A to E");
                // The last argument lets an option's text be empty, though it must still be a
                // text.
                c.text(it.value(), op, false);
                keys.insert(it.key());
            }
        } else if (options.is_array()) {
            for (size_t i = 0; i < options.size(); ++i) {
                const std::string op = path + ".options[" + std::to_string(i) + "]";
                c.object(options[i], op);
                const std::string key = c.text(c.member(options[i], "key", op + "."), op + ".key");
                if (!isLetter(key)) c.fail(op + ".key", "must be one of A to E");
                // Only the list shape needs this test, since a parsed JSON object holds each key
                // once.
                if (!keys.insert(key).second) c.fail(op + ".key", "repeats option " + key);
                c.text(c.member(options[i], "value", op + "."), op + ".value", false);
            }
        } else {
            c.fail(path + ".options", "must be an object (letter -> text) or a list of {key, value}");
        }
        if (keys.size() < 2) c.fail(path + ".options", "must offer at least two options");
        out.answer = c.text(c.member(q, "answer", path + "."), path + ".answer");
        // Runs after the options are collected, and compares letters exactly: answer "E" fails
        // when the options stop at D.
        if (!keys.count(out.answer))
            c.fail(path + ".answer", "\"" + out.answer + "\" is not one of the question's options");
        // Required for objective questions, whereas a theory question may leave it out.
        out.explanation = c.text(c.member(q, "explanation", path + "."), path + ".explanation");
    }
    // The explanation is served by its own endpoint; the paper document carries the rest.
    q.erase("explanation");
    // Stored last, after every check on the question has passed; the size of this vector sets the
    // number expected next.
    paper.questions.push_back(std::move(out));
}

// Order matters here: the paper's type comes before its questions, and the questions come before
// the assets and model answers that refer to them.
Paper loadPaper(const fs::path &dir, const fs::path &file, Content &content) {
    // The path relative to the content directory with forward slashes, such as "papers/x.json",
    // used in errors and kept as paper.file.
    const std::string shown = fs::relative(file, dir).generic_string();
    const Checker c(shown);
    json top = readJson(file, shown);
    c.object(top, "");
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != "document" && it.key() != "assets" && it.key() != "model_answers")
            c.fail(it.key(), "is not a known key (document, assets, model_answers)");

    Paper paper;
    paper.file = shown;
    // A copy, so the edits made below through doc, meta and body change what the paper carries and
    // not the parsed file.
    paper.document = c.member(top, "document", "");
    json &doc = paper.document;
    c.object(doc, "document");

    // The document may hold its paper fields in "meta" or at the top, and its
    // sections inside "content" or at the top: the app reads all these shapes.
    const bool hasMeta = doc.contains("meta") && !doc["meta"].is_null();
    const bool hasContent = doc.contains("content") && !doc["content"].is_null();
    // Both references may name doc itself, when it has neither wrapper. The contains tests come
    // first because operator[] on a missing key would insert a null into the document.
    json &meta = hasMeta ? doc["meta"] : doc;
    json &body = hasContent ? doc["content"] : doc;
    const std::string metaPath = hasMeta ? "document.meta." : "document.";
    const std::string bodyPath = hasContent ? "document.content." : "document.";
    // The path variables end in a dot for use as prefixes; it is cut off here to name the object
    // itself.
    c.object(meta, metaPath.substr(0, metaPath.size() - 1));
    c.object(body, bodyPath.substr(0, bodyPath.size() - 1));

    paper.id = c.integer(c.member(meta, "id", metaPath), metaPath + "id", 1);
    // "exam_body" is preferred; "exam" is read only when the former is absent or null, and is then
    // required.
    if (meta.contains("exam_body") && !meta["exam_body"].is_null())
        paper.examBody = c.text(meta["exam_body"], metaPath + "exam_body");
    else
        paper.examBody = c.text(c.member(meta, "exam", metaPath), metaPath + "exam");
    paper.subject = c.text(c.member(meta, "subject", metaPath), metaPath + "subject");
    paper.year = c.integer(c.member(meta, "year", metaPath), metaPath + "year", 1900);
    paper.paperType = meta.contains("paper_type")
                          ? c.text(meta["paper_type"], metaPath + "paper_type")
                          : std::string("Objective");
    {
        std::string kind = paper.paperType;
        for (char &ch : kind) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Any type other than "objective" or "mcq", in whatever case, makes a theory paper. Only
        // the local copy is put in lower case; paperType keeps the author's spelling.
        paper.isTheory = kind != "objective" && kind != "mcq";
    }
    if (meta.contains("duration_minutes"))
        c.integer(meta["duration_minutes"], metaPath + "duration_minutes", 1);

    // Source images sit in the content's meta (or the top-level meta when the
    // document is its own content); authors name files, the service publishes URLs.
    json *sourceHolder = nullptr;
    std::string sourcePath;
    // When the document has no "content", body is the document, so this finds the top-level meta.
    if (body.contains("meta") && body["meta"].is_object()) {
        sourceHolder = &body["meta"];
        sourcePath = bodyPath + "meta.source_images";
    }
    if (sourceHolder && sourceHolder->contains("source_images")) {
        // Edited in place: each file name in the paper's document is replaced by its URL.
        json &imgs = (*sourceHolder)["source_images"];
        c.list(imgs, sourcePath);
        for (size_t i = 0; i < imgs.size(); ++i)
            imgs[i] = imageUrl(c, imgs[i], sourcePath + "[" + std::to_string(i) + "]", dir, content);
    }

    json &sections = c.list(c.member(body, "sections", bodyPath), bodyPath + "sections", true);
    // Declared outside the loop so that numbering runs on from one section to the next.
    std::set<int> numbers;
    for (size_t s = 0; s < sections.size(); ++s) {
        const std::string sp = bodyPath + "sections[" + std::to_string(s) + "]";
        c.object(sections[s], sp);
        json &qs = c.list(c.member(sections[s], "questions", sp + "."), sp + ".questions", true);
        for (size_t i = 0; i < qs.size(); ++i)
            loadQuestion(c, qs[i], sp + ".questions[" + std::to_string(i) + "]", paper, numbers);
    }

    paper.assets = json::array();
    if (top.contains("assets")) {
        const json &assets = c.list(top["assets"], "assets");
        for (size_t i = 0; i < assets.size(); ++i) {
            const std::string ap = "assets[" + std::to_string(i) + "]";
            c.object(assets[i], ap);
            const std::string scope = c.text(c.member(assets[i], "scope", ap + "."), ap + ".scope");
            if (scope != "question" && scope != "option") c.fail(ap + ".scope", "must be \"question\" or \"option\"");
            const int number = c.integer(c.member(assets[i], "question_number", ap + "."), ap + ".question_number", 1);
            // Depends on all questions having been loaded, since only then is the set of numbers
            // complete.
            if (!numbers.count(number)) c.fail(ap + ".question_number", "names no question of this paper");
            // Built afresh from checked fields instead of copied, so extra keys in the author's
            // asset are not carried over.
            json record = json::object();
            // Ids count from 1 by position in the list, so reordering the assets changes them.
            record["id"] = static_cast<int>(i + 1);
            record["scope"] = scope;
            record["question_number"] = number;
            if (scope == "option") {
                const std::string key = c.text(c.member(assets[i], "option_key", ap + "."), ap + ".option_key");
                if (!isLetter(key)) c.fail(ap + ".option_key", "must be one of A to E");
                record["option_key"] = key;
            }
            record["asset_url"] = imageUrl(c, c.member(assets[i], "image", ap + "."), ap + ".image", dir, content);
            paper.assets.push_back(std::move(record));
        }
    }

    paper.modelAnswers = json::array();
    if (top.contains("model_answers")) {
        if (!paper.isTheory) c.fail("model_answers", "only theory papers carry model answers");
        const json &answers = c.list(top["model_answers"], "model_answers");
        for (size_t i = 0; i < answers.size(); ++i) {
            const std::string mp = "model_answers[" + std::to_string(i) + "]";
            c.object(answers[i], mp);
            const std::string key = c.text(c.member(answers[i], "question_key", mp + "."), mp + ".question_key");
            if (std::find(paper.theoryKeys.begin(), paper.theoryKeys.end(), key) == paper.theoryKeys.end())
                c.fail(mp + ".question_key", "\"" + key + "\" is not a part of any question of this paper");
            const json &model = c.member(answers[i], "model_answer", mp + ".");
            // The model answer may be plain text or an object with an "answer" text.
            if (model.is_object()) c.text(c.member(model, "answer", mp + ".model_answer."), mp + ".model_answer.answer");
            else c.text(model, mp + ".model_answer");
            // Both lists are optional, but one that is present must not be empty.
            for (const char *listKey : {"step_by_step_solution", "common_mistakes"}) {
                if (!answers[i].contains(listKey)) continue;
                const json &l = c.list(answers[i][listKey], mp + "." + listKey, true);
                for (size_t k = 0; k < l.size(); ++k)
                    c.text(l[k], mp + "." + listKey + "[" + std::to_string(k) + "]");
            }
            // Read from the original record, before the copy below loses its marks.
            paper.markingSchemes[key] = markingScheme(c, answers[i], mp);
            // The copy without marks and scheme goes into modelAnswers; the scheme itself is kept
            // apart in markingSchemes under the question key.
            json served = answers[i];
            served.erase("marks");
            served.erase("marking_scheme");
            paper.modelAnswers.push_back(std::move(served));
        }
    }
    // The stand-in marks theory answers: every part a student can answer needs
    // the scheme it is marked against.
    for (const std::string &key : paper.theoryKeys)
        if (!paper.markingSchemes.count(key))
            c.fail("model_answers", "part \"" + key + "\" has no model answer with a marking scheme");

    // A short summary of the paper, with the same field names whichever shape the document uses.
    // The duration appears only when the author gave one.
    paper.row = json::object();
    paper.row["id"] = paper.id;
    paper.row["exam_body"] = paper.examBody;
    paper.row["subject"] = paper.subject;
    paper.row["paper_type"] = paper.paperType;
    paper.row["year"] = paper.year;
    if (meta.contains("duration_minutes")) paper.row["duration_minutes"] = meta["duration_minutes"];
    paper.row["question_count"] = static_cast<int>(paper.questions.size());
    return paper;
}

void checkPatterns(const json &patterns, const std::string &shown) {
    const Checker c(shown);
    c.object(patterns, "");
    for (auto it = patterns.begin(); it != patterns.end(); ++it) {
        const std::string p = it.key();
        if (foldKey(p).empty()) c.fail(p, "a university key must not be empty");
        c.object(it.value(), p);
        const json &u = it.value();
        c.text(c.member(u, "full_name", p + "."), p + ".full_name");
        const std::string logic = c.text(c.member(u, "logic", p + "."), p + ".logic");
        // The subject list may be empty only when the logic is "jamb_matched"; the key itself must
        // be there in either case.
        const json &subjects = c.list(c.member(u, "subjects", p + "."), p + ".subjects", logic != "jamb_matched");
        for (size_t i = 0; i < subjects.size(); ++i) c.text(subjects[i], p + ".subjects[" + std::to_string(i) + "]");
        if (u.contains("duration_minutes")) c.integer(u["duration_minutes"], p + ".duration_minutes", 1);
        // Each entry under "count" must be a whole number of at least 1, whatever its key.
        if (u.contains("count")) {
            const json &count = c.object(u["count"], p + ".count");
            for (auto ci = count.begin(); ci != count.end(); ++ci)
                c.integer(ci.value(), p + ".count." + ci.key(), 1);
        }
    }
}

// Called for the main tracks file and for each additional one, so SHOWN tells their errors apart.
// A topic may have an empty list of resources, but not lack the list.
void checkTracks(const json &tracks, const std::string &shown) {
    const Checker c(shown);
    c.object(tracks, "");
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        const std::string p = it.key();
        c.object(it.value(), p);
        c.text(c.member(it.value(), "summary", p + "."), p + ".summary");
        const json &res = c.list(c.member(it.value(), "resources", p + "."), p + ".resources");
        for (size_t i = 0; i < res.size(); ++i) {
            const std::string rp = p + ".resources[" + std::to_string(i) + "]";
            c.object(res[i], rp);
            const std::string type = c.text(c.member(res[i], "type", rp + "."), rp + ".type");
            if (type != "video" && type != "article") c.fail(rp + ".type", "must be \"video\" or \"article\"");
            c.text(c.member(res[i], "title", rp + "."), rp + ".title");
            c.text(c.member(res[i], "platform", rp + "."), rp + ".platform");
            const std::string url = c.text(c.member(res[i], "url", rp + "."), rp + ".url");
            if (url.rfind("https://", 0) != 0) c.fail(rp + ".url", "must be an https address");
        }
    }
}

}  // namespace

// Throws at the first problem, so a caller gets either a complete Content or none.
Content loadContent(const fs::path &dir) {
    if (!fs::is_directory(dir)) throw ContentError(dir.string(), "", "is not a readable directory");
    Content content;

    // Patterns are loaded before the papers because each POST_UTME_ paper is checked against them
    // below.
    content.patterns = readJson(dir / "patterns.json", "patterns.json");
    checkPatterns(content.patterns, "patterns.json");
    content.tracks = readJson(dir / "learning_tracks.json", "learning_tracks.json");
    checkTracks(content.tracks, "learning_tracks.json");
    // Further tracks may sit in learning_tracks/*.json, one file per subject area,
    // so authors of different subjects never edit the same file.
    const fs::path tracksDir = dir / "learning_tracks";
    if (fs::is_directory(tracksDir)) {
        std::vector<fs::path> trackFiles;
        for (const auto &entry : fs::directory_iterator(tracksDir))
            if (entry.is_regular_file() && entry.path().extension() == ".json") trackFiles.push_back(entry.path());
        // directory_iterator gives no fixed order; sorting makes the merge, and which file is
        // blamed for a repeated topic, the same on each run.
        std::sort(trackFiles.begin(), trackFiles.end());
        for (const fs::path &f : trackFiles) {
            const std::string shown = "learning_tracks/" + f.filename().string();
            const json more = readJson(f, shown);
            checkTracks(more, shown);
            for (auto it = more.begin(); it != more.end(); ++it) {
                if (content.tracks.contains(it.key()))
                    throw ContentError(shown, it.key(), "repeats a topic that already has a learning track");
                // Merged into the one tracks object, so lookups do not depend on which file a
                // topic came from.
                content.tracks[it.key()] = it.value();
            }
        }
    }
    content.termsPage = readFile(dir / "pages" / "tandc.html", "pages/tandc.html");
    content.privacyPage = readFile(dir / "pages" / "privacy_policy.html", "pages/privacy_policy.html");

    const fs::path papersDir = dir / "papers";
    if (!fs::is_directory(papersDir)) throw ContentError("papers", "", "is not a readable directory");
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(papersDir))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Sorted so that, of two papers with the same id, the later file name is the one reported as
    // the repeat.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw ContentError("papers", "", "holds no paper files");

    for (const fs::path &f : files) {
        Paper p = loadPaper(dir, f, content);
        for (const Paper &other : content.papers)
            if (other.id == p.id)
                throw ContentError(p.file, "id", "repeats paper id " + std::to_string(p.id) + " of " + other.file);
        // Only bodies with this prefix must match a university; others are accepted as written.
        const std::string body = foldKey(p.examBody);
        if (body.rfind("POST_UTME_", 0) == 0) {
            bool known = false;
            for (auto it = content.patterns.begin(); it != content.patterns.end(); ++it) {
                // Rebuilds the body a key stands for: "Abc State" becomes "POST_UTME_Abc_State"
                // and folds to "POST_UTME_ABC_STATE", which is compared with the paper's folded
                // body.
                std::string code = "POST_UTME_" + it.key();
                std::replace(code.begin(), code.end(), ' ', '_');
                known = known || foldKey(code) == body;
            }
            if (!known) throw ContentError(p.file, "exam_body", p.examBody + " matches no university of patterns.json");
        }
        content.papers.push_back(std::move(p));
    }
    // Establishes the order that Content::paper searches by. It has to come after the last paper
    // is added, and before any pointer to a paper is handed out, since sorting moves them.
    std::sort(content.papers.begin(), content.papers.end(),
              [](const Paper &a, const Paper &b) { return a.id < b.id; });
    return content;
}

}  // namespace zorvane
