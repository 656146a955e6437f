// The account endpoints of ApiService: the profile, sign-in and registration.
#include "api_service.h"

#include "core/errors/errors.h"
#include "token_store.h"

namespace zorvane {

// Checks for a token first, so a signed-out caller gets "No token" without a request being sent.
QCoro::Task<Json> ApiService::me()
{
    const std::optional<QString> token = co_await TokenStore::read();
    if (!token || token->isEmpty())
        throw AppError(QStringLiteral("No token"));
    // Built outside the co_await: g++ 12 miscompiles string literals inside it.
    const QUrl url = apiUrl({QStringLiteral("me")});
    const HttpResponse response = co_await send(HttpMethod::Get, url, headers(token));
    if (response.succeeded())
        co_return decodeObject(response);
    // Only a 401 discards the stored token. After another failure, such as a 500, it stays and a
    // later call can use it again.
    if (response.statusCode == 401) {
        co_await TokenStore::clear();
        throw AppError(QStringLiteral("Session expired"));
    }
    std::optional<QString> message;
    // An error body that cannot be decoded must not hide the failure itself, so the exception is
    // dropped and the fixed text below is used.
    try {
        message = tryLaravelMessage(decodeText(response));
    } catch (const std::exception &) {
    }
    throw AppError(message.value_or(QStringLiteral("Failed to load profile")));
}

QCoro::Task<void> ApiService::login(QString email, QString password)
{
    const QUrl url = apiUrl({QStringLiteral("login")});
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QByteArray payload = jsonBody(body);
    const HttpResponse response = co_await send(HttpMethod::Post, url, headers(), payload);
    const QString loginFailed = QStringLiteral("Login failed");
    if (!response.succeeded())
        throw AppError(refusalMessage(response, loginFailed).value_or(loginFailed));

    const Json answer = decodeObject(response);
    const Json &tokenValue = json::at(answer, "token");
    // A missing, null or blank token ends up as empty text here and is refused before the save, so
    // TokenStore keeps what it had.
    const QString token = tokenValue.is_null() ? QString() : json::qTextForm(tokenValue).trimmed();
    if (token.isEmpty())
        throw AppError(QStringLiteral("No token returned from server."));
    co_await TokenStore::save(token);
}

QCoro::Task<void> ApiService::registerAccount(QString email, QString name, QString password, QString phone)
{
    const QUrl url = apiUrl({QStringLiteral("register")});
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["phone"] = phone.toStdString();
    const QByteArray payload = jsonBody(body);
    const HttpResponse response = co_await send(HttpMethod::Post, url, headers(), payload);
    // Success ends here without reading the body or saving a token: registering does not sign the
    // user in, which takes a call to login.
    if (response.succeeded())
        co_return;
    const std::optional<QString> message = refusalMessage(response, QStringLiteral("Registration failed"));
    // When the answer offers no message, the status is shown instead, as in "Registration failed
    // (500)".
    throw AppError(message.value_or(QStringLiteral("Registration failed (%1)").arg(response.statusCode)));
}

// Unlike me, this passes on a missing token as nullopt instead of throwing; getExamBody relies on
// that.
QCoro::Task<std::optional<QString>> AnalyticService::getToken()
{
    co_return co_await TokenStore::read();
}

} // namespace zorvane
