// Running the service: its log, its health, backups taken while it works,
// stopping it, and HTTPS.

#include "service_process.h"
#include "security.h"
#include "store.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so a check that some
// text is absent proves something only beside another that finds expected text in the same bytes.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another program holding the database's write lock, as a stuck maintenance
// script or a second service on the same file would.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. The open flags leave out creation, so a wrong path makes no new file. Callers check
    // held before relying on the lock.
    explicit WriteLock(const QString &path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        held = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Rolling back gives up the lock with nothing changed, so the end of the object's scope is the
    // moment other writers can go on.
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool held = false;

private:
    sqlite3 *db_ = nullptr;
};

// Gives the first column of the first row. A statement that does not compile or yields no row
// gives an empty string, which then fails the caller's comparison.
std::string queryText(sqlite3 *db, const char *sql) {
    sqlite3_stmt *st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    // The column text belongs to the statement, so it has to be copied into out before this.
    // Finalizing a null statement does nothing, which covers a failed prepare.
    sqlite3_finalize(st);
    return out;
}

const QRegularExpression kAccessLine(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d access (\S+) (GET|POST) (\S+) (\d{3}) (\d+\.\d\d)ms id=([0-9a-f]{16})$)");

}  // namespace

// The class has no data members: each slot sets up what it needs, so no slot depends on another
// having run. Qt Test calls the private slots, and one ending in _data supplies the rows for the
// slot of the same name.
class ServiceOps : public QObject {
    Q_OBJECT

private slots:
    // One line per request with who, what and how it went; the request id is
    // the one the client was given; nothing a student typed or was given to
    // prove who they are.
    void accessLogTellsWhatHappenedAndNothingSecret() {
        ServiceProcess svc;
        const QString logPath = svc.dir.filePath("service.log");
        QVERIFY2(svc.start({"--log-file", logPath}), svc.error.constData());
        const std::string email = "log.watcher@example.com", password = "pass-phrase-never-logged-42";
        const std::string token = svc.signUp(email, password);
        QVERIFY(!token.empty());
        std::vector<Reply> replies;
        replies.push_back(svc.get("/api/me", token));
        replies.push_back(svc.request("POST", "/api/papers/201/start", token));
        // Must directly follow the start request, since it reads the id out of the last reply
        // pushed.
        const long long attempt = replies.back().body["attempt_id"];
        const std::string answer = "the distinctive theory answer text zebra-quartz";
        replies.push_back(svc.post("/api/theory/grade",
                                   json{{"paper_id", 201}, {"attempt_id", attempt}, {"question_key", "3"}, {"answer", answer}}, token));
        replies.push_back(svc.post("/api/attempts/" + std::to_string(attempt) + "/submit", json{{"answers", {{"1", "C"}}}}, token));
        // The address is sent here in the query and in the next request as part of the path, the
        // two places where a logged URL could carry it.
        replies.push_back(svc.get("/api/learning-track?topic=" + email));
        replies.push_back(svc.get("/api/profiles/" + email));
        // The wrong password contains the real one, so a log that kept the failed attempt's
        // password would be caught by the search for the real one.
        replies.push_back(svc.post("/api/login", json{{"email", email}, {"password", "wrong " + password}}));
        QCOMPARE(replies.back().status, 401);
        // The process has ended before its log is read, so no line can still be on its way.
        QCOMPARE(svc.stop(), 0);

        const QByteArray log = fileBytes(logPath);
        // The last part of the answer is also searched for by itself, so an answer logged only in
        // part is found too.
        for (const std::string &secret : {email, password, token, answer, std::string("zebra-quartz")})
            QVERIFY2(!log.contains(QByteArray::fromStdString(secret)), secret.c_str());
        // Keyed by request id, so each reply can be paired with its own line whatever order the
        // lines were written in.
        std::map<std::string, QRegularExpressionMatch> byId;
        int accessLines = 0;
        for (const QByteArray &line : log.split('\n')) {
            if (!line.contains(" access ")) continue;
            ++accessLines;
            const auto m = kAccessLine.match(QString::fromUtf8(line));
            QVERIFY2(m.hasMatch(), line.constData());
            QCOMPARE(m.captured(1), QString("127.0.0.1"));
            byId[m.captured(6).toStdString()] = m;
        }
        // register, sign-in, and the seven above
        QCOMPARE(accessLines, 2 + int(replies.size()));
        for (const Reply &r : replies) {
            const std::string id = r.header("X-Request-Id");
            QVERIFY2(byId.count(id), id.c_str());
            QCOMPARE(byId[id].captured(4).toInt(), r.status);
        }
        // The numbers index replies in the order of the pushes above: 3 is the submission, 4 the
        // learning track, 5 the profile. A request inserted among them shifts these.
        const auto track = byId[replies[4].header("X-Request-Id")];
        QCOMPARE(track.captured(3), QString("/api/learning-track"));
        // An address in the path is replaced by a placeholder, whereas the learning track above
        // lost its whole query string.
        QCOMPARE(byId[replies[5].header("X-Request-Id")].captured(3), QString("/api/profiles/{redacted}"));
        QCOMPARE(byId[replies[3].header("X-Request-Id")].captured(2), QString("POST"));
    }

