/*
 * Builds the service's URLs and headers, carries out single HTTP exchanges and turns the answers
 * into text, JSON or exceptions. A request typically runs from apiUrl and authHeaders through send
 * to throwIfBad and decodeObject. The origin, default deadline and network manager are file-level
 * state shared by all requests. While the origin is pending, URLs are built on a placeholder host
 * and send waits for setOrigin or failOrigin before rewriting them. HTTP error statuses come back
 * from send as ordinary responses, whereas failed transfers throw.
 */
#include "api_service.h"

#include "core/errors/errors.h"
#include "service_link.h"
#include "token_store.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QElapsedTimer>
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

// These three change together: pending leaves origin and failure empty, setOrigin fills only the
// origin, and failOrigin clears the origin and keeps the reason.
QString g_origin;
bool g_originPending = false;
QString g_originFailure;
// What URLs are built against while the origin is pending; ".invalid" never
// resolves, so nothing built on it can leave the device before it is rewritten.
const QString kPendingOrigin = QStringLiteral("http://service-origin.invalid");
int g_deadlineMs = ApiService::kDefaultDeadlineMs;
// Becomes null by itself when the application object destroys the manager, so network() never
// hands out a dangling pointer.
QPointer<QNetworkAccessManager> g_network;

// Also encodes "/", so the segment "a/b" becomes "a%2Fb" and stays one path segment.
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
    // The text is already percent-encoded, so it must be parsed as such. With an empty origin the
    // result is a relative URL such as "/api/me", which send refuses.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// Scheme, host and port, with the scheme's default port filled in.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.isValid() && b.isValid() && !b.host().isEmpty()
           && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

struct MediaType
{
    QByteArray type;
    std::optional<QByteArray> charset;
};

// Splits a header such as 'Text/HTML; Charset="UTF-8"' into type "text/html" and charset "utf-8".
// Both are lowercased because decodeText compares them exactly. If charset is repeated, the last
// one wins.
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
        // The size test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        out.charset = value.toLower();
    }
    return out;
}

// The decoder marks bad input instead of throwing, so the error flag has to be checked after
// decoding and before the text is used.
QString decodeStrict(QStringDecoder &decoder, const QByteArray &bytes, const QByteArray &name)
{
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Invalid %1 data in the response body").arg(QString::fromLatin1(name)));
    return text;
}

} // namespace

// Wakes the requests waiting for a pending origin.
class OriginSettled : public QObject
{
    Q_OBJECT
public:
    // Created on first use as a child of the application object. The QPointer notices its
    // destruction, so a later call makes a new one.
    static OriginSettled *instance()
    {
        static QPointer<OriginSettled> self;
        if (!self)
            self = new OriginSettled(QCoreApplication::instance());
        return self;
    }
    using QObject::QObject;
signals:
    void settled();
};

// Trailing slashes go because buildUrl puts a "/" before each segment. The globals are set before
// the signal is emitted, since a woken request goes on to read them. The exchange makes the signal
// fire only when the origin really was pending.
void ApiService::setOrigin(const QString &origin)
{
    QString o = origin;
    while (o.endsWith(QLatin1Char('/')))
        o.chop(1);
    g_origin = o;
    g_originFailure.clear();
    if (std::exchange(g_originPending, false))
        emit OriginSettled::instance()->settled();
}

void ApiService::setOriginPending()
{
    g_origin.clear();
    g_originFailure.clear();
    g_originPending = true;
}

bool ApiService::originPending()
{
    return g_originPending;
}

// Leaves the origin empty, so URLs built from now on are relative. send recognises those, as well
// as older placeholder URLs, and throws this reason for them.
void ApiService::failOrigin(const QString &reason)
{
    g_origin.clear();
    g_originFailure = reason;
    if (std::exchange(g_originPending, false))
        emit OriginSettled::instance()->settled();
}

