#include "store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane {

namespace {

// One prepared statement; every value goes in through a bound parameter.
class Stmt {
public:
    Stmt(sqlite3 *db, const char *sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("database error: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int i, long long v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    Stmt &bind(int i, int v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    Stmt &bind(int i, double v) { return check(sqlite3_bind_double(stmt_, i, v)); }
    Stmt &bind(int i, const std::string &v) {
        return check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        lastError_ = rc;
        throw StoreError(std::string("database error: ") + sqlite3_errmsg(db_));
    }
    int extendedError() const { return lastError_; }
    long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string text(int col) const {
        const auto *p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char *>(p), sqlite3_column_bytes(stmt_, col)) : std::string();
    }

private:
    Stmt &check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("database error: ") + sqlite3_errmsg(db_));
        return *this;
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    int lastError_ = 0;
};

void exec(sqlite3 *db, const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StoreError("database error: " + msg);
    }
}

json parseOr(const std::string &text, json fallback) {
    try {
        return json::parse(text);
    } catch (const json::exception &) {
        return fallback;
    }
}

Attempt readAttempt(const Stmt &s) {
    Attempt a;
    a.id = s.integer(0);
    a.userId = s.integer(1);
    a.paperId = static_cast<int>(s.integer(2));
    a.subject = s.text(3);
    a.examBody = s.text(4);
    a.year = static_cast<int>(s.integer(5));
    a.startedAt = s.text(6);
    if (!s.isNull(7)) a.submittedAt = s.text(7);
    a.answers = parseOr(s.text(8), json::object());
    a.timeSpentSeconds = static_cast<int>(s.integer(9));
    a.correct = static_cast<int>(s.integer(10));
    a.total = static_cast<int>(s.integer(11));
    a.percent = s.real(12);
    a.topicPercent = parseOr(s.text(13), json::object());
    return a;
}

constexpr const char *kAttemptColumns =
    "id, user_id, paper_id, subject, exam_body, year, started_at, submitted_at, "
    "COALESCE(answers, '{}'), COALESCE(time_spent_seconds, 0), COALESCE(correct, 0), "
    "COALESCE(total, 0), COALESCE(percent, 0), COALESCE(topic_percent, '{}')";

}  // namespace

