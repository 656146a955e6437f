/*
 * Serves a canned subject list over TLS with a self-signed certificate made on the spot, and
 * checks that the client refuses it. The request must end in a TransportError whose text names the
 * certificate or SSL, and the server must have counted no request.
 */
#include "support/await.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "support/scripted_server.h"

#include <QCoroTask>
#include <QtTest>

using namespace zorvane;

// A service whose certificate nobody vouches for must not be talked to.
class TstHttps : public QObject
{
    Q_OBJECT

private slots:
    void untrustedCertificateIsRefused()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        QFile c(cert), k(key);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));

        test::ScriptedServer server(c.readAll(), k.readAll());
        QVERIFY(server.listen());
        server.onJson("GET", "/api/subjects/UTME", 200, R"(["Mathematics"])");
        ApiService::setOrigin(server.origin());
        try {
            test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"subjects", "UTME"}), ApiService::headers()));
            QFAIL("a request to an untrusted certificate succeeded");
        } catch (const TransportError &e) {
            const QString text = displayText(e);
            QVERIFY2(text.contains("SSL", Qt::CaseInsensitive) || text.contains("certificate", Qt::CaseInsensitive), qPrintable(text));
        }
        // The error alone would not show this: a client could send its request, headers included,
        // and reject the connection only afterwards.
        QCOMPARE(server.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstHttps)
#include "tst_https.moc"