    // Behind a trusted proxy the client is the address the proxy names; anyone
    // else's X-Forwarded-For is ignored. With host names set, others are refused.
    void proxiesAndHostNames() {
        ServiceProcess svc;
        const QString logPath = svc.dir.filePath("service.log");
        QVERIFY2(svc.start({"--log-file", logPath, "--trusted-proxies", "127.0.0.1", "--host-names", "cbt.school.test, 127.0.0.1"}),
                 svc.error.constData());
        const Reply proxied = svc.request("GET", "/api/health", {}, {}, {{"X-Forwarded-For", "198.51.100.7, 203.0.113.9"}});
        QCOMPARE(proxied.status, 200);
        // Accepted although the case differs and a port is added, so neither counts when the name
        // is compared with the list.
        const Reply named = svc.request("GET", "/api/health", {}, {}, {{"Host", "CBT.school.test:8443"}});
        QCOMPARE(named.status, 200);
        // 421 is the HTTP status for a request sent to a server that does not answer for that
        // host. The refusal is logged like any other request, as checked below.
        const Reply foreign = svc.request("GET", "/api/health", {}, {}, {{"Host", "attacker.example"}});
        QCOMPARE(foreign.status, 421);
        QVERIFY(isRefusal(foreign));
        QCOMPARE(svc.stop(), 0);

        ServiceProcess direct;
        const QString directLog = direct.dir.filePath("service.log");
        QVERIFY2(direct.start({"--log-file", directLog}), direct.error.constData());
        // The same kind of header without the trusted proxy option: the request succeeds, but the
        // log must keep the connection's own address.
        const Reply spoofed = direct.request("GET", "/api/health", {}, {}, {{"X-Forwarded-For", "203.0.113.9"}});
        QCOMPARE(direct.stop(), 0);

        const QByteArray log = fileBytes(logPath);
        QVERIFY2(log.contains(" access 203.0.113.9 GET /api/health 200 "), log.constData());
        QVERIFY(log.contains(" GET /api/health 421 "));
        const QByteArray plain = fileBytes(directLog);
        QVERIFY2(plain.contains(" access 127.0.0.1 GET /api/health 200 ") && !plain.contains("203.0.113.9"), plain.constData());
        QCOMPARE(spoofed.status, 200);
    }

    // 200 while all is well; 503 naming the database while another program
    // holds its write lock or the file is gone, and 200 again once it is back.
    // A request that fails meanwhile leaves its exception's text in the log.
    void healthFollowsTheDatabase() {
        ServiceProcess svc;
        const QString logPath = svc.dir.filePath("service.log");
        QVERIFY2(svc.start({"--log-file", logPath}), svc.error.constData());
        const std::string token = svc.signUp("health@example.com");
        const Reply fine = svc.get("/api/health");
        QCOMPARE(fine.status, 200);
        // The whole body is compared, so a field added to the health answer fails here as well.
        QCOMPARE(fine.body, (json{{"status", "ok"}, {"database", "ok"}, {"content", 7}}));

        {
            // The lock lasts until the end of this block, so everything inside it runs against a
            // locked database.
            WriteLock lock(svc.dbPath);
            QVERIFY(lock.held);
            const Reply locked = svc.get("/api/health");
            QCOMPARE(locked.status, 503);
            QCOMPARE(locked.body["status"], json("failing"));
            QCOMPARE(locked.body["database"], json("locked"));
            QVERIFY(isRefusal(locked));
            // Reads go on; a write waits for the lock, then fails with a 500.
            QCOMPARE(svc.get("/api/me", token).status, 200);
            const Reply failed = svc.request("POST", "/api/papers/101/start", token);
            QCOMPARE(failed.status, 500);
            QVERIFY(isRefusal(failed));
            // The log is read while the service still runs, so the error line has to be in the
            // file by the time the client has its reply.
            const QByteArray log = fileBytes(logPath);
            const QByteArray errorLine = " error POST /api/papers/101/start id=" + QByteArray::fromStdString(failed.header("X-Request-Id"));
            QVERIFY2(log.contains(errorLine + ": database error: database is locked"), log.constData());
        }
        // The block's end has released the lock, and the same service recovers without a restart.
        QCOMPARE(svc.get("/api/health").status, 200);

        // On a POSIX system a renamed file stays usable through connections already open, so
        // reading through one of them would not reveal that the path is gone.
        QVERIFY(QFile::rename(svc.dbPath, svc.dbPath + ".moved"));
        const Reply missing = svc.get("/api/health");
        QCOMPARE(missing.status, 503);
        QCOMPARE(missing.body["database"], json("missing"));
        QVERIFY(QFile::rename(svc.dbPath + ".moved", svc.dbPath));
        QCOMPARE(svc.get("/api/health").status, 200);
        QCOMPARE(svc.stop(), 0);
    }

