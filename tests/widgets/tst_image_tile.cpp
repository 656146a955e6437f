/*
 * Runs image tiles against a local scripted HTTP server and checks how each fetch ends: loaded,
 * unavailable, undecodable, timed out or abandoned. The server is set up once with a fixed reply
 * for each path, and init() clears its request log so that counts start from zero. A test gives a
 * tile an address, lets the fetch run on the event loop, then checks the tile's status and what
 * the server received.
 */
#include "core/services/api_service.h"
#include "core/widgets/image_tile_state.h"
#include "support/await.h"
#include "support/scripted_server.h"

#include <QBuffer>
#include <QTcpServer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;
using test::ScriptedServer;

class TstImageTile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x2575FC));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));

        ScriptedServer::Reply png;
        png.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        png.body = m_png;
        m_server.on("GET", "/image-proxy", png);
        ScriptedServer::Reply missing;
        missing.status = 404;
        missing.body = "Image not found.";
        m_server.on("GET", "/missing", missing);
        // The header claims a PNG but the body is HTML, so the outcome has to come from decoding
        // the bytes and not from the content type.
        ScriptedServer::Reply notImage;
        notImage.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        notImage.body = "<html>not a picture</html>";
        m_server.on("GET", "/garbage", notImage);
        ScriptedServer::Reply hang;
        hang.hang = true;
        m_server.on("GET", "/slow", hang);
    }
    void init() { m_server.clearRequests(); }

    void outcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // the line written to stderr, %1 = the address
        QTest::newRow("200 with a PNG") << "/image-proxy?url=https%3A%2F%2Fc.test%2Fa%20b.png"
                                        << int(ImageTileState::Loaded) << "";
        QTest::newRow("404") << "/missing" << int(ImageTileState::Unavailable) << "❌ HTTP 404 for %1";
        QTest::newRow("not an image") << "/garbage" << int(ImageTileState::Undecodable) << "";
        // "closed" is a marker and not a path; outcomes() swaps it for an address on a port where
        // nothing listens.
        QTest::newRow("nobody listening") << "closed" << int(ImageTileState::Unavailable)
                                          << "❌ Fetch error: Connection refused";
    }
    void outcomes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, message);
        QString url = m_server.origin() + path;
        if (path == "closed")
            url = "http://127.0.0.1:" + QString::number(closedPort()) + "/image-proxy?url=x";
        // Must be set up before the fetch. It also works as a check, because Qt Test fails a test
        // whose announced message never appears.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(message.arg(url)));

        ImageTileState tile;
        tile.setUrl(url);
        QCOMPARE(tile.status(), ImageTileState::Loading);
        // Attached after setUrl(), so the one expected signal is the step from Loading to the
        // final status.
        QSignalSpy changed(&tile, &ImageTileState::statusChanged);
        test::await(tile.fetchTask());
        QCOMPARE(int(tile.status()), status);
        QCOMPARE(changed.count(), 1);
        if (status == ImageTileState::Loaded) {
            QCOMPARE(tile.image().size(), QSize(40, 30));
            QCOMPARE(tile.image().pixelColor(5, 5), QColor(0x2575FC));
        } else {
            QVERIFY(tile.image().isNull());
        }
        if (path == "closed")
            return;
        // One request, with exactly the three headers the proxy expects, sent
        // to the address unchanged.
        QCOMPARE(m_server.requestCount(), 1);
        const ScriptedServer::Request r = m_server.requests().first();
        // The target is compared in its encoded form: %3A, %2F and %20 must arrive as written,
        // neither decoded nor encoded a second time.
        QCOMPARE(QString::fromUtf8(r.target), path);
        QCOMPARE(r.header("user-agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"));
        QCOMPARE(r.header("accept"), QByteArray("*/*"));
        QCOMPARE(r.header("connection").toLower(), QByteArray("keep-alive"));
        QVERIFY(!r.headers.contains("authorization"));

        // A tile fetches once in its life.
        tile.start();
        test::await(tile.fetchTask());
        QCOMPARE(m_server.requestCount(), 1);
    }

    // A proxy that never answers is given up on when the limit runs out (ten
    // seconds in the app; shortened here, the wait is still real).
    void noAnswerWithinTheLimit()
    {
        const QString url = m_server.origin() + "/slow";
        QTest::ignoreMessage(QtWarningMsg, "❌ Fetch error: The service did not answer in time");
        ImageTileState::setTimeoutMs(800);
        // The limit is static and shared by all tiles. The guard puts it back even when a failing
        // check leaves the function early.
        const auto restore = qScopeGuard([] { ImageTileState::setTimeoutMs(ImageTileState::kTimeoutMs); });
        ImageTileState tile;
        tile.setUrl(url);
        QElapsedTimer clock;
        clock.start();
        tile.start();
        QTRY_COMPARE_WITH_TIMEOUT(tile.status(), ImageTileState::Unavailable, 10000);
        // A status reached at once, by a refused connection for example, would fail here. The
        // bound lies 50 ms under the 800 ms limit to leave room for timer rounding.
        QVERIFY2(clock.elapsed() >= 750, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_server.requestCount(), 1);
    }

    void destroyedWhileFetching()
    {
        auto *tile = new ImageTileState;
        tile->setUrl(m_server.origin() + "/image-proxy?url=x");
        // No event loop runs between start() and delete, so the tile goes while its request is
        // unfinished. The request still reaches the server, as the count below shows.
        tile->start();
        delete tile;
        // The answer arrives for nobody; nothing may touch the deleted tile.
        QTRY_COMPARE(m_server.requestCount(), 1);
        // Gives the reply time to come back, since a late callback into the deleted tile could
        // only show up once events are processed.
        QTest::qWait(50);
    }

private:
    // Asking for port 0 lets the system pick a free port. The number is read before the destructor
    // closes the socket, so the caller gets a port that was free a moment ago and refuses
    // connections.
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort(); // closed again when probe goes
    }

    ScriptedServer m_server;
    QByteArray m_png;
};

QTEST_MAIN(TstImageTile)
#include "tst_image_tile.moc"
