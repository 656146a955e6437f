// The command line: announcing the port, refusing to start, stopping, keeping data.

#include "service_process.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Runs the service expecting it not to start; returns its exit code and stderr.
std::pair<int, QString> failedRun(const QStringList &args) {
    // Negative codes stand for outcomes of this helper rather than of the service, so a caller
    // that asks for a code above 0 rejects them together with a clean exit, and the text says
    // which one it was.
    QProcess p;
    p.start(ZORVANE_SERVICE_EXE, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        // The killed child is waited for here so that the QProcess is not destroyed with it still
        // running.
        p.waitForFinished();
        return {-1, "still running"};
    }
    // Output on stdout outranks the exit code: a service that got far enough to print there did
    // not refuse, even if it failed afterwards.
    if (!p.readAllStandardOutput().isEmpty()) return {-2, "announced a port"};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Copies depth first and gives up at the first failure, leaving what was copied so far.
// QFile::copy does not overwrite, so the target must not already hold files of the same names.
bool copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + fi.fileName();
        // Both branches are negated, so a true condition means that this entry, file or whole
        // subfolder, failed to copy.
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target)) return false;
    }
    return true;
}

// Returns -1 when the file cannot be opened or queried. Opening read-only matters: a missing
// database is not created by asking for its version.
long long userVersion(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    // The statement goes first, since sqlite3_close refuses to close a connection with one
    // outstanding. After a failed prepare st is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

}  // namespace

