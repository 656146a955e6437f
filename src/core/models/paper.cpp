/*
 * Parses a service document into a Paper, scores answers against it and reads the lookup fields of
 * single question records. Parsing first settles where the paper fields and the sections live,
 * then gathers the questions of all sections into one flat list, and last reads the descriptive
 * fields. A wrong structure or a text field of the wrong type ends in refuse, while odd numbers
 * fall back to defaults. Scoring and the free functions work on the records as stored, so they do
 * their own key lookups.
 */
#include "paper.h"

#include "core/errors/errors.h"

namespace zorvane {

namespace {

[[noreturn]] void refuse(const QString &what)
{
    throw FormatError(QStringLiteral("not a paper: ") + what);
}

// Treats a null value like a missing key. The pointer refers into the given object and is valid
// only as long as that object lives unchanged.
const Json *present(const Json &object, std::string_view key)
{
    const Json &v = json::at(object, key);
    return v.is_null() ? nullptr : &v;
}

QString textField(const Json &object, std::string_view key, const QString &fallback)
{
    const Json *v = present(object, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        refuse(QStringLiteral("\"%1\" is not text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return QString::fromStdString(v->get<std::string>());
}

} // namespace

Paper Paper::fromJson(const Json &document)
{
    Paper paper;
    const Json *metaValue = present(document, "meta");
    // Without a "meta" the document itself serves as the meta, so the check below also refuses a
    // document that is not an object.
    const Json &meta = metaValue ? *metaValue : document;
    if (!meta.is_object())
        refuse(QStringLiteral("its meta is not an object"));
    const Json *contentValue = present(document, "content");
    const Json &content = contentValue ? *contentValue : document;

    // Content that is not an object, or has no "sections", leaves the paper without questions
    // instead of failing, which lets the row of a paper list parse.
    if (content.is_object()) {
        const Json &contentMeta = json::at(content, "meta");
        const Json &images = json::at(contentMeta, "source_images");
        if (contentMeta.is_object() && images.is_array())
            for (const Json &image : images)
                paper.sourceImages << json::qTextForm(image);

        if (const Json *sections = present(content, "sections")) {
            if (!sections->is_array())
                refuse(QStringLiteral("\"sections\" is not a list"));
            for (const Json &section : *sections) {
                if (!section.is_object())
                    refuse(QStringLiteral("a section is not an object"));
                // A section without questions is skipped, but one whose "questions" is of another
                // type fails the whole paper.
                const Json *questions = present(section, "questions");
                if (!questions)
                    continue;
                if (!questions->is_array())
                    refuse(QStringLiteral("a section's \"questions\" is not a list"));
                for (const Json &question : *questions) {
                    if (!question.is_object())
                        refuse(QStringLiteral("a question is not an object"));
                    // Records are copied in document order across sections; the section they came
                    // from is not kept.
                    paper.questions.push_back(question);
                }
            }
        }
    }

    paper.id = json::readInt(json::at(meta, "id"), 0);
    const QString unknown = QStringLiteral("Unknown");
    // "exam" is consulted only when "exam_body" is missing or null; an "exam_body" that is not
    // text throws rather than falling back.
    paper.examBody = present(meta, "exam_body") ? textField(meta, "exam_body", unknown) : textField(meta, "exam", unknown);
    paper.subject = textField(meta, "subject", unknown);
    paper.paperType = textField(meta, "paper_type", QStringLiteral("Objective"));
    paper.year = json::readInt(json::at(meta, "year"), 0);
    // The upper limit is 1440 minutes, so 90 is kept while 2000 becomes 40.
    paper.durationMinutes = json::readIntIn(json::at(meta, "duration_minutes"), 0, 24 * 60, 40);
    // A negative or unreadable count leaves the field unset, which stays distinct from a listed
    // count of 0.
    if (const std::optional<qint64> count = json::intOf(json::at(meta, "question_count")); count && *count >= 0)
        paper.listedQuestionCount = count;
    return paper;
}

int Paper::calculateScore(const AnswerMap &answers) const
{
    static const QStringList scorable{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                      QStringLiteral("D"), QStringLiteral("E")};
    int correct = 0;
    for (const Json &record : questions) {
        // A number that does not read as an integer counts as 0, as the score has always read it.
        const QString *chosen = answers.find(questionNumber(record).value_or(0));
        // Unanswered questions and letters outside the list, such as "F" or a lower-case "a", earn
        // nothing.
        if (!chosen || !scorable.contains(*chosen))
            continue;
        const Json &answer = json::at(record, "answer");
        // No trimming or case folding is done on the record's side: an "answer" of "b" or "B "
        // does not match a chosen "B".
        if (answer.is_string() && QString::fromStdString(answer.get<std::string>()) == *chosen)
            ++correct;
    }
    return correct;
}

std::optional<qint64> questionNumber(const Json &record)
{
    return json::intOf(json::at(record, "number"));
}

std::optional<qint64> serviceQuestionNumber(const Json &record)
{
    // A mock's question renumbered to 5 with "original_number" 37 gives 37 here, but 5 from
    // questionNumber. Use this one when talking to the service and the other for answers kept on
    // the device.
    if (const std::optional<qint64> original = json::intOf(json::at(record, "original_number")))
        return original;
    return questionNumber(record);
}

QString questionTopic(const Json &record)
{
    const Json &topics = json::at(record, "topics");
    // An empty "topics" list falls through to "topic" instead of giving an empty name.
    if (topics.is_array() && !topics.empty())
        return json::qTextForm(topics.front());
    const Json &topic = json::at(record, "topic");
    if (!topic.is_null())
        return json::qTextForm(topic);
    return QStringLiteral("General");
}

} // namespace zorvane
