#include "core/app/log_file.h"
#include "core/errors/log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvane;

class TstLogFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { app::removeLogFile(); }

    // Warnings land in the file with where they came from; debug chatter does not.
    void warningsWithTheirPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logs/zorvane.log"));
        app::installLogFile(path);
        QMessageLogger("Screen.qml", 42, nullptr).warning("TypeError: no close");
        qDebug("chatter");
        app::removeLogFile();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("warning Screen.qml:42: TypeError: no close\n"), text.constData());
        QVERIFY(!text.contains("chatter"));
    }

    // Every area's information and warnings reach the file under the area's
    // name; its debug lines only once the rules turn them on.
    void areasByCategory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zorvane.log"));
        app::installLogFile(path);
        qCWarning(log::outbox, "Submission refused by the service (%d): %s", 422, "Unknown question");
        qCInfo(log::exam, "No attemptId; skipping backend submit.");
        qCDebug(log::outbox, "retry in %d s", 60);
        QLoggingCategory::setFilterRules(QStringLiteral("zorvane.outbox.debug=true"));
        qCDebug(log::outbox, "retry in %d s", 120);
        QLoggingCategory::setFilterRules(QString());
        app::removeLogFile();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.contains("warning zorvane.outbox ") && text.contains("Submission refused by the service (422): Unknown question\n"),
                 text.constData());
        QVERIFY(text.contains("info zorvane.exam ") && text.contains("No attemptId; skipping backend submit.\n"));
        QVERIFY(!text.contains("retry in 60 s"));
        QVERIFY(text.contains("debug zorvane.outbox ") && text.contains("retry in 120 s"));
    }

    // The file never passes its limit: it moves to .1, replacing the older one.
    void rotatesAtItsLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zorvane.log"));
        const qint64 limit = 1000;
        app::installLogFile(path, limit);
        for (int i = 0; i < 60; ++i)
            qWarning("line %03d %s", i, QByteArray(40, 'x').constData());
        app::removeLogFile();
        QFile current(path), older(path + QStringLiteral(".1"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QVERIFY(current.size() <= limit);
        QVERIFY(older.size() <= limit);
        QVERIFY(older.size() > limit / 2);
        const QByteArray last = current.readAll(), before = older.readAll();
        QVERIFY(last.contains("line 059"));
        QVERIFY(!last.contains("line 000"));
        QVERIFY(!before.contains("line 000")); // the first file was replaced since
        QVERIFY(!QFile::exists(path + QStringLiteral(".2")));
        // Lines follow on across the two files with none lost at the seam.
        const int lastOfOlder = QString::fromUtf8(before).section(QStringLiteral("line "), -1).left(3).toInt();
        QVERIFY(last.contains(QStringLiteral("line %1").arg(lastOfOlder + 1, 3, 10, QLatin1Char('0')).toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TstLogFile)
#include "tst_log_file.moc"