// Runs the built service executable as a child process and judges it by exit code, output and HTTP
// replies. QtTest calls the private slots as tests, and a slot ending in _data supplies the rows
// for the slot it is named after.
class ServiceCli : public QObject {
    Q_OBJECT

private slots:
    // The setup column is a keyword that refusesToStart matches by hand, so a new row needs a
    // branch there; otherwise it runs with valid arguments and fails because the service starts.
    // The reason is a piece of the expected stderr.
    void refusesToStart_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port taken") << "port" << "cannot listen";
        QTest::newRow("content directory missing") << "no-content" << "content error";
        QTest::newRow("broken content file") << "bad-content" << "papers/utme-physics-2020.json";
        QTest::newRow("--check on broken content") << "check-bad-content" << "papers/utme-physics-2020.json";
        QTest::newRow("database file is not a database") << "garbage-db" << "database";
        QTest::newRow("database from a newer service") << "newer-db" << "newer";
        QTest::newRow("unknown option") << "bad-option" << "--frobnicate";
        QTest::newRow("port out of range") << "bad-port" << "--port";
    }
    void refusesToStart() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Declared outside the branch that uses it, so that the port stays occupied until the
        // service has been run.
        QTcpServer holder;
        // A complete, valid command line; each setup then spoils one thing, which ties the refusal
        // to that cause. Port 0 lets the system pick a free port.
        QStringList args{"--host", "127.0.0.1", "--port", "0", "--db", dir.filePath("db.sqlite"), "--content", ZORVANE_CONTENT_DIR};
        // Overwrites the element after the option: --port sits at index 2, so index 3 changes. The
        // option must already be in args, because indexOf would give -1 and the program would
        // write over element 0.
        auto set = [&](const QString &opt, const QString &value) { args[args.indexOf(opt) + 1] = value; };
        if (setup == "port") {
            QVERIFY(holder.listen(QHostAddress::LocalHost));
            set("--port", QString::number(holder.serverPort()));
        } else if (setup == "no-content") {
            set("--content", dir.filePath("nothing-here"));
        } else if (setup.endsWith("bad-content")) {
            // Serves both "bad-content" and "check-bad-content". The damage is done to a copy, as
            // other tests read the original folder.
            const QString content = dir.filePath("content");
            QVERIFY(copyTree(ZORVANE_CONTENT_DIR, content));
            QFile f(content + "/papers/utme-physics-2020.json");
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray text = f.readAll();
            // Works on the raw text, so it depends on the exact spacing in the file. The JSON
            // stays well formed and only the answer values change.
            text.replace("\"answer\": \"B\"", "\"answer\": \"F\"");
            // readAll left the position at the end; cutting the file to nothing also moves it back
            // to 0, so the write replaces the old text.
            f.resize(0);
            f.write(text);
            f.close();
            set("--content", content);
        } else if (setup == "garbage-db") {
            // The bytes lack the SQLite header. The file is closed at the end of this block,
            // before the service opens it.
            QFile f(dir.filePath("db.sqlite"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        } else if (setup == "newer-db") {
            // Writing the version is enough to create a genuine, empty database file. The 99 has
            // to stay above Store::kSchemaVersion for this case to mean "newer".
            sqlite3 *db = nullptr;
            sqlite3_open(dir.filePath("db.sqlite").toUtf8().constData(), &db);
            sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        if (setup.startsWith("check"))
            args << "--check";
        // These two spoil the command line itself: an option that does not exist, and 70000, which
        // is beyond the highest port, 65535.
        if (setup == "bad-option") {
            args << "--frobnicate";
        } else if (setup == "bad-port") {
            set("--port", "70000");
        }
        const auto [code, err] = failedRun(args);
        QVERIFY2(code > 0, qPrintable(QString::number(code) + " " + err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        // One line of reason (the two usage lines come first for a bad option).
        QCOMPARE(err.trimmed().split('\n').size(), setup == "bad-option" ? 3 : 1);
    }

    // Passes no --db, so the check has to work without a database. A port is given to show that
    // --check still does not listen.
    void checkModeReportsAndExits() {
        QProcess p;
        p.start(ZORVANE_SERVICE_EXE, {"--check", "--content", ZORVANE_CONTENT_DIR, "--port", "0"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.startsWith("content ok: ") && !out.contains("listening"), out.constData());
    }

    // Two processes use the same database file one after the other, and the token from the first
    // is presented to the second.
    void dataSurvivesRestartAndSchemaIsVersioned() {
        QTemporaryDir dir;
        const QString db = dir.filePath("kept.sqlite");
        std::string token;
        {
            ServiceProcess svc;
            QVERIFY2(svc.start({"--db", db}), svc.error.constData());
            token = svc.signUp("keeper@example.com", "kept password 1");
            QVERIFY(!token.empty());
            const long long id = svc.request("POST", "/api/papers/103/start", token).body["attempt_id"];
            QCOMPARE(svc.post("/api/attempts/" + std::to_string(id) + "/submit", json{{"answers", {{"1", "B"}}}}, token).status, 200);
            // The first service must be gone before the file is inspected and opened again; 0 also
            // shows that it shut down in order.
            QCOMPARE(svc.stop(), 0);
        }
        QCOMPARE(userVersion(db), (long long)zorvane::Store::kSchemaVersion);
        ServiceProcess again;
        QVERIFY2(again.start({"--db", db}), again.error.constData());
        QCOMPARE(again.get("/api/me", token).status, 200);
        // Exactly one: the attempt submitted before the restart, neither lost nor doubled.
        QCOMPARE(again.get("/api/student/attempts?limit=200", token).body["data"].size(), size_t(1));
        // The earlier token proves that the session was kept; signing in again proves that the
        // password was too.
        QVERIFY(!again.signIn("keeper@example.com", "kept password 1").empty());
        QCOMPARE(again.stop(), 0);
    }

    void demoHasSomethingToShow() {
        ServiceProcess svc;
        QVERIFY2(svc.start({"--demo", "--no-db"}), svc.error.constData());
        const std::string token = svc.signIn("demo@zorvane.test", "demo-pass-2026");
        QVERIFY(!token.empty());
        const json attempts = svc.get("/api/student/attempts?limit=200", token).body["data"];
        // At least three rows also keep the loop below from passing without comparing anything. It
        // compares timestamps as text and allows equal neighbours.
        QVERIFY(attempts.size() >= 3);
        // Oldest first, so that the app, which puts each row in front, ends newest first.
        for (size_t i = 1; i < attempts.size(); ++i)
            QVERIFY(attempts[i - 1]["ts"].get<std::string>() <= attempts[i]["ts"].get<std::string>());
        const json summary = svc.get("/api/student/analytics/summary", token).body;
        QVERIFY(summary["avg"].is_number());
        QVERIFY(summary["points"].get<long long>() > 0);
        QVERIFY(!svc.get("/api/theory/attempts?paper_id=201", token).body["attempts"].empty());
        QVERIFY(svc.get("/api/student/analytics/mastery?subject=Mathematics&exam_body=UTME", token).body["attempts_count"] > 0);
        QCOMPARE(svc.stop(), 0);
    }

    void stopsCleanlyOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopsCleanlyOnSignal() {
        QFETCH(int, signal);
        ServiceProcess svc;
        QVERIFY2(svc.start(), svc.error.constData());
        // An open keep-alive connection does not hold the service up.
        httplib::Client idle(svc.host, svc.port);
        // The client stays in scope to the end of the test, so its connection is not closed from
        // this side before the signal arrives. The request below is what opens it.
        idle.set_keep_alive(true);
        QVERIFY(idle.Get("/api/post-utme/patterns"));
        ::kill(static_cast<pid_t>(svc.proc.processId()), signal);
        QVERIFY(svc.proc.waitForFinished(30000));
        // Checked before the exit code, which means nothing if the signal itself ended the
        // process.
        QCOMPARE(svc.proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(svc.proc.exitCode(), 0);
    }
};

// Provides main() with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ServiceCli)
#include "tst_service_cli.moc"
