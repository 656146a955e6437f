/*
 * Answers HTTP requests on a loopback port by handing the decoded path and query to a handler,
 * then closes the connection. The constructor hooks up new connections, but none arrive until
 * listen() has succeeded, and origin() needs the port that listen() obtained. Each socket gathers
 * its bytes in its own buffer. Once the headers are complete, the target goes into both lists
 * before the handler runs, so a request that is never answered is still listed.
 */
#pragma once

// A loopback HTTP server whose answers depend on the whole request target, path
// and query, for endpoints that take their arguments as query values. Each
// answer may be held back for a while, or never sent.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace zorvane::test {

class QueryServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;   // < 0: never answer
    };
    using Handler = std::function<Answer(const QString &path, const QUrlQuery &query)>;

    explicit QueryServer(Handler handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Every request target received, decoded ("/api/x?subject=A B").
    QStringList targets() const { return m_targets; }
    QList<QByteArray> rawTargets() const { return m_rawTargets; }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A request may arrive in pieces, so parsing waits for the blank line that ends the
            // headers. A body is not waited for.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // "GET /api/x?subject=A%20B HTTP/1.1" gives "/api/x?subject=A%20B"; a line without
            // spaces gives an empty target.
            const QByteArray target = buffer->left(buffer->indexOf("\r\n")).split(' ').value(1);
            buffer->clear();
            m_rawTargets << target;
            const QUrl url = QUrl::fromEncoded("http://x" + target);
            const QUrlQuery query(url);
            m_targets << url.path() + (url.hasQuery() ? "?" + query.toString(QUrl::FullyDecoded) : QString());
            const Answer answer = m_handler(url.path(), query);
            if (answer.delayMs < 0)
                return;
            QPointer<QTcpSocket> alive(socket);
            // With the socket as context, the timer's call is dropped if the client disconnects
            // and the socket is deleted first.
            QTimer::singleShot(answer.delayMs, socket, [alive, answer] {
                if (!alive)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n"
                                 "Content-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
                alive->write(out);
                alive->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QStringList m_targets;
    QList<QByteArray> m_rawTargets;
};

} // namespace zorvane::test
