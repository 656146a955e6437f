// Who may see what, what the database keeps, and the limits on requests.

#include "service_process.h"
#include "service.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>

#include <sqlite3.h>

namespace {

enum class Caller { Owner, Other, NoToken, WrongToken };

struct Route {
    const char *name;
    const char *method;
    const char *path;  // {attempt} is replaced by an attempt of the owner
    int ownerStatus;
    int otherStatus;
};

// Every route that needs a token. Attempt routes answer another user 404; the
// others answer any signed-in user with that user's own data.
const Route kRoutes[] = {
    {"me", "GET", "/api/me", 200, 200},
    {"paper", "GET", "/api/paper/101", 200, 200},
    {"paper assets", "GET", "/api/paper/102/paper_assets", 200, 200},
    {"exam body", "GET", "/api/papers/101/exam-body", 200, 200},
    {"attempt start", "POST", "/api/papers/101/start", 201, 201},
    {"submit", "POST", "/api/attempts/{attempt}/submit", 200, 404},
    {"review", "GET", "/api/attempts/{attempt}/review", 200, 404},
    {"explain", "GET", "/api/papers/101/questions/1/explain", 200, 200},
    {"theory attempts", "GET", "/api/theory/attempts?paper_id=201", 200, 200},
    {"model answers", "GET", "/api/theory/model-answers?paper_id=201", 200, 200},
    {"student attempts", "GET", "/api/student/attempts?limit=200", 200, 200},
    {"analytics summary", "GET", "/api/student/analytics/summary", 200, 200},
    {"mastery", "GET", "/api/student/analytics/mastery?subject=Mathematics&exam_body=UTME", 200, 200},
};

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ServiceSecurity : public QObject {
    Q_OBJECT
    ServiceProcess svc;
    std::string owner, other;
    const std::string ownerPassword = "owner-secret-passphrase-7731";

    // A submitted attempt of the owner, so review has something to show.
    long long submittedAttempt() {
        const long long id = svc.request("POST", "/api/papers/101/start", owner).body["attempt_id"];
        svc.post("/api/attempts/" + std::to_string(id) + "/submit", json{{"answers", {{"1", "B"}}}}, owner);
        return id;
    }

private slots:
    void initTestCase() {
        QVERIFY2(svc.start(), svc.error.constData());
        owner = svc.signUp("owner@example.com", ownerPassword);
        other = svc.signUp("other@example.com");
        QVERIFY(!owner.empty() && !other.empty());
    }
    void cleanupTestCase() { QCOMPARE(svc.stop(), 0); }

    void authorizedRoutes_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("caller");
        const char *callers[] = {"owner", "other user", "no token", "wrong token"};
        for (int r = 0; r < int(std::size(kRoutes)); ++r)
            for (int c = 0; c < 4; ++c)
                QTest::addRow("%s / %s", kRoutes[r].name, callers[c]) << r << c;
    }
    void authorizedRoutes() {
        QFETCH(int, route);
        QFETCH(int, caller);
        const Route &rt = kRoutes[route];
        const bool submitRoute = std::string(rt.path).find("/submit") != std::string::npos;
        // Submit needs an open attempt; the others a submitted one.
        long long attempt = submitRoute ? svc.request("POST", "/api/papers/101/start", owner).body["attempt_id"].get<long long>()
                                        : submittedAttempt();
        std::string path = rt.path;
        if (auto at = path.find("{attempt}"); at != std::string::npos) path.replace(at, 9, std::to_string(attempt));

        std::string token;
        switch (Caller(caller)) {
        case Caller::Owner: token = owner; break;
        case Caller::Other: token = other; break;
        case Caller::NoToken: break;
        case Caller::WrongToken: token = owner.substr(0, owner.size() - 2) + (owner.back() == 'x' ? "yy" : "xx"); break;
        }
        const std::string body = std::string(rt.method) == "POST" ? json{{"answers", {{"1", "A"}}}}.dump() : std::string();
        const Reply r = svc.request(rt.method, path, token, body);

        const int expected = Caller(caller) == Caller::Owner   ? rt.ownerStatus
                             : Caller(caller) == Caller::Other ? rt.otherStatus
                                                               : 401;
        QCOMPARE(r.status, expected);
        if (expected >= 400) QVERIFY2(isRefusal(r), r.raw.c_str());

        if (Caller(caller) == Caller::Other) {
            // Nothing of the owner's shows up in what another user is given.
            QVERIFY(r.raw.find("owner@example.com") == std::string::npos);
            if (r.body.contains("data"))
                for (const json &row : r.body["data"]) QVERIFY(row["attempt_id"] != json(attempt));
        }
        if (submitRoute && Caller(caller) != Caller::Owner) {
            // The refused submission left the attempt open for its owner.
            const std::string base = "/api/attempts/" + std::to_string(attempt);
            QCOMPARE(svc.get(base + "/review", owner).status, 409);
            QCOMPARE(svc.post(base + "/submit", json{{"answers", json::object()}}, owner).status, 200);
        }
    }