    // A backup taken while students submit is a sound database holding every
    // submission acknowledged before it began; copied back while the service
    // is stopped, it is what the service then serves.
    void backupUnderWriteLoad() {
        ServiceProcess svc;
        QVERIFY2(svc.start({"--access-log", "no"}), svc.error.constData());
        std::vector<std::string> tokens;
        for (int i = 0; i < 8; ++i) tokens.push_back(svc.signUp("load" + std::to_string(i) + "@example.com"));
        for (const auto &t : tokens) QVERIFY(!t.empty());

        std::mutex mutex;
        std::vector<long long> acknowledged;
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> writers;
        // The token is captured by value and the rest by reference, so the vectors, the mutex and
        // the counters have to outlive the threads, which are joined further down.
        for (const std::string &token : tokens)
            writers.emplace_back([&, token] {
                // Fewer than the 200 rows the attempts list shows, so the
                // restored service can be asked for all of them.
                for (int n = 0; n < 190 && !stop; ++n) {
                    const Reply s = svc.request("POST", "/api/papers/101/start", token);
                    // Failures are counted, not asserted, because a Qt Test macro returns only
                    // from the function it stands in, here the lambda. The total is compared once
                    // the threads are joined.
                    if (s.status != 201) {
                        ++failures;
                        continue;
                    }
                    const long long id = s.body["attempt_id"];
                    const Reply r = svc.post("/api/attempts/" + std::to_string(id) + "/submit", json{{"answers", {{"1", "B"}}}}, token);
                    if (r.status != 200) {
                        ++failures;
                        continue;
                    }
                    // An id is recorded only after the submission was answered with 200, so each
                    // one in the list is a submission the student was told had been accepted.
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(id);
                }
            });
        QTest::qWait(800);
        std::vector<long long> before;
        {
            std::lock_guard lock(mutex);
            // Copied before the backup starts. These ids must be in the backup, while those
            // acknowledged later may or may not be.
            before = acknowledged;
        }
        const QString copy = svc.dir.filePath("backup.sqlite");
        QProcess backup;
        backup.start(ZORVANE_SERVICE_EXE, {"backup", "--db", svc.dbPath, "--to", copy});
        QVERIFY(backup.waitForFinished(60000));
        const QByteArray said = backup.readAllStandardOutput() + backup.readAllStandardError();
        // Lets the writers run on after the backup, so the list can grow past the copy taken
        // before it.
        QTest::qWait(300);
        stop = true;
        for (auto &w : writers) w.join();
        // A single refused start or submission fails the test: the backup may not cost a student a
        // request.
        QCOMPARE(failures.load(), 0);
        QVERIFY2(backup.exitCode() == 0 && said.startsWith("backup ok: "), said.constData());
        QVERIFY2(before.size() >= 10, "too little load to show anything");
        // Read without the mutex, which is fine only because the writers have been joined.
        QVERIFY(acknowledged.size() > before.size());  // the load went on during the backup

        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        QCOMPARE(queryText(db, "PRAGMA integrity_check"), std::string("ok"));
        std::set<long long> submitted;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM attempts WHERE submitted_at IS NOT NULL", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) submitted.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        // Checked in one direction only, as the backup may also hold submissions acknowledged
        // after the copy of the list was taken.
        for (long long id : before) QVERIFY2(submitted.count(id), qPrintable(QString::number(id)));

        // Restore: the service stopped, the copy put in place of the database.
        QCOMPARE(svc.stop(), 0);
        // These side files belong to the old database, and a leftover write-ahead log must not be
        // applied to the copy. The result is not checked, since SQLite normally deletes both when
        // the last connection closes.
        for (const QString &extra : {QString("-wal"), QString("-shm")}) QFile::remove(svc.dbPath + extra);
        // Needed before the copy, because QFile::copy does not overwrite an existing file.
        QVERIFY(QFile::remove(svc.dbPath));
        QVERIFY(QFile::copy(copy, svc.dbPath));
        ServiceProcess restored;
        QVERIFY2(restored.start({"--db", svc.dbPath}), restored.error.constData());
        // The old tokens still work, so sign-ins come back with the backup too. Eight students
        // with at most 190 attempts each give at most 1520 rows, and no student's list is cut off
        // at 200.
        size_t rows = 0;
        for (const std::string &token : tokens)
            rows += restored.get("/api/student/attempts?limit=200", token).body["data"].size();
        QCOMPARE(rows, submitted.size());
        QCOMPARE(restored.get("/api/health").status, 200);
        QCOMPARE(restored.stop(), 0);
    }

