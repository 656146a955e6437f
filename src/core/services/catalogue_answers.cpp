/*
 * Turns the catalogue's JSON into subject names, checked lists and Paper objects, and throws when
 * a subject answer or a list has a shape it does not accept. A freshly fetched paper list passes
 * through arrayOfObjects before papersOf, so Paper::fromJson is then given objects only.
 */
#include "catalogue_answers.h"

#include "core/errors/errors.h"

namespace zorvane {

QStringList subjectsOfAnswer(const Json &answer)
{
    QStringList out;
    // The first element decides how the whole array is read: a string means plain names, anything
    // else means objects. An empty array falls to the second branch and gives an empty list, not
    // an error.
    if (answer.is_array() && !answer.empty() && answer.front().is_string()) {
        for (const Json &element : answer) {
            const QString name = json::qTextForm(element);
            if (!out.contains(name))
                out << name;
        }
    } else if (answer.is_array()) {
        for (const Json &element : answer) {
            const Json &subject = json::at(element, "subject");
            if (!element.is_object() || subject.is_null())
                continue;
            const QString name = json::qTextForm(subject).trimmed();
            if (!name.isEmpty() && !out.contains(name))
                out << name;
        }
    } else if (answer.is_object() && json::at(answer, "subjects").is_array()) {
        for (const Json &element : json::at(answer, "subjects"))
            out << json::qTextForm(element);
    } else {
        throw AppError(QStringLiteral("Invalid subjects response format"));
    }
    return out;
}

Json arrayOfObjects(const Json &value, const char *what)
{
    if (!value.is_array())
        throw FormatError(QStringLiteral("%1 is not a list").arg(QLatin1String(what)));
    for (const Json &element : value)
        if (!element.is_object())
            throw FormatError(QStringLiteral("an element of %1 is not an object").arg(QLatin1String(what)));
    return value;
}

std::vector<PaperPtr> papersOf(const std::vector<Json> &rows)
{
    std::vector<PaperPtr> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(std::make_shared<const Paper>(Paper::fromJson(row)));
    return out;
}

} // namespace zorvane
