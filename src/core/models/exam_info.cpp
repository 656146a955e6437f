/*
 * Reads an exam-body answer, tolerant of absent keys but strict about types: a missing or null key
 * leaves its field unset, and text fields of another type throw FormatError.
 */
#include "exam_info.h"

#include "core/errors/errors.h"

namespace zorvane {

namespace {

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json &v = json::at(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        throw FormatError(QStringLiteral("exam body answer: \"%1\" is not text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return QString::fromStdString(v.get<std::string>());
}

} // namespace

ExamBodyResponse ExamBodyResponse::fromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatError(QStringLiteral("exam body answer is not an object"));
    // The type of "status" is checked, but its value is not kept in the result.
    const Json &status = json::at(object, "status");
    if (!status.is_null() && !status.is_boolean())
        throw FormatError(QStringLiteral("exam body answer: \"status\" is not a boolean"));
    ExamBodyResponse out;
    out.examBody = optionalText(object, "exam_body");
    out.subject = optionalText(object, "subject");
    const Json &year = json::at(object, "year");
    // The year may come as a number or as text, so it is converted here; optionalText would throw
    // on a plain 2023.
    if (!year.is_null())
        out.year = json::qTextForm(year);
    return out;
}

} // namespace zorvane
