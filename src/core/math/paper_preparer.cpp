/*
 * Pulls the formulas out of question and explanation text and queues them with the shared
 * Typesetter ahead of display. Question fields and explanations take separate extraction paths,
 * but both yield pairs of cleaned source and display flag. Those two values form the Typesetter's
 * key, so a view must derive them identically to reuse a prepared result.
 */
#include "paper_preparer.h"

#include "mixed_content.h"
#include "typesetter.h"

#include <QSet>

namespace zorvane::math {

namespace {

void collect(const QString &text, std::vector<std::pair<QString, bool>> &out)
{
    for (const ContentPart &part : splitMixedContent(text.trimmed())) {
        if (part.kind != ContentPart::Math)
            continue;
        const QString source = sanitizeLatex(strip(part.value));
        if (!source.isEmpty())
            out.emplace_back(source, isDisplayFormula(source));
    }
}

// Anything but a string adds nothing, so absent or oddly typed fields need no check by the caller.
void collectValue(const Json &value, std::vector<std::pair<QString, bool>> &out)
{
    if (value.is_string())
        collect(QString::fromStdString(value.get<std::string>()), out);
}

} // namespace

std::vector<std::pair<QString, bool>> formulasOfQuestion(const Json &question)
{
    std::vector<std::pair<QString, bool>> out;
    collectValue(json::at(question, "shared_stimulus"), out);
    collectValue(json::at(question, "question"), out);
    const Json &options = json::at(question, "options");
    // Object options hold the text directly as values; array options hold it under "value" in each
    // element.
    if (options.is_object()) {
        for (auto it = options.begin(); it != options.end(); ++it)
            collectValue(it.value(), out);
    } else if (options.is_array()) {
        for (const Json &o : options)
            collectValue(json::at(o, "value"), out);
    }
    return out;
}

std::vector<std::pair<QString, bool>> formulasOfExplanation(const QString &text)
{
    std::vector<std::pair<QString, bool>> out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !isLikelyTeX(trimmed))
        return out;
    for (const ContentPart &part : splitMixedContent(toMathJaxDoc(trimmed))) {
        if (part.kind != ContentPart::Math)
            continue;
        const QString source = sanitizeLatex(strip(part.value));
        if (source.isEmpty())
            continue;
        // Tests the part before stripping, since the delimiters alone can make a short formula
        // display here.
        const bool block = part.value.startsWith(QStringLiteral("\\[")) || part.value.startsWith(QStringLiteral("$$"));
        out.emplace_back(source, isDisplayFormula(source) || block);
    }
    return out;
}

// Call on the Typesetter's thread: request() uses its memory cache without a lock. The count
// covers distinct keys, including formulas already cached.
int preparePaper(const Json &questions, int firstIndex)
{
    if (!questions.is_array() || questions.empty())
        return 0;
    Typesetter *t = Typesetter::instance();
    QSet<QString> asked;
    int count = 0;
    const int n = int(questions.size());
    // The empty check above keeps n - 1 from going negative.
    const int first = qBound(0, firstIndex, n - 1);
    for (int step = 0; step < n; ++step) {
        // Wraps round: with n = 5 and first = 3 the order is 3, 4, 0, 1, 2.
        const int i = (first + step) % n;
        for (const auto &[tex, display] : formulasOfQuestion(questions[size_t(i)])) {
            const QString key = Typesetter::keyOf(tex, display);
            if (asked.contains(key))
                continue;
            asked.insert(key);
            t->request(tex, display, step == 0 ? Typesetter::Priority::Now : Typesetter::Priority::Later);
            ++count;
        }
    }
    return count;
}

} // namespace zorvane::math
