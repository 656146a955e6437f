// One app per data folder: a second start reaches the first and ends; a
// crashed app's lock and socket do not block the next start.
#include "core/app/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace zorvane;

namespace {

// "--claim DIR": claims and exits with 0 (first), 3 (already running) or 4.
// "--hold DIR": claims, prints "held", and waits to be killed.
int runChild(const QString &mode, const QString &dir)
{
    SingleInstance instance(dir);
    const SingleInstance::Claim claim = instance.claim();
    if (mode == QLatin1String("--claim"))
        return claim == SingleInstance::Claim::First ? 0 : claim == SingleInstance::Claim::AlreadyRunning ? 3 : 4;
    if (claim != SingleInstance::Claim::First)
        return 4;
    printf("held\n");
    fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartActivatesFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {"--claim", dir.path()});
        // The running app keeps its event loop turning while the second one asks.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 3);
        QTRY_COMPARE(activations.count(), 1);

        // Another folder is another app.
        QTemporaryDir other;
        QProcess third;
        third.start(QCoreApplication::applicationFilePath(), {"--claim", other.path()});
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(activations.count(), 1);
    }

    void crashedAppDoesNotBlock()
    {
        QTemporaryDir dir;
        QProcess crashed;
        crashed.start(QCoreApplication::applicationFilePath(), {"--hold", dir.path()});
        QVERIFY(crashed.waitForReadyRead(15000));
        QCOMPARE(crashed.readLine().trimmed(), QByteArray("held"));
        ::kill(pid_t(crashed.processId()), SIGKILL);
        QVERIFY(crashed.waitForFinished(5000));
        // Its lock file and socket are still there.
        QVERIFY(QFile::exists(dir.filePath("zorvane-cbt.lock")));

        SingleInstance next(dir.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        // And the new one is reachable in its turn.
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        QProcess again;
        again.start(QCoreApplication::applicationFilePath(), {"--claim", dir.path()});
        QTRY_VERIFY_WITH_TIMEOUT(again.state() == QProcess::NotRunning, 15000);
        QCOMPARE(again.exitCode(), 3);
        QTRY_COMPARE(activations.count(), 1);
    }

    void sameFolderSameName()
    {
        QTemporaryDir dir;
        QCOMPARE(SingleInstance::serverName(dir.path()), SingleInstance::serverName(dir.path() + "/"));
        QCOMPARE(SingleInstance::serverName(dir.path()), SingleInstance::serverName(dir.path() + "/./"));
        QTemporaryDir other;
        QVERIFY(SingleInstance::serverName(dir.path()) != SingleInstance::serverName(other.path()));
    }

#ifdef ZORVANE_APP_EXE
    // The real app: the second start ends at once and says why.
    void realAppStartsOnce()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORVANE_DATA_DIR", dir.path());
        env.insert("ZORVANE_SERVICE_ORIGIN", "http://127.0.0.1:9");
        env.insert("ZORVANE_REPORT_FIRST_FRAME", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(ZORVANE_APP_EXE);
        QVERIFY(first.waitForReadyRead(60000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("first-frame"));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(ZORVANE_APP_EXE);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already open"));
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
#endif
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && (qstrcmp(argv[1], "--claim") == 0 || qstrcmp(argv[1], "--hold") == 0))
        return runChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TstSingleInstance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_single_instance.moc"
