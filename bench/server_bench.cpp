// How fast the service answers with a national practice service's data:
// 200,000 students and 2,000,000 submitted attempts, seeded straight into its
// database. Prints p50/p99 of the dashboard summary, /api/me, a paper fetch and
// a submission, each alone and with 8 clients at once. Loopback only; every
// loop is bounded by a request count and a time limit.
//
//   server_bench [--students N] [--attempts N] [--seconds S] [--requests N]

#include "content.h"
#include "security.h"
#include "service.h"
#include "store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace zorvane;

// Fractional milliseconds on the steady clock, which a change of the system time does not move.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Accepts the three codes that mean success: SQLITE_OK from open, exec and prepare, and
// SQLITE_DONE or SQLITE_ROW from a step. Anything else ends the process, so callers go on without
// a failure path.
void check(int rc, sqlite3 *db, const char *what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A phase ends at whichever of seconds and requests is reached first. The request count is shared
// by the clients of a phase: 400 requests with 8 clients come to about 50 each.
struct Options {
    long students = 200000;
    long attempts = 2000000;
    double seconds = 20;   // per phase at most
    long requests = 400;   // per phase at most
    int clients = 8;
};

struct Seeded {
    std::vector<std::string> tokens;  // of the first students, for the clients
    int paperId = 0;
};

// Rows as the service writes them, in one transaction; the store is opened
// first so the schema is the service's own.
Seeded seed(const std::filesystem::path &file, const Content &content, const Options &o) {
    { Store create(file); }
    sqlite3 *db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    // Hashed once and shared by all the student rows, so seeding does not pay for a password hash
    // per student.
    const std::string hash = hashPassword("bench student password");
    sqlite3_stmt *user = nullptr, *attempt = nullptr, *token = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO users(id, name, email, phone, password_hash, created_at) VALUES(?, ?, ?, '', ?, '2026-01-01T08:00:00')",
                             -1, &user, nullptr), db, "prepare users");
    check(sqlite3_prepare_v2(db, "INSERT INTO attempts(user_id, paper_id, subject, exam_body, year, started_at, submitted_at, answers, "
                             "time_spent_seconds, correct, total, percent, topic_percent) VALUES(?, ?, ?, ?, ?, ?, ?, '{}', 1200, ?, ?, ?, ?)",
                             -1, &attempt, nullptr), db, "prepare attempts");
    check(sqlite3_prepare_v2(db, "INSERT INTO tokens(digest, user_id, expires_at) VALUES(?, ?, ?)", -1, &token, nullptr), db,
          "prepare tokens");
    for (long id = 1; id <= o.students; ++id) {
        // Ids run from 1 to o.students without gaps, so the attempts and tokens below can pick a
        // student by arithmetic instead of reading ids back. The id also makes each email
        // distinct.
        const std::string name = "Student " + std::to_string(id), email = "s" + std::to_string(id) + "@bench.test";
        sqlite3_bind_int64(user, 1, id);
        // SQLITE_TRANSIENT makes SQLite copy the text, as name and email end with this iteration.
        // The hash outlives the statement's use and can be bound as SQLITE_STATIC without a copy.
        sqlite3_bind_text(user, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(user, 3, email.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(user, 4, hash.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(user), db, "insert user");
        // A stepped statement has to be reset before it takes new bindings for the next row.
        sqlite3_reset(user);
    }
    // Pointers into content, which must outlive them. Theory papers and papers without questions
    // are left out because the question count is the divisor of the percentage below. At least one
    // paper has to remain for the random pick.
    std::vector<const Paper *> papers;
    for (const Paper &p : content.papers)
        if (!p.isTheory && !p.questions.empty()) papers.push_back(&p);
    // The fixed seed gives the same papers, students and scores on each run with the same content
    // and options, so runs can be compared.
    std::mt19937_64 rng(44);
    const std::string topics = R"({"Algebra":60,"Mechanics":40})";
    for (long i = 0; i < o.attempts; ++i) {
        const Paper &p = *papers[rng() % papers.size()];
        const int total = static_cast<int>(p.questions.size());
        // The remainder is taken by total + 1 so that a full score can occur: 40 questions give 0
        // to 40.
        const int correct = static_cast<int>(rng() % (total + 1));
        char when[32];
        // The date is worked out from i, and days stop at 28 so that each month has them. For i =
        // 100 the text is 2026-05-17T04:40:00.000000.
        std::snprintf(when, sizeof when, "2026-%02d-%02dT%02d:%02d:00.000000", int(1 + i % 12), int(1 + i % 28),
                      int(i % 24), int(i % 60));
        sqlite3_bind_int64(attempt, 1, 1 + static_cast<long>(rng() % o.students));
        sqlite3_bind_int(attempt, 2, p.id);
        sqlite3_bind_text(attempt, 3, p.subject.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(attempt, 4, p.examBody.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(attempt, 5, p.year);
        sqlite3_bind_text(attempt, 6, when, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(attempt, 7, when, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(attempt, 8, correct);
        sqlite3_bind_int(attempt, 9, total);
        sqlite3_bind_double(attempt, 10, 100.0 * correct / total);
        sqlite3_bind_text(attempt, 11, topics.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(attempt), db, "insert attempt");
        sqlite3_reset(attempt);
    }
    Seeded out;
    out.paperId = papers.front()->id;
    // One day from now in Unix seconds, so the tokens stay valid through all the phases.
    const long long expires = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + 86400;
    // There are 64 tokens, for client indexes 0 to 63; phase gives its extra client index 63.
    for (int i = 0; i < 64; ++i) {
        // The client keeps the token itself while the database row gets its digest.
        out.tokens.push_back(newToken());
        const std::string digest = tokenDigest(out.tokens.back());
        sqlite3_bind_text(token, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
        // Spreads the tokens over the student table instead of taking neighbouring rows. With
        // 200,000 students i = 2 gives student 6003 and i = 63 gives 189064, so no two tokens
        // share a student.
        sqlite3_bind_int64(token, 2, 1 + (i * 3001) % o.students);
        sqlite3_bind_int64(token, 3, expires);
        check(sqlite3_step(token), db, "insert token");
        sqlite3_reset(token);
    }
    // The statements are finalized before the close, since sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(user);
    sqlite3_finalize(attempt);
    sqlite3_finalize(token);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return out;
}

// Client threads add samples at the same time, so add takes the mutex. pct sorts in place without
// it and is called only after the threads feeding this object have been joined.
struct Stats {
    std::vector<double> ms;
    int failures = 0;
    std::mutex mutex;
    void add(double v) {
        std::lock_guard lock(mutex);
        ms.push_back(v);
    }
    // Nearest-rank percentile: the smallest sample with at least the share p at or below it. For
    // 400 samples and p = 0.99 the rank is 396, which is index 395. No samples give 0.
    double pct(double p) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size())));
        return ms[std::min(ms.size() - 1, rank ? rank - 1 : 0)];
    }
};

// One request of a client: returns false when the answer was not the expected one.
using Request = std::function<bool(httplib::Client &, const std::string &token)>;

// CLIENTS clients each send REQUEST until the phase's request count or time
// is used up; with MEANWHILE, one more client sends it over the same span.
void phase(const char *name, int port, const Seeded &s, const Options &o, int clients, const Request &request,
           const char *meanwhileName = nullptr, const Request &meanwhile = {}) {
    Stats main, side;
    std::atomic<long> sent{0};
    std::atomic<bool> done{false};
    const auto deadline = Clock::now() + std::chrono::duration<double>(o.seconds);
    // fetch_add hands out tickets: it returns the count before adding, so a limit of 400 lets
    // tickets 0 to 399 through, whichever client draws them. An uncounted client skips the ticket
    // by short circuit and uses up none of the main clients' requests.
    auto loop = [&](int client, const Request &r, Stats &stats, bool counted) {
        // Each thread has its own client and keeps its connection alive, so most samples time the
        // request without a new connection.
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(true);
        // A slow answer is waited for and counted rather than cut off early. The deadline is
        // checked only between requests, so a phase can outlast it by the request under way.
        cli.set_read_timeout(120, 0);
        const std::string &token = s.tokens[client % s.tokens.size()];
        while (!done && Clock::now() < deadline && (!counted || sent.fetch_add(1) < o.requests)) {
            const auto t = Clock::now();
            const bool ok = r(cli, token);
            // Failed requests are timed as well, so they are part of the count and percentiles on
            // a line marked FAILURES.
            stats.add(msSince(t));
            if (!ok) ++stats.failures;
        }
    };
    std::vector<std::thread> threads;
    // std::thread copies its arguments, and Stats cannot be copied because of its mutex, so it
    // goes in by reference. The joins below keep these locals alive long enough.
    for (int c = 0; c < clients; ++c) threads.emplace_back(loop, c, std::cref(request), std::ref(main), true);
    std::thread sideThread;
    if (meanwhile) sideThread = std::thread(loop, 63, std::cref(meanwhile), std::ref(side), false);
    for (auto &t : threads) t.join();
    // Set only once the main clients have finished, which keeps the side client running for their
    // whole span. It is joined before its samples are read.
    done = true;
    if (sideThread.joinable()) sideThread.join();
    std::printf("%-34s %2d  %6zu  %9.2f  %9.2f  %s\n", name, clients, main.ms.size(), main.pct(0.5), main.pct(0.99),
                main.failures ? "FAILURES" : "");
    if (meanwhile)
        std::printf("  %-32s     %6zu  %9.2f  %9.2f  %s\n", meanwhileName, side.ms.size(), side.pct(0.5), side.pct(0.99),
                    side.failures ? "FAILURES" : "");
    std::fflush(stdout);
}

httplib::Headers auth(const std::string &token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace

int main(int argc, char **argv) {
    Options o;
    // Options are read as name and value pairs. A last name without a value is ignored, and an
    // unknown name ends the run with code 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (a == "--students") o.students = static_cast<long>(v);
        else if (a == "--attempts") o.attempts = static_cast<long>(v);
        else if (a == "--seconds") o.seconds = v;
        else if (a == "--requests") o.requests = static_cast<long>(v);
        else {
            std::fprintf(stderr, "usage: server_bench [--students N] [--attempts N] [--seconds S] [--requests N]\n");
            return 2;
        }
    }
    initCrypto();
    const Content content = loadContent(ZORVANE_CONTENT_DIR);
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char tmpl[] = "/tmp/zorvane-server-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path dir = tmpl;
    const auto file = dir / "bench.sqlite";

    auto t = Clock::now();
    const Seeded seeded = seed(file, content, o);
    std::printf("seeded %ld students and %ld attempts in %.1f s (%.0f MB)\n", o.students, o.attempts, msSince(t) / 1000,
                std::filesystem::file_size(file) / 1e6);
    t = Clock::now();
    // Opened after seed has committed and closed its own connection, so the store starts from the
    // complete data.
    Store store(file);
    // The rows went in behind the store's back: give every student the points
    // of their attempts, as submitting them would have.
    store.recountPoints();
    Service service(content, store);
    // Port 0 asks for any free port, and the returned number is what the clients connect to.
    // Binding comes before the server thread starts, so the port is known before the first phase.
    const int port = service.bind("127.0.0.1", 0);
    if (port <= 0) return 1;
    std::thread server([&] { service.run(); });
    std::printf("service ready in %.1f s\n\n", msSince(t) / 1000);
    std::printf("%-34s %2s  %6s  %9s  %9s\n", "request", "cl", "count", "p50 ms", "p99 ms");

    const Request summary = [](httplib::Client &c, const std::string &token) {
        auto r = c.Get("/api/student/analytics/summary", auth(token));
        return r && r->status == 200;
    };
    const Request me = [](httplib::Client &c, const std::string &token) {
        auto r = c.Get("/api/me", auth(token));
        return r && r->status == 200;
    };
    const std::string paperPath = "/api/paper/" + std::to_string(seeded.paperId);
    const Request paper = [&](httplib::Client &c, const std::string &token) {
        auto r = c.Get(paperPath.c_str(), auth(token));
        return r && r->status == 200;
    };
    const std::string startPath = "/api/papers/" + std::to_string(seeded.paperId) + "/start";
    // One sample covers two round trips, since a submission needs the attempt id that the start
    // returns. A start without status 201 counts as a failure and sends no submit. Each success
    // adds an attempt, so the database grows during these phases.
    const Request submit = [&](httplib::Client &c, const std::string &token) {
        auto s = c.Post(startPath.c_str(), auth(token), "", "application/json");
        if (!s || s->status != 201) return false;
        const auto id = nlohmann::json::parse(s->body)["attempt_id"].get<long long>();
        auto r = c.Post(("/api/attempts/" + std::to_string(id) + "/submit").c_str(), auth(token),
                        R"({"answers":{"1":"A","2":"B","3":"C"},"time_spent_seconds":600})", "application/json");
        return r && r->status == 200;
    };

    // Each request runs with a single client first, as the figure to hold the loaded phases
    // against. Those repeat it with o.clients clients while one more client measures how /api/me
    // fares under that load.
    phase("summary", port, seeded, o, 1, summary);
    phase("/api/me", port, seeded, o, 1, me);
    phase("paper fetch", port, seeded, o, 1, paper);
    phase("start + submit", port, seeded, o, 1, submit);
    phase("summary", port, seeded, o, o.clients, summary, "/api/me meanwhile", me);
    phase("paper fetch", port, seeded, o, o.clients, paper, "/api/me meanwhile", me);
    phase("start + submit", port, seeded, o, o.clients, submit, "/api/me meanwhile", me);

    service.stop();
    // The thread must be joined before it is destroyed, or the program would be terminated; stop
    // comes first so that run can return.
    server.join();
    std::error_code ec;
    // The error_code overload does not throw, so a directory that cannot be removed does not turn
    // a finished bench into a failure.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
