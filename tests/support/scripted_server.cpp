/*
 * Plays an HTTP service from a script, so tests can decide what each request gets back. A
 * listening socket hands its connections to accept, which ties each one to readFrom; that gathers
 * bytes in a buffer per socket until a request is whole, records it, then picks the reply by
 * method and path. Everything runs on signals, so the test's event loop must turn for an answer to
 * go out. Each connection serves one request, and listen must succeed before port or origin mean
 * anything.
 */
#include "scripted_server.h"

#include <QTimer>
#include <memory>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace zorvane::test {

namespace {

// A code outside the list, such as 502, still gets a phrase, so the status line keeps its three
// parts.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {}

ScriptedServer::ScriptedServer(const QByteArray &certificatePem, const QByteArray &keyPem, QObject *parent)
    : QObject(parent), m_tls(true)
{
    // QSslServer is a QTcpServer, so accept and readFrom work on decrypted bytes and need no TLS
    // case of their own.
    auto *server = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certificatePem, QSsl::Pem));
    config.setPrivateKey(QSslKey(keyPem, QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    server->setSslConfiguration(config);
    m_server = server;
}

ScriptedServer::~ScriptedServer() = default;

bool ScriptedServer::listen()
{
    // This signal, unlike newConnection, comes once a socket is in the pending queue, which for
    // TLS is after the handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedServer::accept);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedServer::port() const
{
    return m_server->serverPort();
}

QString ScriptedServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

void ScriptedServer::on(const QByteArray &method, const QByteArray &path, Reply reply)
{
    // readFrom builds the same key from the decoded path, so script "/a b" to match a request for
    // "/a%20b".
    m_routes.insert(method + ' ' + path, std::move(reply));
}

void ScriptedServer::onJson(const QByteArray &method, const QByteArray &path, int status, const QByteArray &json,
                            const QByteArray &contentType)
{
    Reply r;
    r.status = status;
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.body = json;
    on(method, path, r);
}

void ScriptedServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by address: a later socket given the same address must not start
            // with old bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ScriptedServer::readFrom(QTcpSocket *socket)
{
    // A request may arrive in several pieces; each call adds its piece and parses again from the
    // start.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or with nothing before it.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.insert(name, value);
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd at 50 and a length of 10, the request
    // is whole at 64 bytes.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return; // the body is still arriving
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    const qsizetype q = request.target.indexOf('?');
    request.path = QByteArray::fromPercentEncoding(q < 0 ? request.target : request.target.left(q));
    // Recorded before a reply is chosen, so requests that hang or match no route are counted too.
    m_requests.append(request);

    const auto it = m_routes.constFind(request.method + ' ' + request.path);
    Reply reply;
    // A scripted route wins over the fallback, and the built-in 404 comes last.
    if (it == m_routes.constEnd() && m_fallback) {
        reply = *m_fallback;
    } else if (it == m_routes.constEnd()) {
        reply.status = 404;
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        reply.body = R"({"message":"No such route in this script"})";
    } else {
        reply = *it;
    }
    if (reply.hang)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // The length is that of the whole body even when truncated is set: a 60-byte body declares 60
    // and sends 30, which lets the client notice the cut.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (reply.trickleMs > 0) {
        socket->write(out);
        auto *timer = new QTimer(socket);
        // Shared, because the lambda's own captures are constant and the count must last from tick
        // to tick.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
            // The connection closes one tick after the last byte, or as soon as the client has
            // gone.
            if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(reply.trickleMs);
        return;
    }
    socket->write(out + (reply.truncated ? reply.body.left(reply.body.size() / 2) : reply.body));
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace zorvane::test
