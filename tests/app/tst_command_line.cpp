// The installed program's command line, run as a student or a packager would:
// --help and --version answer and exit without a display, a mistyped option
// is refused with the usage and status 2, the toolkit's own options pass.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // a line stdout must hold; empty: stdout empty
        QTest::addColumn<QString>("err"); // a line stderr must hold; empty: stderr empty
        const QString usage = QStringLiteral("Usage: zorvane-cbt [options]");
        const QString version = QStringLiteral("Zorvane CBT " ZORVANE_VERSION);
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
        QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << 0 << usage << "";
        QTest::newRow("toolkit options pass") << QStringList{"-platform", "offscreen", "--style=Basic", "--version"} << 0
                                              << version << "";
        QTest::newRow("own option with value") << QStringList{"--service-origin", "https://cbt.example.ng", "-v"} << 0
                                               << version << "";
        QTest::newRow("unknown option") << QStringList{"--exam-mode"} << 2 << ""
                                        << "zorvane-cbt: unknown option \"--exam-mode\"";
        QTest::newRow("unknown single dash") << QStringList{"-x", "--help"} << 2 << ""
                                             << "zorvane-cbt: unknown option \"-x\"";
        QTest::newRow("stray argument") << QStringList{"paper.json"} << 2 << ""
                                        << "zorvane-cbt: unexpected argument \"paper.json\"";
        QTest::newRow("missing value") << QStringList{"--service-origin"} << 2 << ""
                                       << "zorvane-cbt: --service-origin needs a value";
        QTest::newRow("toolkit option missing value") << QStringList{"-platform"} << 2 << ""
                                                      << "zorvane-cbt: -platform needs a value";
    }
    void answers()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir data;
        QProcess app;
        // No display at all: a run that tried to open a window would fail.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ZORVANE_DATA_DIR", data.path());
        app.setProcessEnvironment(env);
        app.start(ZORVANE_APP_EXE, args);
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QString stdoutText = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString stderrText = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitCode(), status);
        if (out.isEmpty())
            QVERIFY2(stdoutText.isEmpty(), qPrintable(stdoutText));
        else
            QVERIFY2(stdoutText.split('\n').contains(out), qPrintable(stdoutText));
        if (err.isEmpty()) {
            QVERIFY2(stderrText.isEmpty(), qPrintable(stderrText));
        } else {
            const QStringList lines = stderrText.split('\n');
            QVERIFY2(lines.contains(err), qPrintable(stderrText));
            // A refusal shows how to do it right.
            QVERIFY2(lines.contains(QStringLiteral("Usage: zorvane-cbt [options]")), qPrintable(stderrText));
        }
        // Nothing was started: no data written.
        QVERIFY(QDir(data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