    // The {dir} marks stand for paths known only once the test has its own directory. The reason
    // is a piece of text the error output must contain.
    void backupRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no database") << QStringList{"backup", "--to", "{dir}/b.sqlite"} << "--db";
        QTest::newRow("no target") << QStringList{"backup", "--db", "{dir}/db.sqlite"} << "--to";
        QTest::newRow("database missing") << QStringList{"backup", "--db", "{dir}/none.sqlite", "--to", "{dir}/b.sqlite"} << "no database";
        QTest::newRow("onto itself") << QStringList{"backup", "--db", "{dir}/db.sqlite", "--to", "{dir}/db.sqlite"} << "itself";
        // This row lacks --to as well, yet the message has to name --port.
        QTest::newRow("a service option") << QStringList{"backup", "--db", "{dir}/db.sqlite", "--port", "1"} << "--port";
    }
    void backupRefusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        ServiceProcess svc;
        QVERIFY2(svc.start(), svc.error.constData());
        // One start and stop leaves a real database at dbPath, so a row is refused for its own
        // reason and not for want of a database.
        QCOMPARE(svc.stop(), 0);
        // The longer mark goes first. Replacing {dir} first would break up "{dir}/db.sqlite" and
        // the database path would never be put in.
        for (QString &a : args) a.replace("{dir}/db.sqlite", svc.dbPath).replace("{dir}", svc.dir.path());
        QProcess p;
        p.start(ZORVANE_SERVICE_EXE, args);
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        // A refused backup leaves no target file behind, not even an empty one.
        QVERIFY(!QFile::exists(svc.dir.filePath("b.sqlite")));
    }

    // A database of the first schema, with attempts, gets its points column at
    // start, filled from the submitted attempts, and ranks from it: the count of
    // students ahead, so equal points share a rank.
    void olderDatabaseIsMigrated() {
        ServiceProcess svc;
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(svc.dbPath.toUtf8().constData(), &db), SQLITE_OK);
        // Student 1 has 4 and 3 correct in submitted attempts, and 9 in an open one that must not
        // count. Student 2 has 9, and student 3 has 7, which ties with student 1. user_version 1
        // marks the schema as the old one.
        const char *schema1 = R"sql(
            CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE,
                phone TEXT NOT NULL, password_hash TEXT NOT NULL, created_at TEXT NOT NULL);
            CREATE TABLE tokens (digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
                expires_at INTEGER NOT NULL);
            CREATE TABLE attempts (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
                paper_id INTEGER NOT NULL, subject TEXT NOT NULL, exam_body TEXT NOT NULL, year INTEGER NOT NULL,
                started_at TEXT NOT NULL, submitted_at TEXT, answers TEXT, time_spent_seconds INTEGER,
                correct INTEGER, total INTEGER, percent REAL, topic_percent TEXT);
            CREATE INDEX attempts_by_user ON attempts(user_id, submitted_at);
            CREATE TABLE theory_grades (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
                paper_id INTEGER NOT NULL, question_key TEXT NOT NULL, answer TEXT NOT NULL, score REAL NOT NULL,
                max_score REAL NOT NULL, feedback TEXT NOT NULL, graded_at TEXT NOT NULL);
            INSERT INTO users VALUES (1, 'A', 'a@example.com', '', 'x', '2025-01-01T00:00:00'),
                                     (2, 'B', 'b@example.com', '', 'x', '2025-01-01T00:00:00'),
                                     (3, 'C', 'c@example.com', '', 'x', '2025-01-01T00:00:00');
            INSERT INTO attempts(user_id, paper_id, subject, exam_body, year, started_at, submitted_at, correct, total, percent)
                VALUES (1, 101, 'Mathematics', 'UTME', 2021, 't', '2025-02-01T00:00:00', 4, 10, 40),
                       (1, 101, 'Mathematics', 'UTME', 2021, 't', '2025-02-02T00:00:00', 3, 10, 30),
                       (1, 101, 'Mathematics', 'UTME', 2021, 't', NULL, 9, 10, 90),
                       (2, 101, 'Mathematics', 'UTME', 2021, 't', '2025-02-01T00:00:00', 9, 10, 90),
                       (3, 101, 'Mathematics', 'UTME', 2021, 't', '2025-02-01T00:00:00', 7, 10, 70);
            PRAGMA user_version = 1;
        )sql";
        QCOMPARE(sqlite3_exec(db, schema1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        zorvane::initCrypto();
        QVERIFY2(svc.start(), svc.error.constData());
        // Tokens for the three students, as a sign-in would have stored them.
        std::vector<std::string> tokens;
        QCOMPARE(sqlite3_open(svc.dbPath.toUtf8().constData(), &db), SQLITE_OK);
        // The version is already 2 once start has returned, so the migration is done before the
        // service is used.
        QCOMPARE(queryText(db, "PRAGMA user_version"), std::string("2"));
        for (int user = 1; user <= 3; ++user) {
            tokens.push_back(zorvane::newToken());
            // Only the digest goes into the table. The token itself stays in the test, which sends
            // it with each request.
            const std::string sql = "INSERT INTO tokens VALUES('" + zorvane::tokenDigest(tokens.back()) + "', " +
                                    std::to_string(user) + ", 4102444800)";
            QCOMPARE(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
        // User ids start at 1 and the vector at 0, hence the subtraction.
        auto summary = [&](int user) { return svc.get("/api/student/analytics/summary", tokens[user - 1]).body; };
        // 4 + 3 = 7 correct answers give 70 points, and the average is (40 + 30) / 2 = 35.
        // Counting the open attempt would give 160 points and three attempts.
        QCOMPARE(summary(1)["points"], json(70));
        QCOMPARE(summary(1)["avg"], json(35.0));
        QCOMPARE(summary(1)["attempts_count"], json(2));
        // Nobody is ahead of student 2 with 90 points, so the rank is 1. Students 1 and 3 have 70
        // each and one student ahead, so both are 2.
        QCOMPARE(summary(2)["rank"], json(1));
        QCOMPARE(summary(1)["rank"], json(2));
        QCOMPARE(summary(3)["rank"], json(2));
        QCOMPARE(summary(3)["total_students"], json(3));
        // A submission moves the student up at once.
        const long long id = svc.request("POST", "/api/papers/103/start", tokens[2]).body["attempt_id"];
        QCOMPARE(svc.post("/api/attempts/" + std::to_string(id) + "/submit", json{{"answers", {{"1", "B"}}}}, tokens[2]).status, 200);
        const json after = summary(3);
        // One correct answer adds 10 to the 70. Student 3 still has student 2's 90 ahead and stays
        // at rank 2, while student 1 now has two ahead and drops to 3.
        QCOMPARE(after["points"], json(80));
        QCOMPARE(after["rank"], json(2));
        QCOMPARE(summary(1)["rank"], json(3));
        QCOMPARE(svc.stop(), 0);
    }

    // The rank index against plain counting, through moves up and down and
    // scores far past its first size, as a student of many attempts reaches.
    void rankIndexCountsStudentsAhead() {
        zorvane::RankIndex index;
        // The fixed seed gives the same sequence in every run, so a failing step can be
        // reproduced.
        std::mt19937 rng(7);
        std::vector<long long> points(500, 0);
        // All 500 students enter at zero in a single call. After that the index changes only
        // through move.
        index.add(0, static_cast<long long>(points.size()));
        for (int step = 0; step < 20000; ++step) {
            const size_t who = rng() % points.size();
            const long long before = points[who];
            long long after = before + zorvane::kPointsPerCorrect * static_cast<long long>(rng() % 60);
            // Every thousandth step may jump to a very high score, where the usual steps add at
            // most 59 correct answers.
            if (step % 1000 == 999) after = zorvane::kPointsPerCorrect * static_cast<long long>(rng() % 5000000);
            // Comes last so that it wins when both conditions hold, as at step 5999. The new score
            // ignores the old one, so it is often lower and gives the moves down.
            if (step % 7 == 0) after = zorvane::kPointsPerCorrect * static_cast<long long>(rng() % 200);  // a recount
            points[who] = after;
            // The first argument has to be the score the index holds for this student, which is
            // why before is read ahead of the update.
            index.move(before, after);
            const long long probe = points[rng() % points.size()];
            // Strictly greater, so students level with the probe are not ahead of it. This is the
            // rule that makes equal points share a rank.
            const long long ahead = std::count_if(points.begin(), points.end(), [&](long long p) { return p > probe; });
            QCOMPARE(index.above(probe), ahead);
        }
        // Moves shift students between scores and must neither lose nor add one.
        QCOMPARE(index.total(), static_cast<long long>(points.size()));
        QCOMPARE(index.above(*std::max_element(points.begin(), points.end())), 0LL);
        // No score is below zero, so a probe under zero has all the students ahead of it.
        QCOMPARE(index.above(-10), static_cast<long long>(points.size()));
    }

    // SIGTERM while a submission is being answered: the student still gets the
    // answer, and the service then ends cleanly.
    void stopFinishesRequestsInFlight() {
        ServiceProcess svc;
        // The reply is held back for 1500 ms. The signal goes out after 400 ms, which leaves about
        // 1100 ms in which the submission is still unanswered.
        QVERIFY2(svc.start({"--submit-reply-delay-ms", "1500"}), svc.error.constData());
        const std::string token = svc.signUp("inflight@example.com");
        const long long id = svc.request("POST", "/api/papers/101/start", token).body["attempt_id"];
        Reply answer;
        std::thread submit([&] {
            answer = svc.post("/api/attempts/" + std::to_string(id) + "/submit", json{{"answers", {{"1", "B"}}}}, token);
        });
        QTest::qWait(400);
        ::kill(static_cast<pid_t>(svc.proc.processId()), SIGTERM);
        // The thread writes answer without a lock, so it may be read only after this join.
        submit.join();
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body["attempt_id"], json(id));
        QVERIFY(svc.proc.waitForFinished(30000));
        QCOMPARE(svc.proc.exitCode(), 0);
    }

    // With a certificate and key it speaks HTTPS only.
    void servesHttps() {
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess openssl;
        // The certificate names the IP address because the client below connects by address and
        // checks it. The -nodes option leaves the key without a passphrase, so nothing has to be
        // typed.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        QProcess p;
        // Port 0 lets the system choose a free port. The test learns which one from the line the
        // service prints.
        p.start(ZORVANE_SERVICE_EXE, {"--port", "0", "--db", dir.filePath("db.sqlite"), "--content", ZORVANE_CONTENT_DIR,
                                      "--tls-cert", cert, "--tls-key", key});
        QVERIFY(p.waitForReadyRead(30000));
        const auto m = QRegularExpression("^listening on https://127\\.0\\.0\\.1:(\\d+)$").match(QString::fromUtf8(p.readLine()).trimmed());
        QVERIFY(m.hasMatch());
        const int port = m.captured(1).toInt();

        httplib::SSLClient tls("127.0.0.1", port);
        // The certificate is self-signed, so it serves as its own authority and verification can
        // stay switched on.
        tls.set_ca_cert_path(cert.toUtf8().constData());
        tls.enable_server_certificate_verification(true);
        const auto health = tls.Get("/api/health");
        // The result is empty when no answer came, for instance after a failed handshake, so it is
        // tested before it is dereferenced.
        QVERIFY(health);
        QCOMPARE(health->status, 200);
        httplib::Client plain("127.0.0.1", port);
        plain.set_read_timeout(5, 0);
        const auto refused = plain.Get("/api/health");
        // Either outcome will do, a dropped connection or an error status, as long as plain HTTP
        // gets no 200. The read timeout keeps a silent server from holding up the test.
        QVERIFY(!refused || refused->status != 200);

        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }
};

// Runs the slots under a QCoreApplication, so the tests need no display but qWait still has an
// event loop.
QTEST_GUILESS_MAIN(ServiceOps)
#include "tst_service_ops.moc"
