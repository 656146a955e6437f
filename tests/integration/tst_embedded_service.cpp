/*
 * Runs the demo service as a real child process and checks its whole life: a blocking start, a
 * background launch, failures to start, a normal stop and the death of its parent. Requests go
 * through ApiService, whose origin is shared by the whole process, so a test must set it or mark
 * it pending before sending. The binary can be replaced through an environment variable, which
 * later tests would inherit if it were left set. For the killed-parent case the program starts
 * itself again with --child, and that is why it has its own main().
 */
#include "core/config/embedded_service.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "support/await.h"

#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace zorvane;

namespace {

// Whether a process is still alive (a zombie waiting to be reaped counts as gone).
bool alive(qint64 pid)
{
    // Relies on Linux's /proc. A process that no longer exists has no status file, so failing to
    // open it means gone.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("State:"))
            return !line.contains("Z") && !line.contains("X");
    return false;
}

} // namespace

class TstEmbeddedService : public QObject
{
    Q_OBJECT

private slots:
    void startsAnswersAndStops()
    {
        EmbeddedService service;
        // start() blocks and returns the origin, or an empty string with the reason in error().
        const QString origin = service.start();
        QVERIFY2(!origin.isEmpty(), qPrintable(service.error()));
        QVERIFY(origin.startsWith("http://127.0.0.1:"));
        ApiService::setOrigin(origin);
        const HttpResponse r = test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"subjects", "UTME"}), ApiService::headers()));
        QCOMPARE(r.statusCode, 200);
        // Taken before stop(), because the check afterwards still needs the number of the ended
        // process.
        const qint64 pid = service.processId();
        QVERIFY(alive(pid));
        service.stop();
        QVERIFY(!alive(pid));
    }

    // The app starts the service after its first frame: a request made before
    // the service listens waits for it, or fails with the reason it did not start.
    void launchesInTheBackground_data()
    {
        QTest::addColumn<QByteArray>("binary"); // empty: the real service
        QTest::addColumn<QString>("error");
        QTest::newRow("listens") << QByteArray() << QString();
        QTest::newRow("stops at once") << QByteArray("/bin/false") << "The demo service stopped at start-up (exit code 1).";
    }
    void launchesInTheBackground()
    {
        QFETCH(QByteArray, binary);
        QFETCH(QString, error);
        if (!binary.isEmpty())
            qputenv("ZORVANE_SERVICE_BINARY", binary);
        // A failed check returns early from the test, so the variable is cleared by a scope guard
        // rather than by a last line that might not be reached.
        const auto restore = qScopeGuard([] { qunsetenv("ZORVANE_SERVICE_BINARY"); });
        EmbeddedService service;
        QString failure;
        connect(&service, &EmbeddedService::listening, this, [](const QString &origin) { ApiService::setOrigin(origin); });
        connect(&service, &EmbeddedService::failed, this, [&failure](const QString &e) {
            failure = e;
            ApiService::failOrigin(e);
        });
        // The order matters: the origin is marked pending, the request is sent, and only then is
        // the service launched. This way the request really is waiting when listening or failed
        // arrives.
        ApiService::setOriginPending();
        auto request = ApiService::send(HttpMethod::Get, ApiService::apiUrl({"subjects", "UTME"}), ApiService::headers());
        service.launch();
        if (error.isEmpty()) {
            QCOMPARE(test::await(std::move(request)).statusCode, 200);
            QVERIFY(ApiService::origin().startsWith("http://127.0.0.1:"));
            QVERIFY(alive(service.processId()));
            return;
        }
        // failOrigin() must end the waiting request with an error; otherwise it would hang after a
        // failed start.
        QVERIFY_THROWS_EXCEPTION(TransportError, test::await(std::move(request)));
        QCOMPARE(failure, error);
        QCOMPARE(service.error(), error);
        QCOMPARE(service.processId(), qint64(0));
    }

    void missingBinaryIsReported()
    {
        qputenv("ZORVANE_SERVICE_BINARY", "/nonexistent/zorvane-service");
        EmbeddedService service;
        QVERIFY(service.start().isEmpty());
        QVERIFY(service.error().contains("/nonexistent/zorvane-service"));
        qunsetenv("ZORVANE_SERVICE_BINARY");
    }

    // The app may be killed outright; the service it started must not outlive it.
    void serviceDiesWithKilledParent()
    {
        QProcess parent;
        parent.start(QCoreApplication::applicationFilePath(), {"--child"});
        QVERIFY(parent.waitForStarted());
        // The child prints its line only once its service has started, hence the long limit.
        QVERIFY(parent.waitForReadyRead(30000));
        const QByteArray line = parent.readLine().trimmed();
        QVERIFY2(line.startsWith("service-pid "), line.constData());
        // The prefix "service-pid " is 12 characters long, so "service-pid 4321" gives 4321.
        const qint64 servicePid = line.mid(12).toLongLong();
        QVERIFY(servicePid > 0);
        QVERIFY(alive(servicePid));
        ::kill(pid_t(parent.processId()), SIGKILL);
        parent.waitForFinished(5000);
        // The service ends shortly after its parent rather than at the same instant, so its state
        // is polled for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(servicePid), 10000);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        EmbeddedService service;
        // Leaves without printing, so the waiting test fails instead of reading a false process
        // number.
        if (service.start().isEmpty())
            return 2;
        printf("service-pid %lld\n", service.processId());
        // Output to a pipe is buffered, and exec() does not return before the kill, so without the
        // flush the test would never see the line.
        fflush(stdout);
        return app.exec(); // until killed
    }
    QCoreApplication app(argc, argv);
    TstEmbeddedService t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_embedded_service.moc"
