#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace zorvane::test {

// An HTTP/1.1 server on a free loopback port that answers each path with a
// scripted status, headers and body, and records every request it receives.
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Reads the request and never answers, for time limits.
        bool hang = false;
        // Sends the headers, then the body one byte every trickleMs.
        int trickleMs = 0;
        // Declares the whole body's length but sends only its first half, then closes.
        bool truncated = false;
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;   // path and query as sent
        QByteArray path;     // decoded path without the query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    // With certificate and key (PEM), it speaks TLS.
    explicit ScriptedServer(QObject *parent = nullptr);
    ScriptedServer(const QByteArray &certificatePem, const QByteArray &keyPem, QObject *parent = nullptr);
    ~ScriptedServer() override;

    bool listen();
    quint16 port() const;
    QString origin() const;

    // Scripts METHOD + path (no query). A later call for the same route replaces it.
    void on(const QByteArray &method, const QByteArray &path, Reply reply);
    void onJson(const QByteArray &method, const QByteArray &path, int status, const QByteArray &json,
                const QByteArray &contentType = "application/json");

    // What every route not scripted gets; without one, a 404.
    void setFallback(std::optional<Reply> reply) { m_fallback = std::move(reply); }

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHash<QByteArray, Reply> m_routes;
    std::optional<Reply> m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace zorvane::test