Store::Store(const std::filesystem::path &file) {
    // Password hashes and token digests live here: readable by the owner only,
    // whatever the umask. SQLite gives its journal and WAL files the database
    // file's own permissions, so they follow.
    if (!file.empty() && file != ":memory:") {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw StoreError("cannot create database " + file.string() + ": " + std::strerror(errno));
        const bool restricted = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!restricted) throw StoreError("cannot restrict database " + file.string() + ": " + std::strerror(errno));
    }
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open database " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    path_ = file;
    if (struct stat st{}; file != ":memory:" && ::stat(file.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    try {
        exec(db_, "PRAGMA foreign_keys = ON");
        // Readers do not wait for a writer, and a copy can be taken while the
        // service runs; every acknowledged write is on the disk first.
        if (file != ":memory:") {
            Stmt wal(db_, "PRAGMA journal_mode = WAL");
            if (!wal.step() || wal.text(0) != "wal") throw StoreError("cannot switch to write-ahead logging");
        }
        exec(db_, "PRAGMA synchronous = FULL");
        migrate();
    } catch (const StoreError &e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("database " + file.string() + " is not usable: " + e.what());
    }
}

Store::~Store() { sqlite3_close(db_); }

void Store::migrate() {
    long long version = 0;
    {
        Stmt s(db_, "PRAGMA user_version");
        if (s.step()) version = s.integer(0);
    }
    if (version > kSchemaVersion)
        throw StoreError("schema version " + std::to_string(version) + " is newer than this service (" +
                         std::to_string(kSchemaVersion) + ")");
    if (version == kSchemaVersion) return;
    exec(db_, "BEGIN IMMEDIATE");
    try {
        if (version < 1) {
            exec(db_, R"sql(
                CREATE TABLE users (
                    id INTEGER PRIMARY KEY,
                    name TEXT NOT NULL,
                    email TEXT NOT NULL UNIQUE,
                    phone TEXT NOT NULL,
                    password_hash TEXT NOT NULL,
                    created_at TEXT NOT NULL);
                CREATE TABLE tokens (
                    digest TEXT PRIMARY KEY,
                    user_id INTEGER NOT NULL REFERENCES users(id),
                    expires_at INTEGER NOT NULL);
                CREATE TABLE attempts (
                    id INTEGER PRIMARY KEY,
                    user_id INTEGER NOT NULL REFERENCES users(id),
                    paper_id INTEGER NOT NULL,
                    subject TEXT NOT NULL,
                    exam_body TEXT NOT NULL,
                    year INTEGER NOT NULL,
                    started_at TEXT NOT NULL,
                    submitted_at TEXT,
                    answers TEXT,
                    time_spent_seconds INTEGER,
                    correct INTEGER,
                    total INTEGER,
                    percent REAL,
                    topic_percent TEXT);
                CREATE INDEX attempts_by_user ON attempts(user_id, submitted_at);
                CREATE TABLE theory_grades (
                    id INTEGER PRIMARY KEY,
                    user_id INTEGER NOT NULL REFERENCES users(id),
                    paper_id INTEGER NOT NULL,
                    question_key TEXT NOT NULL,
                    answer TEXT NOT NULL,
                    score REAL NOT NULL,
                    max_score REAL NOT NULL,
                    feedback TEXT NOT NULL,
                    graded_at TEXT NOT NULL);
            )sql");
        }
        exec(db_, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        exec(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<long long> Store::createUser(const std::string &name, const std::string &email,
                                           const std::string &phone, const std::string &passwordHash) {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "INSERT INTO users(name, email, phone, password_hash, created_at) "
           "VALUES(?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')) "
           "ON CONFLICT(email) DO NOTHING");
    s.bind(1, name).bind(2, email).bind(3, phone).bind(4, passwordHash);
    s.step();
    if (sqlite3_changes(db_) == 0) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

namespace {
User readUser(const Stmt &s) {
    return User{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5)};
}
}  // namespace

std::optional<User> Store::userByEmail(const std::string &email) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, "SELECT id, name, email, phone, password_hash, created_at FROM users WHERE email = ?");
    s.bind(1, email);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

std::optional<User> Store::userById(long long id) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, "SELECT id, name, email, phone, password_hash, created_at FROM users WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

void Store::saveToken(const std::string &digest, long long userId, long long nowEpoch, long long expiresAtEpoch) {
    std::lock_guard lock(mutex_);
    {
        Stmt purge(db_, "DELETE FROM tokens WHERE expires_at <= ?");
        purge.bind(1, nowEpoch);
        purge.step();
    }
    Stmt s(db_, "INSERT INTO tokens(digest, user_id, expires_at) VALUES(?, ?, ?)");
    s.bind(1, digest).bind(2, userId).bind(3, expiresAtEpoch);
    s.step();
}

std::optional<long long> Store::userForToken(const std::string &digest, long long nowEpoch) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, "SELECT user_id FROM tokens WHERE digest = ? AND expires_at > ?");
    s.bind(1, digest).bind(2, nowEpoch);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

long long Store::startAttempt(long long userId, int paperId, const std::string &subject,
                              const std::string &examBody, int year, const std::string &startedAt) {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "INSERT INTO attempts(user_id, paper_id, subject, exam_body, year, started_at) "
           "VALUES(?, ?, ?, ?, ?, ?)");
    s.bind(1, userId).bind(2, paperId).bind(3, subject).bind(4, examBody).bind(5, year).bind(6, startedAt);
    s.step();
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Attempt> Store::attempt(long long id) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, (std::string("SELECT ") + kAttemptColumns + " FROM attempts WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readAttempt(s);
}

bool Store::submitAttempt(const Attempt &a) {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "UPDATE attempts SET submitted_at = ?, answers = ?, time_spent_seconds = ?, correct = ?, "
           "total = ?, percent = ?, topic_percent = ? WHERE id = ? AND user_id = ? AND submitted_at IS NULL");
    s.bind(1, a.submittedAt.value_or(""))
        .bind(2, a.answers.dump())
        .bind(3, a.timeSpentSeconds)
        .bind(4, a.correct)
        .bind(5, a.total)
        .bind(6, a.percent)
        .bind(7, a.topicPercent.dump())
        .bind(8, a.id)
        .bind(9, a.userId);
    s.step();
    return sqlite3_changes(db_) == 1;
}

std::vector<Attempt> Store::submittedAttempts(long long userId, int limit) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, (std::string("SELECT * FROM (SELECT ") + kAttemptColumns +
                 " FROM attempts WHERE user_id = ? AND submitted_at IS NOT NULL"
                 " ORDER BY submitted_at DESC, id DESC LIMIT ?) ORDER BY 8 ASC, 1 ASC")
                    .c_str());
    s.bind(1, userId).bind(2, limit);
    std::vector<Attempt> out;
    while (s.step()) out.push_back(readAttempt(s));
    return out;
}

