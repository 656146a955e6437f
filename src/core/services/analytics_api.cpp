// The analytics endpoints: the home dashboard's summary and the per-subject mastery.
#include "core/errors/errors.h"
#include "core/errors/log.h"
#include "api_service.h"

#include <QtDebug>

namespace zorvane {

QCoro::Task<Json> ApiService::analyticsSummary()
{
    const QUrl url = apiUrl({QStringLiteral("student"), QStringLiteral("analytics"), QStringLiteral("summary")});
    HeaderMap h = co_await authHeaders();
    const HttpResponse response = co_await send(HttpMethod::Get, url, std::move(h));
    throwIfBad(response);
    co_return decodeObject(response);
}

QCoro::Task<std::optional<MasteryReport>> AnalyticService::fetchSubjectMastery(QString subject, QString examBody,
                                                                                std::optional<int> timeoutMs)
{
    // A token that cannot be read is the one failure passed on.
    const std::optional<QString> token = co_await getToken();
    // Subject and exam body travel as encoded query values, so a "&" or "#" in
    // a name cannot change the request.
    const QUrl url = ApiService::apiUrl({QStringLiteral("student"), QStringLiteral("analytics"), QStringLiteral("mastery")},
                                        {{QStringLiteral("subject"), subject}, {QStringLiteral("exam_body"), examBody}});
    try {
        if (!token || token->isEmpty())
            throw AppError(QStringLiteral("No auth token found. Please login."));
        const HeaderMap h{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token},
                          {QStringLiteral("Accept"), QStringLiteral("application/json")}};
        const HttpResponse response = co_await ApiService::send(HttpMethod::Get, url, h, std::nullopt, timeoutMs);
        if (response.statusCode != 200) {
            qCWarning(log::net).noquote() << QStringLiteral("API Error %1: %2").arg(response.statusCode).arg(QString::fromUtf8(response.body));
            co_return std::nullopt;
        }
        co_return MasteryReport::fromJson(ApiService::decodeObject(response));
    } catch (const std::exception &e) {
        qCWarning(log::net).noquote() << QStringLiteral("Connection Error: ") + textFormOf(e);
    }
    co_return std::nullopt;
}

} // namespace zorvane