    void malformedAuthorization_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("scheme only") << QByteArray("Bearer ");
        QTest::newRow("null token") << QByteArray("Bearer null");
        QTest::newRow("other scheme") << QByteArray("Basic b3duZXI6cGFzcw==");
        QTest::newRow("token without scheme") << QByteArray::fromStdString(owner);
        QTest::newRow("very long token") << QByteArray("Bearer ") + QByteArray(4000, 'a');
    }
    void malformedAuthorization() {
        QFETCH(QByteArray, header);
        const Reply r = svc.request("GET", "/api/me", {}, {}, {{"Authorization", header.toStdString()}});
        QCOMPARE(r.status, 401);
        QVERIFY(isRefusal(r));
    }

    void databaseHoldsNoSecrets() {
        const std::string token = svc.signIn("owner@example.com", ownerPassword);
        QVERIFY(!token.empty());
        QByteArray stored = fileBytes(svc.dbPath);
        stored += fileBytes(svc.dbPath + "-wal") + fileBytes(svc.dbPath + "-journal");
        QVERIFY(stored.size() > 0);
        QVERIFY(!stored.contains(QByteArray::fromStdString(ownerPassword)));
        QVERIFY(!stored.contains(QByteArray::fromStdString(token)));
        QVERIFY(!stored.contains(QByteArray::fromStdString(owner)));

        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(svc.dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE email = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "owner@example.com", -1, SQLITE_STATIC);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const QByteArray hash(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        QVERIFY2(hash.startsWith("$argon2id$"), hash.constData());
    }

    // Text that would change a query if it were pasted into SQL stays data.
    void quotesInInputAreData() {
        const std::string email = "o'brien\"--);drop_table_users@example.com";
        const std::string token = svc.signUp(email);
        QVERIFY(!token.empty());
        QCOMPARE(svc.get("/api/me", token).body["email"], json(email));
        QCOMPARE(svc.get("/api/me", owner).status, 200);
        const Reply subjects = svc.get("/api/papers/subject/x'%20OR%20'1'='1/UTME");
        QCOMPARE(subjects.body, json::array());
    }

    void oversizedRequests_data() {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<int>("headerCount");
        QTest::addColumn<int>("headerBytes");
        QTest::addColumn<int>("status");
        QTest::newRow("body over 64 KiB") << 100 * 1024 << 0 << 0 << 413;
        QTest::newRow("too many header lines") << 0 << 80 << 10 << 431;
        QTest::newRow("headers over 16 KiB in all") << 0 << 4 << 6000 << 431;
    }
    void oversizedRequests() {
        QFETCH(int, bodyBytes);
        QFETCH(int, headerCount);
        QFETCH(int, headerBytes);
        QFETCH(int, status);
        httplib::Headers headers;
        for (int i = 0; i < headerCount; ++i) headers.emplace("X-Filler-" + std::to_string(i), std::string(headerBytes, 'h'));
        const std::string body = json{{"email", "owner@example.com"}, {"password", std::string(bodyBytes, 'p')}}.dump();
        const Reply r = svc.request("POST", "/api/login", {}, body, headers);
        QCOMPARE(r.status, status);
        QVERIFY(isRefusal(r));
        // The service is still there for everyone else.
        QCOMPARE(svc.get("/api/me", owner).status, 200);
    }

    // A body whose size is not known before it is read (chunked, or compressed
    // and to be inflated) is refused, and so is an address past 8 KiB.
    void requestsOfUnknownSize_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::newRow("chunked body") << QByteArray("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                                                    "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
                                      << 411;
        QTest::newRow("gzip body") << QByteArray("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                                                 "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd")
                                   << 415;
        QTest::newRow("request line past 8 KiB") << "GET /api/subjects/" + QByteArray(9000, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n" << 414;
    }
    void requestsOfUnknownSize() {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(svc.port));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(raw);
        QVERIFY(socket.waitForBytesWritten(5000));
        QByteArray answer;
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000)) answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + " "), answer.left(80).constData());
        // The service is still there for everyone else.
        QCOMPARE(svc.get("/api/me", owner).status, 200);
    }

    void unknownEmailAndWrongPasswordLookAlike() {
        const Reply wrong = svc.post("/api/login", json{{"email", "owner@example.com"}, {"password", "wrong password"}});
        const Reply unknown = svc.post("/api/login", json{{"email", "nobody@example.com"}, {"password", "wrong password"}});
        QCOMPARE(wrong.status, 401);
        QCOMPARE(unknown.status, wrong.status);
        QCOMPARE(unknown.raw, wrong.raw);
    }

    // The proxy serves its own content's images only; nothing else is fetched.
    void imageProxyRefusals_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("foreign host") << "https://images.example.com/diagram.png";
        QTest::newRow("loopback listener") << "http://127.0.0.1:{trap}/diagram.png";
        QTest::newRow("localhost name") << "http://localhost:{trap}/diagram.png";
        QTest::newRow("the service itself") << "http://127.0.0.1:{self}/api/me";
        QTest::newRow("private address") << "http://192.168.1.10/diagram.png";
        QTest::newRow("link-local metadata") << "http://169.254.169.254/latest/meta-data/";
        QTest::newRow("file URL") << "file:///etc/passwd";
        QTest::newRow("file URL of content") << "file://" ZORVANE_CONTENT_DIR "/images/right-triangle.png";
        QTest::newRow("content host, path climbing out") << "https://content.zorvane.test/images/../patterns.json";
        QTest::newRow("content host, unknown image") << "https://content.zorvane.test/images/missing.png";
        QTest::newRow("content image over http") << "http://content.zorvane.test/images/right-triangle.png";
        QTest::newRow("empty") << "";
    }
    void imageProxyRefusals() {
        QFETCH(QString, url);
        QTcpServer trap;
        QVERIFY(trap.listen(QHostAddress::LocalHost));
        url.replace("{trap}", QString::number(trap.serverPort())).replace("{self}", QString::number(svc.port));
        const Reply r = svc.get("/image-proxy?url=" + QUrl::toPercentEncoding(url).toStdString());
        QCOMPARE(r.status, 404);
        QVERIFY(isRefusal(r));
        // The answer came back before any fetch could have been made; a fetch of
        // the trap would have connected by now.
        QVERIFY(!trap.waitForNewConnection(100));
    }

    // Wrong passwords slow down the one account from one address, twice as long
    // each time; they never lock the owner out for good. From one address,
    // failures across many accounts stop after ten a minute.
    void signInLimits() {
        ServiceProcess fresh;
        QVERIFY2(fresh.start(), fresh.error.constData());
        const std::string issued = fresh.signUp("target@example.com", "the-real-password");
        QVERIFY(!issued.empty());
        auto login = [&](const std::string &email, const std::string &password) {
            return fresh.post("/api/login", json{{"email", email}, {"password", password}});
        };
        for (int i = 0; i < 3; ++i) QCOMPARE(login("target@example.com", "guess " + std::to_string(i)).status, 401);
        const Reply slowed = login("target@example.com", "the-real-password");
        QCOMPARE(slowed.status, 429);
        QVERIFY(isRefusal(slowed));
        const int wait = std::stoi(slowed.header("Retry-After"));
        QVERIFY(wait >= 1);
        // Another account from the same address is not slowed by this one.
        QCOMPARE(login("someone@example.com", "x").status, 401);
        // Tokens issued before keep working: the limit is on signing in.
        QCOMPARE(fresh.get("/api/me", issued).status, 200);
        // Once the wait is over, the right password gets in.
        QTest::qWait(wait * 1000 + 100);
        QCOMPARE(login("target@example.com", "the-real-password").status, 200);

        for (int i = 0; i < 10; ++i) login("spray" + std::to_string(i) + "@example.com", "x");
        const Reply sprayed = login("spray-last@example.com", "x");
        QCOMPARE(sprayed.status, 429);
        QVERIFY(std::stoi(sprayed.header("Retry-After")) > 0);
        QCOMPARE(fresh.stop(), 0);
    }

    // Each registration hashes a password with 64 MiB: one address may create
    // only so many accounts, and the limit is the service's to set.
    void registrationLimitPerAddress() {
        ServiceProcess fresh;
        QVERIFY2(fresh.start({"--registrations-per-address", "2"}), fresh.error.constData());
        auto signUp = [&](const std::string &email) {
            return fresh.post("/api/register", json{{"name", "Ada"}, {"email", email}, {"password", "a-long-pass-2026"}, {"phone", ""}});
        };
        QCOMPARE(signUp("one@example.com").status, 201);
        QCOMPARE(signUp("two@example.com").status, 201);
        const Reply third = signUp("three@example.com");
        QCOMPARE(third.status, 429);
        QVERIFY(isRefusal(third));
        QVERIFY(std::stoi(third.header("Retry-After")) > 0);
        QCOMPARE(fresh.stop(), 0);
    }

    // Marking is per student: another student's attempt is not found, and one
    // student sending answer after answer is slowed down without slowing others.
    void theoryGradingIsPerStudentAndLimited() {
        const long long ownersAttempt = svc.request("POST", "/api/papers/201/start", owner).body["attempt_id"].get<long long>();
        const json asOwner{{"paper_id", 201}, {"attempt_id", ownersAttempt}, {"question_key", "3"}, {"answer", "154 cm2"}};
        const Reply stolen = svc.post("/api/theory/grade", asOwner, other);
        QCOMPARE(stolen.status, 404);
        QVERIFY(isRefusal(stolen));
        QCOMPARE(svc.get("/api/theory/attempts?paper_id=201", other).body["attempts"], json::array());
        // The owner's attempt at another paper is not an attempt at this one.
        const json otherPaper{{"paper_id", 201}, {"attempt_id", submittedAttempt()}, {"question_key", "3"}, {"answer", "x"}};
        QCOMPARE(svc.post("/api/theory/grade", otherPaper, owner).status, 404);

        const std::string busy = svc.signUp("busy@example.com");
        const json part{{"paper_id", 201}, {"question_key", "3"}, {"answer", "A = 22/7 x 7 x 7 = 154 cm2"}};
        for (size_t i = 0; i < zorvane::kGradingsPerMinute; ++i) QCOMPARE(svc.post("/api/theory/grade", part, busy).status, 200);
        const Reply slowed = svc.post("/api/theory/grade", part, busy);
        QCOMPARE(slowed.status, 429);
        QVERIFY(isRefusal(slowed));
        const int wait = std::stoi(slowed.header("Retry-After"));
        QVERIFY(wait > 0 && wait <= 60);
        QCOMPARE(svc.post("/api/theory/grade", asOwner, owner).status, 200);
    }

    // The database holds password hashes and token digests: its owner alone
    // may read it, even when the service starts under a permissive umask.
    void databaseIsTheOwnersAlone() {
        ServiceProcess fresh;
        const mode_t previous = ::umask(0);
        const bool started = fresh.start();
        ::umask(previous);
        QVERIFY2(started, fresh.error.constData());
        QVERIFY(!fresh.signUp("private@example.com", "a-long-pass-2026").empty());
        QFileInfo db(fresh.dbPath);
        QVERIFY(db.exists());
        QCOMPARE(db.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(fresh.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(ServiceSecurity)
#include "tst_service_security.moc"