std::vector<std::pair<long long, long long>> Store::pointsByUser() {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "SELECT u.id, COALESCE(SUM(a.correct), 0) * ? FROM users u "
           "LEFT JOIN attempts a ON a.user_id = u.id AND a.submitted_at IS NOT NULL GROUP BY u.id");
    s.bind(1, kPointsPerCorrect);
    std::vector<std::pair<long long, long long>> out;
    while (s.step()) out.emplace_back(s.integer(0), s.integer(1));
    return out;
}

void Store::addTheoryGrade(long long userId, int paperId, const TheoryGrade &g) {
    std::lock_guard lock(mutex_);
    // The latest grade of a part replaces the earlier ones, in one step, so a
    // reader sees either the old row or the new one, never both or neither.
    exec(db_, "BEGIN IMMEDIATE");
    try {
        Stmt d(db_, "DELETE FROM theory_grades WHERE user_id = ? AND paper_id = ? AND question_key = ?");
        d.bind(1, userId).bind(2, paperId).bind(3, g.questionKey);
        d.step();
        Stmt s(db_,
               "INSERT INTO theory_grades(user_id, paper_id, question_key, answer, score, max_score, feedback, graded_at) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, userId).bind(2, paperId).bind(3, g.questionKey).bind(4, g.answer).bind(5, g.score)
            .bind(6, g.maxScore).bind(7, g.feedback).bind(8, g.gradedAt);
        s.step();
        exec(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string Store::health() {
    if (path_ != ":memory:") {
        struct stat st{};
        if (::stat(path_.c_str(), &st) != 0) return "missing";
        if (st.st_dev != device_ || st.st_ino != inode_) return "replaced";
    }
    std::lock_guard lock(mutex_);
    // A load balancer asks often: wait for another writer a moment only.
    sqlite3_busy_timeout(db_, 1000);
    std::string problem;
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        problem = "locked";
    } else if (rc != SQLITE_OK) {
        problem = sqlite3_errmsg(db_);
    } else {
        if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            problem = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db_, 5000);
    return problem;
}

int backupDatabase(const std::filesystem::path &from, const std::filesystem::path &to) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) throw StoreError("no database at " + from.string());
    if (std::filesystem::equivalent(from, to, ec)) throw StoreError("the backup cannot replace the database itself");
    // Read-only: a backup run by another user (root) creates no file the
    // service could then not open.
    sqlite3 *src = nullptr;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string msg = src ? sqlite3_errmsg(src) : "out of memory";
        sqlite3_close(src);
        throw StoreError("cannot open database " + from.string() + ": " + msg);
    }
    sqlite3_busy_timeout(src, 5000);
    std::filesystem::path partial = to;
    partial += ".partial";
    std::filesystem::remove(partial, ec);
    const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        sqlite3_close(src);
        throw StoreError("cannot create " + partial.string() + ": " + std::strerror(errno));
    }
    ::close(fd);
    sqlite3 *dst = nullptr;
    auto fail = [&](const std::string &what) {
        sqlite3_close(dst);
        sqlite3_close(src);
        std::filesystem::remove(partial, ec);
        return StoreError(what);
    };
    if (sqlite3_open_v2(partial.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw fail("cannot open " + partial.string() + ": " + sqlite3_errmsg(dst));
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) throw fail(std::string("cannot start the backup: ") + sqlite3_errmsg(dst));
    // All pages in one step: one read transaction, so one consistent moment,
    // while writers go on in the write-ahead log.
    int rc;
    int tries = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > 100) break;
        sqlite3_sleep(100);
    }
    const int pages = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw fail(std::string("the backup failed: ") + sqlite3_errstr(rc));
    {
        Stmt check(dst, "PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") throw fail("the copy failed its integrity check");
    }
    // The copy is a file of its own: fold its log in before it is renamed.
    sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(dst);
    sqlite3_close(src);
    if (const int f = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC); f >= 0) {
        ::fsync(f);
        ::close(f);
    }
    std::filesystem::rename(partial, to, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw StoreError("cannot move the backup to " + to.string() + ": " + ec.message());
    }
    if (const int d = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return pages;
}

std::vector<TheoryGrade> Store::theoryGrades(long long userId, int paperId) {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "SELECT question_key, answer, score, max_score, feedback, graded_at FROM theory_grades "
           "WHERE user_id = ? AND paper_id = ? ORDER BY id");
    s.bind(1, userId).bind(2, paperId);
    std::vector<TheoryGrade> out;
    while (s.step()) out.push_back(TheoryGrade{s.text(0), s.text(1), s.real(2), s.real(3), s.text(4), s.text(5)});
    return out;
}

}  // namespace zorvane
