#include "api_service.h"

#include "core/errors/errors.h"
#include "paper_asset_store.h"
#include "paper_cache_store.h"
#include "service_link.h"
#include "token_store.h"

#include <QCoroNetworkReply>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <memory>

namespace zorvane {

namespace {

QString g_origin;
QPointer<QNetworkAccessManager> g_network;

QByteArray encodeSegment(const QString &segment)
{
    return QUrl::toPercentEncoding(segment);
}

QUrl buildUrl(const QString &base, const QStringList &segments, const QueryItems &query)
{
    QByteArray encoded = base.toUtf8();
    for (const QString &segment : segments)
        encoded += '/' + encodeSegment(segment);
    char sep = '?';
    for (const auto &[name, value] : query) {
        encoded += sep + QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        sep = '&';
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

struct MediaType
{
    QByteArray type;
    std::optional<QByteArray> charset;
};

MediaType parseContentType(const QByteArray &header)
{
    MediaType out;
    const QList<QByteArray> parts = header.split(';');
    if (parts.isEmpty())
        return out;
    out.type = parts.first().trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0)
            continue;
        if (param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        out.charset = value.toLower();
    }
    return out;
}

QString decodeStrict(QStringDecoder &decoder, const QByteArray &bytes, const QByteArray &name)
{
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Invalid %1 data in the response body").arg(QString::fromLatin1(name)));
    return text;
}

} // namespace

void ApiService::setOrigin(const QString &origin)
{
    QString o = origin;
    while (o.endsWith(QLatin1Char('/')))
        o.chop(1);
    g_origin = o;
}

QString ApiService::origin()
{
    return g_origin;
}

QNetworkAccessManager *ApiService::network()
{
    if (!g_network) {
        g_network = new QNetworkAccessManager(QCoreApplication::instance());
        // Bounded per request where a caller asks for it; otherwise wait as long as the
        // transport allows.
        g_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return g_network;
}

QUrl ApiService::apiUrl(const QStringList &segments, const QueryItems &query)
{
    return buildUrl(g_origin + QStringLiteral("/api"), segments, query);
}

QUrl ApiService::originUrl(const QStringList &segments, const QueryItems &query)
{
    return buildUrl(g_origin, segments, query);
}

HeaderMap ApiService::headers(const std::optional<QString> &token)
{
    HeaderMap h{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    if (token && !token->isEmpty())
        h.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    return h;
}

QCoro::Task<HeaderMap> ApiService::authHeaders()
{
    const std::optional<QString> token = co_await AnalyticService::getToken();
    if (!token || token->isEmpty())
        throw AppError(QStringLiteral("No auth token found. Please login."));
    co_return headers(token);
}

QCoro::Task<HttpResponse> ApiService::send(HttpMethod method, QUrl url, HeaderMap headers,
                                           std::optional<QByteArray> body, std::optional<int> timeoutMs)
{
    if (!url.isValid())
        throw AppError(QStringLiteral("Invalid request address: ") + url.toString());
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // A whole-request deadline, not only an idle timer: a service that trickles a
    // byte now and then must not hold a screen or a submission for ever.
    const int deadlineMs = timeoutMs.value_or(kDefaultDeadlineMs);
    request.setTransferTimeout(deadlineMs);
    QNetworkAccessManager *nam = network();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        method == HttpMethod::Get ? nam->get(request) : nam->post(request, body.value_or(QByteArray())),
        [](QNetworkReply *r) { r->deleteLater(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(deadlineMs);
    co_await reply.get();
    const bool late = !deadline.isActive();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: refused, reset, TLS failure or timeout.
        QString text = reply->errorString();
        if (late || reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError)
            text = QStringLiteral("The service did not answer in time");
        ServiceLink::noteUnreachable();
        throw TransportError(text);
    }
    HttpResponse response;
    response.statusCode = status.toInt();
    // The service answered; a refused bearer token ends the session wherever it was sent.
    ServiceLink::noteAnswer(headers, response.statusCode);
    response.body = reply->readAll();
    response.contentType = reply->rawHeader("content-type");
    co_return response;
}

void ApiService::throwIfBad(const HttpResponse &response)
{
    if (response.statusCode >= 200 && response.statusCode <= 299)
        return;
    QString message = QStringLiteral("Request failed (%1).").arg(response.statusCode);
    try {
        const Json body = decodeJson(response);
        if (body.is_object()) {
            const Json &m = json::at(body, "message");
            if (!m.is_null())
                message = json::qTextForm(m);
        }
    } catch (const std::exception &) {
        // An unreadable error body keeps the default message.
    }
    throw ApiException(response.statusCode, message);
}

std::optional<QString> ApiService::tryLaravelMessage(const QString &bodyText)
{
    try {
        const Json body = json::parse(bodyText.toStdString());
        const Json &m = json::at(body, "message");
        if (body.is_object() && !m.is_null())
            return json::qTextForm(m);
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

QString ApiService::decodeText(const HttpResponse &response)
{
    const MediaType media = parseContentType(response.contentType);
    if (media.type == "application/json" && !media.charset) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return decodeStrict(utf8, response.body, "utf-8");
    }
    if (media.charset) {
        const QByteArray &cs = *media.charset;
        if (cs == "us-ascii" || cs == "ascii") {
            for (char c : response.body)
                if (static_cast<unsigned char>(c) > 0x7f)
                    throw FormatError(QStringLiteral("Invalid us-ascii data in the response body"));
            return QString::fromLatin1(response.body);
        }
        if (cs == "iso-8859-1" || cs == "latin1" || cs == "l1" || cs == "latin-1")
            return QString::fromLatin1(response.body);
        QStringDecoder decoder(cs.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decodeStrict(decoder, response.body, cs);
    }
    return QString::fromLatin1(response.body);
}

Json ApiService::decodeJson(const HttpResponse &response)
{
    return json::parse(decodeText(response).toStdString());
}

Json ApiService::decodeObject(const HttpResponse &response)
{
    Json value = decodeJson(response);
    if (!value.is_object())
        throw FormatError(QStringLiteral("Expected a JSON object from the service"));
    return value;
}

QCoro::Task<Json> ApiService::me()
{
    const std::optional<QString> token = co_await TokenStore::read();
    if (!token || token->isEmpty())
        throw AppError(QStringLiteral("No token"));
    // Built outside the co_await: g++ 12 miscompiles string literals inside it.
    const QUrl url = apiUrl({QStringLiteral("me")});
    const HttpResponse response = co_await send(HttpMethod::Get, url, headers(token));
    if (response.statusCode >= 200 && response.statusCode <= 299)
        co_return decodeObject(response);
    if (response.statusCode == 401) {
        co_await TokenStore::clear();
        throw AppError(QStringLiteral("Session expired"));
    }
    std::optional<QString> message;
    try {
        message = tryLaravelMessage(decodeText(response));
    } catch (const std::exception &) {
    }
    throw AppError(message.value_or(QStringLiteral("Failed to load profile")));
}

namespace {

QByteArray jsonBody(const Json &body)
{
    return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The "message" of a refusal, the fallback when the object has none, or
// nothing when the body is not a JSON object at all.
std::optional<QString> refusalMessage(const HttpResponse &response, const QString &fallback)
{
    Json body;
    try {
        body = ApiService::decodeJson(response);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!body.is_object())
        return std::nullopt;
    const Json &message = json::at(body, "message");
    return message.is_null() ? fallback : json::qTextForm(message);
}

} // namespace

QCoro::Task<void> ApiService::login(QString email, QString password)
{
    const QUrl url = apiUrl({QStringLiteral("login")});
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QByteArray payload = jsonBody(body);
    const HttpResponse response = co_await send(HttpMethod::Post, url, headers(), payload);
    const QString loginFailed = QStringLiteral("Login failed");
    if (response.statusCode < 200 || response.statusCode > 299)
        throw AppError(refusalMessage(response, loginFailed).value_or(loginFailed));

    const Json answer = decodeObject(response);
    const Json &tokenValue = json::at(answer, "token");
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
    if (response.statusCode >= 200 && response.statusCode <= 299)
        co_return;
    const std::optional<QString> message = refusalMessage(response, QStringLiteral("Registration failed"));
    throw AppError(message.value_or(QStringLiteral("Registration failed (%1)").arg(response.statusCode)));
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
    if (!data.is_array())
        co_return rows;
    for (const Json &row : data) {
        if (!row.is_object())
            throw FormatError(QStringLiteral("An attempt record is not an object"));
        rows.push_back(row);
    }
    co_return rows;
}

QCoro::Task<std::optional<QString>> AnalyticService::getToken()
{
    co_return co_await TokenStore::read();
}

// ---- Catalogue -------------------------------------------------------------

namespace {

QStringList subjectsOfAnswer(const Json &answer)
{
    QStringList out;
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

} // namespace

QCoro::Task<QStringList> ApiService::fetchSubjects(QString examBody)
{
    const QUrl url = apiUrl({QStringLiteral("subjects"), examBody});
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
        throwIfBad(response);
        QStringList subjects = subjectsOfAnswer(decodeJson(response));
        std::sort(subjects.begin(), subjects.end());
        PaperCacheStore::saveSubjects(examBody, subjects);
        co_return subjects;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // Served as stored; an empty stored list is no answer at all.
    const QStringList cached = PaperCacheStore::readSubjects(examBody);
    if (!cached.isEmpty())
        co_return cached;
    std::rethrow_exception(failure);
}

QCoro::Task<std::vector<PaperPtr>> ApiService::fetchSubPapers(QString subject, QString examBody)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QStringLiteral("subject"), subject, examBody});
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
        throwIfBad(response);
        const Json rows = arrayOfObjects(decodeJson(response), "the paper list");
        // Parsed before saving, so a list the app cannot read never replaces a good one.
        std::vector<PaperPtr> papers = papersOf(rows.get<std::vector<Json>>());
        PaperCacheStore::saveSubPapers(subject, examBody, rows);
        co_return papers;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    const std::vector<Json> cached = PaperCacheStore::readSubPapers(subject, examBody);
    if (!cached.empty())
        co_return papersOf(cached);
    std::rethrow_exception(failure);
}

QCoro::Task<PaperPtr> ApiService::fetchPaper(qint64 paperId)
{
    // No token: fail before any traffic and without the cache.
    const HeaderMap auth = co_await authHeaders();
    const QUrl url = apiUrl({QStringLiteral("paper"), QString::number(paperId)});
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await send(HttpMethod::Get, url, auth);
        throwIfBad(response);
        const Json document = decodeObject(response);
        // Parsed before saving, so a document the app cannot read never replaces a good one.
        PaperPtr paper = std::make_shared<const Paper>(Paper::fromJson(document));
        PaperCacheStore::savePaper(paperId, document);
        co_return paper;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (const std::optional<Json> cached = PaperCacheStore::readPaper(paperId))
        co_return std::make_shared<const Paper>(Paper::fromJson(*cached));
    std::rethrow_exception(failure);
}

QCoro::Task<std::vector<Json>> ApiService::fetchPaperAssets(qint64 paperId)
{
    const QUrl url = apiUrl({QStringLiteral("paper"), QString::number(paperId), QStringLiteral("paper_assets")});
    std::exception_ptr failure;
    try {
        const HeaderMap auth = co_await authHeaders();
        const HttpResponse response = co_await send(HttpMethod::Get, url, auth);
        throwIfBad(response);
        const Json answer = decodeObject(response);
        const Json &list = json::at(answer, "assets");
        std::vector<Json> assets;
        if (!list.is_null())
            assets = arrayOfObjects(list, "\"assets\"").get<std::vector<Json>>();
        PaperCacheStore::saveAssets(paperId, assets);
        PaperAssetStore::setAssets(paperId, assets);
        co_return assets;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    std::vector<Json> cached = PaperCacheStore::readAssets(paperId);
    if (!cached.empty()) {
        PaperAssetStore::setAssets(paperId, cached);
        co_return cached;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<ExamBodyResponse>> ApiService::getExamBody(qint64 paperId)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QString::number(paperId), QStringLiteral("exam-body")});
    try {
        const std::optional<QString> token = co_await AnalyticService::getToken();
        // Sent with or without a token; the service decides.
        const HeaderMap h{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                          {QStringLiteral("Accept"), QStringLiteral("application/json")},
                          {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QStringLiteral("null"))}};
        const HttpResponse response = co_await send(HttpMethod::Get, url, h);
        if (response.statusCode != 200) {
            qDebug().noquote() << QStringLiteral("Server Error: %1").arg(response.statusCode);
            co_return std::nullopt;
        }
        co_return ExamBodyResponse::fromJson(decodeObject(response));
    } catch (const std::exception &) {
        qDebug().noquote() << QStringLiteral("Fetch Error");
    }
    co_return std::nullopt;
}

QCoro::Task<Json> ApiService::fetchPostUtmePatterns()
{
    const QUrl url = apiUrl({QStringLiteral("post-utme"), QStringLiteral("patterns")});
    try {
        const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
        throwIfBad(response);
        Json patterns = decodeJson(response);
        if (!patterns.is_object())
            throw AppError(QStringLiteral("Invalid Post-UTME data format"));
        co_return patterns;
    } catch (const std::exception &) {
        qDebug().noquote() << QStringLiteral("Error fetching Post-UTME patterns");
        throw;
    }
}

} // namespace zorvane
