// The endpoints behind the result, review and theory screens.
#include "core/errors/errors.h"
#include "api_service.h"
#include "token_store.h"

namespace zorvane {

QCoro::Task<Json> ApiService::reviewAttempt(qint64 attemptId)
{
    const QUrl url = apiUrl({QStringLiteral("attempts"), QString::number(attemptId), QStringLiteral("review")});
    HeaderMap h = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Get, url, std::move(h));
    // The answer goes through throwIfBad before it is decoded, so a refusal is not first read as a
    // review.
    throwIfBad(response);
    co_return decodeObject(response);
}

QCoro::Task<QString> ApiService::fetchAiExplanation(qint64 paperId, qint64 questionNumber)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QString::number(paperId), QStringLiteral("questions"),
                             QString::number(questionNumber), QStringLiteral("explain")});
    HeaderMap h = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Get, url, std::move(h));
    throwIfBad(response);
    const Json body = decodeObject(response);
    const Json &value = json::at(body, "explanation");
    // Null and blank explanations end in the same AppError, so the caller gets trimmed text to
    // show or an exception, never an empty string.
    const QString text = value.is_null() ? QString() : json::qTextForm(value).trimmed();
    if (text.isEmpty())
        throw AppError(QStringLiteral("No explanation returned."));
    co_return text;
}

namespace {

// The theory endpoints send exactly these two headers, token or not: the
// service's refusal is then what the student reads.
QCoro::Task<HeaderMap> theoryHeaders()
{
    // A token that cannot be read is treated like one that is absent, and the request still goes
    // out. Token abc sends "Bearer abc"; both other cases send "Bearer null".
    std::optional<QString> token;
    try {
        token = co_await TokenStore::read();
    } catch (const std::exception &) {
    }
    const QString bearer = QStringLiteral("Bearer ") + (token ? *token : QStringLiteral("null"));
    co_return HeaderMap{{QStringLiteral("Authorization"), bearer}, {QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

// Throws the service's own message when the body has one, otherwise the fallback. It never
// returns, so code after a call to it runs only for a status below 400.
[[noreturn]] void theoryRefusal(const Json &body, const QString &fallback)
{
    const Json &message = json::at(body, "message");
    throw AppError(message.is_null() ? fallback : json::qTextForm(message));
}

} // namespace

QCoro::Task<std::vector<Json>> ApiService::getTheoryAttempts(qint64 paperId)
{
    HeaderMap h = co_await theoryHeaders();
    const QUrl url = apiUrl({QStringLiteral("theory"), QStringLiteral("attempts")},
                            {{QStringLiteral("paper_id"), QString::number(paperId)}});
    const HttpResponse response = co_await send(HttpMethod::Get, url, std::move(h));
    // Decoded before the status is looked at, because theoryRefusal() takes its message from the
    // body of a refused request.
    const Json body = decodeJson(response);
    if (response.statusCode >= 400)
        theoryRefusal(body, QStringLiteral("Failed to load theory attempts"));
    std::vector<Json> rows;
    const Json &attempts = json::at(body, "attempts");
    // Null attempts mean an empty list, while any other value that is not an array is a format
    // error.
    if (attempts.is_null())
        co_return rows;
    if (!attempts.is_array())
        throw FormatError(QStringLiteral("\"attempts\" is not a list"));
    for (const Json &row : attempts) {
        // One bad row fails the whole list, so the caller never gets a history with rows silently
        // left out. The paper cache's objectsOf() does the opposite and skips them.
        if (!row.is_object())
            throw FormatError(QStringLiteral("A theory attempt is not an object"));
        rows.push_back(row);
    }
    co_return rows;
}

QCoro::Task<Json> ApiService::getTheoryModelAnswers(qint64 paperId)
{
    HeaderMap h = co_await theoryHeaders();
    const QUrl url = apiUrl({QStringLiteral("theory"), QStringLiteral("model-answers")},
                            {{QStringLiteral("paper_id"), QString::number(paperId)}});
    const HttpResponse response = co_await send(HttpMethod::Get, url, std::move(h));
    const Json body = decodeJson(response);
    if (response.statusCode >= 400)
        theoryRefusal(body, QStringLiteral("Failed to load model answers"));
    // Checked after the refusal, so this error concerns only answers with a status below 400. The
    // object is returned whole, and picking fields from it is left to the caller.
    if (!body.is_object())
        throw FormatError(QStringLiteral("Expected a JSON object from the service"));
    co_return body;
}

QByteArray ApiService::gradeBody(qint64 paperId, std::optional<qint64> attemptId, const QString &questionKey,
                                 const QString &answer)
{
    Json body = Json::object();
    body["paper_id"] = paperId;
    // Without an attempt the field is left out rather than sent as null: paper 7 and key "1a" give
    // just paper_id, question_key and answer.
    if (attemptId)
        body["attempt_id"] = *attemptId;
    body["question_key"] = questionKey.toStdString();
    body["answer"] = answer.toStdString();
    return jsonBody(body);
}

// The key and the answer are taken by value because they are used after the wait for the headers,
// when a caller's own strings might be gone.
QCoro::Task<TheoryGrade> ApiService::gradeTheoryAnswer(qint64 paperId, std::optional<qint64> attemptId,
                                                       QString questionKey, QString answer)
{
    const QUrl url = apiUrl({QStringLiteral("theory"), QStringLiteral("grade")});
    HeaderMap h = co_await authHeaders();
    // Unlike the two theory reads above, grading uses authHeaders() and throwIfBad(), so
    // theoryHeaders() and theoryRefusal() play no part in its failures.
    const HttpResponse response = co_await send(HttpMethod::Post, url, std::move(h),
                                                gradeBody(paperId, attemptId, questionKey, answer));
    throwIfBad(response);
    const Json body = decodeObject(response);
    const std::optional<double> score = json::parseDouble(json::textForm(json::at(body, "score")));
    const std::optional<double> maxScore = json::parseDouble(json::textForm(json::at(body, "max_score")));
    // Both marks must parse and lie in range: 0 of 10 and 7 of 10 pass, while 11 of 10, -1 of 10
    // and 0 of 0 throw. Refusing a maximum of zero lets a caller divide by maxScore to get a
    // percentage.
    if (!score || !maxScore || *maxScore <= 0 || *score < 0 || *score > *maxScore)
        throw FormatError(QStringLiteral("The service's mark is not a score out of a maximum"));
    const Json &feedback = json::at(body, "feedback");
    // Feedback is optional: when it is null the mark still stands, with an empty text beside it.
    co_return TheoryGrade{*score, *maxScore, feedback.is_null() ? QString() : json::qTextForm(feedback)};
}

} // namespace zorvane