// Zero or a negative value restores the built-in 60000 ms instead of switching the deadline off.
void ApiService::setDefaultDeadline(int milliseconds)
{
    g_deadlineMs = milliseconds > 0 ? milliseconds : kDefaultDeadlineMs;
}

int ApiService::defaultDeadline()
{
    return g_deadlineMs;
}

QString ApiService::origin()
{
    return g_originPending ? kPendingOrigin : g_origin;
}

// Created on first use and owned by the application object, so callers must not delete it.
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
    return buildUrl(origin() + QStringLiteral("/api"), segments, query);
}

QUrl ApiService::originUrl(const QStringList &segments, const QueryItems &query)
{
    return buildUrl(origin(), segments, query);
}

// A missing or empty token simply leaves out Authorization; authHeaders is the variant that
// insists on one.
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

// Runs in a fixed order: wait for the origin, rewrite and check the URL, send, then judge the
// outcome. The size limit is judged first, then an incomplete answer, then no answer at all. What
// remains is returned whatever its status, so callers apply throwIfBad themselves.
QCoro::Task<HttpResponse> ApiService::send(HttpMethod method, QUrl url, HeaderMap headers,
                                           std::optional<QByteArray> body, std::optional<int> timeoutMs, qint64 maxBytes)
{
    const int deadlineMs = timeoutMs.value_or(g_deadlineMs);
    QElapsedTimer waited;
    waited.start();
    if (g_originPending) {
        auto settling = qCoro(OriginSettled::instance(), &OriginSettled::settled, std::chrono::milliseconds(deadlineMs));
        const auto settled = co_await std::move(settling);
        // The flag is read again because the origin may have settled just as the wait ran out; the
        // request then goes on.
        if (!settled && g_originPending)
            throw TransportError(QStringLiteral("The service did not answer in time"));
    }
    // Catches URLs built while the origin was pending, and relative ones built after it failed.
    if (sameOrigin(url, QUrl(kPendingOrigin)) || (url.isRelative() && !g_originFailure.isEmpty())) {
        if (!g_originFailure.isEmpty())
            throw TransportError(g_originFailure);
        const QUrl actual(g_origin);
        url.setScheme(actual.scheme());
        url.setHost(actual.host());
        url.setPort(actual.port());
    }
    if (!url.isValid() || url.isRelative())
        throw AppError(QStringLiteral("Invalid request address: ") + url.toString());
    // Header names are case-insensitive in HTTP, so "authorization" must count as well.
    const bool carriesToken = std::any_of(headers.begin(), headers.end(), [](const auto &h) {
        return h.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
    });
    // The token is the student's account: it never leaves for another host,
    // whatever address a stored entry or a content link holds.
    if (carriesToken && !sameOrigin(url, QUrl(g_origin)))
        throw AppError(QStringLiteral("Invalid request address: ") + url.toString());
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // Overrides the looser policy set on the shared manager, for this request only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A whole-request deadline, not only an idle timer: a service that trickles a
    // byte now and then must not hold a screen or a submission for ever. Time
    // spent waiting for the origin counts.
    const int remainingMs = int(qMax<qint64>(1, deadlineMs - waited.elapsed()));
    // With a 60000 ms deadline and 1500 ms spent waiting, 58500 remain. The floor of 1 matters
    // because Qt takes a transfer timeout of 0 as no timeout.
    request.setTransferTimeout(remainingMs);
    QNetworkAccessManager *nam = network();
    // The deleter runs on every way out, exceptions included. It uses deleteLater because a reply
    // must not be destroyed while one of its own signals is being delivered.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        method == HttpMethod::Get ? nam->get(request) : nam->post(request, body.value_or(QByteArray())),
        [](QNetworkReply *r) { r->deleteLater(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(remainingMs);
    // Counted as it arrives, so an endless or huge body is cut off early; the
    // flag is shared because the reply may signal after this frame has gone.
    const auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply *r = reply.get();
    const auto checkSize = [r, tooLarge, maxBytes](qint64 received, qint64 total) {
        // An unknown total arrives as -1 and passes, leaving the received count to decide. The
        // flag is set before abort(), which can emit signals that lead back here.
        if (*tooLarge || (received <= maxBytes && total <= maxBytes))
            return;
        *tooLarge = true;
        r->abort();
    };
    QObject::connect(r, &QNetworkReply::downloadProgress, r, checkSize);
    // A declared Content-Length over the limit ends the transfer as soon as the headers arrive,
    // before the body is downloaded.
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, checkSize] {
        bool known = false;
        const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            checkSize(0, length);
    });
    co_await reply.get();
    // A single-shot timer is inactive once it has fired, so this has to be read before stop(),
    // which would make every request look late.
    const bool late = !deadline.isActive();
    deadline.stop();
    // Comes before the other checks because abort() leaves a cancellation error, which would
    // otherwise be reported as a timeout or a broken connection.
    if (*tooLarge) {
        if (const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
            ServiceLink::noteAnswer(headers, status.toInt());
        throw AppError(QStringLiteral("The service sent an answer too large to read"));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Headers came but the body did not, in time or at all: a part of an answer
    // is no answer. (Errors from 100 up are statuses and protocol faults, which
    // come with an answer to read.)
    const bool broken = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    // A plain 404 is not caught here: Qt reports it as an error above 100, so it continues as a
    // normal response.
    if (status.isValid() && (late || broken)) {
        ServiceLink::noteAnswer(headers, status.toInt());
        throw TransportError(late ? QStringLiteral("The service did not answer in time")
                                  : QStringLiteral("The connection broke before the service's answer was complete"));
    }
    if (!status.isValid()) {
        // No HTTP answer at all: refused, reset, TLS failure or timeout.
        QString text = reply->errorString();
        // Qt's own transfer timeout ends as a cancelled operation, so it gets the same wording as
        // the deadline timer.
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

// A 422 with {"message":"Taken"} throws ApiException(422, "Taken"); without a usable message the
// text is "Request failed (422)."
void ApiService::throwIfBad(const HttpResponse &response)
{
    if (response.succeeded())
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

// Gives nothing for text that does not parse, is not an object, or has a null message; parse
// errors do not reach the caller.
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

// JSON without a charset is read as UTF-8, and any other type without one as Latin-1. The bytes C3
// A9 are thus "é" in application/json but "Ã©" in text/plain.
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
        // A charset Qt has no decoder for falls through to Latin-1, which accepts every byte and
        // so cannot fail.
        QStringDecoder decoder(cs.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decodeStrict(decoder, response.body, cs);
    }
    return QString::fromLatin1(response.body);
}

Json ApiService::decodeJson(const HttpResponse &response)
{
    const std::string text = decodeText(response).toStdString();
    // Depth is measured on the raw text, so an overly nested body is refused before a JSON tree is
    // built from it.
    if (json::nestsDeeperThan(text, json::kMaxDepth))
        throw AppError(QStringLiteral("The service sent an answer the app cannot read"));
    return json::parse(text);
}

Json ApiService::decodeObject(const HttpResponse &response)
{
    Json value = decodeJson(response);
    if (!value.is_object())
        throw FormatError(QStringLiteral("Expected a JSON object from the service"));
    return value;
}

// Invalid UTF-8 inside a string is written as the replacement character; the library's default
// handler would throw instead.
QByteArray ApiService::jsonBody(const Json &body)
{
    return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Callers must tell the outcomes apart: no value means the body was not a readable JSON object,
// while the fallback means it was an object without a message.
std::optional<QString> ApiService::refusalMessage(const HttpResponse &response, const QString &fallback)
{
    Json body;
    try {
        body = decodeJson(response);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!body.is_object())
        return std::nullopt;
    const Json &message = json::at(body, "message");
    return message.is_null() ? fallback : json::qTextForm(message);
}

} // namespace zorvane

#include "api_service.moc"
