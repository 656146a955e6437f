// The attempt endpoints of ApiService: starting, submitting, and the student's attempt list.
#include "core/errors/errors.h"
#include "api_service.h"

namespace zorvane {

// Throws if no token is stored, the status is outside 200..299, or the answer holds no integer
// attempt_id, so a returned id always came from the service.
QCoro::Task<qint64> ApiService::startAttempt(qint64 paperId, std::optional<int> timeoutMs)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QString::number(paperId), QStringLiteral("start")});
    HeaderMap h = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Post, url, std::move(h), QByteArray(), timeoutMs);
    throwIfBad(response);
    const Json body = decodeObject(response);
    // The id is parsed from its text form, so a value that is not an integer ends in the error
    // below instead of a JSON type exception.
    const std::optional<qint64> id = json::parseInt(json::textForm(json::at(body, "attempt_id")));
    if (!id)
        throw FormatError(QStringLiteral("The service started no attempt"));
    co_return *id;
}

// Answers {3: "B"} after 120 seconds give {"answers":{"3":"B"},"time_spent_seconds":120}. Question
// numbers become strings because JSON object keys must be strings.
QByteArray ApiService::submitBody(const AnswerMap &answers, qint64 timeSpentSeconds,
                                  const std::optional<QList<qint64>> &questionNumbers)
{
    Json body = Json::object();
    Json map = Json::object();
    for (const auto &[number, letter] : answers)
        map[std::to_string(number)] = letter.toStdString();
    body["answers"] = std::move(map);
    body["time_spent_seconds"] = timeSpentSeconds;
    // An absent list leaves the key out, whereas an empty one is sent as []; the two are different
    // requests.
    if (questionNumbers) {
        Json numbers = Json::array();
        for (qint64 n : *questionNumbers)
            numbers.push_back(n);
        body["question_numbers"] = std::move(numbers);
    }
    return QByteArray::fromStdString(body.dump());
}

// Arguments are taken by value because the coroutine can outlive the caller's own variables while
// it is suspended. Success returns nothing; every failure is an exception.
QCoro::Task<void> ApiService::submitAttempt(AnswerMap answers, qint64 attemptId, qint64 timeSpentSeconds,
                                            std::optional<QList<qint64>> questionNumbers, std::optional<int> timeoutMs)
{
    const QUrl url = apiUrl({QStringLiteral("attempts"), QString::number(attemptId), QStringLiteral("submit")});
    const QByteArray body = submitBody(answers, timeSpentSeconds, questionNumbers);
    HeaderMap h = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Post, url, std::move(h), body, timeoutMs);
    throwIfBad(response);
}

QCoro::Task<std::vector<Json>> ApiService::studentAttempts()
{
    const QUrl url = apiUrl({QStringLiteral("student"), QStringLiteral("attempts")},
                            {{QStringLiteral("limit"), QStringLiteral("200")}});
    const HeaderMap auth = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Get, url, auth);
    throwIfBad(response);
    const Json answer = decodeJson(response);
    std::vector<Json> rows;
    const Json &data = json::at(answer, "data");
    // A successful answer whose "data" is not an array counts as no attempts, not as an error.
    if (!data.is_array())
        co_return rows;
    for (const Json &row : data) {
        // One malformed row fails the whole call, so callers never get a partial list.
        if (!row.is_object())
            throw FormatError(QStringLiteral("An attempt record is not an object"));
        rows.push_back(row);
    }
    co_return rows;
}

} // namespace zorvane
