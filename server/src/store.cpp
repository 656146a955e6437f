/*
 * Stores students, sign-in tokens, exam attempts and theory grades in one SQLite file, keeps an
 * in-memory index of points for ranking, and can copy the database while it is in use. Once a
 * Store is built, its writes share one connection and run under writeMutex_, while queries lease
 * read connections from a pool, so under write-ahead logging they go on beside a writer. Stmt and
 * Transaction tie statement resets and rollbacks to scope, which makes the order of declarations
 * matter. Points live both in users.points and in ranks_, so a write that changes them updates the
 * table first and the index after it.
 */
#include "store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane {

namespace {

// One step of a statement: true while a row is available.
bool stepRow(sqlite3 *db, sqlite3_stmt *stmt) {
    // A busy or locked database ends up as a StoreError too, once the connection's busy timeout
    // has run out. Callers therefore read false as "no more rows" and nothing else.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(std::string("database error: ") + sqlite3_errmsg(db));
}

std::string columnText(sqlite3_stmt *stmt, int col) {
    // The text is fetched before its byte count, because sqlite3_column_text may convert the value
    // and so change its length. SQL NULL comes back as an empty string; use isNull() where the
    // difference matters.
    const auto *p = sqlite3_column_text(stmt, col);
    return p ? std::string(reinterpret_cast<const char *>(p), sqlite3_column_bytes(stmt, col)) : std::string();
}

// A statement prepared once on its connection; every value goes in through a
// bound parameter. Reset for its next use when this goes out of scope.
class Stmt {
public:
    // The handle comes from the connection's cache, so two live Stmts with the same SQL on one
    // connection would share one cursor and one set of bindings. Keep such uses in separate
    // scopes.
    Stmt(Connection &c, const std::string &sql) : db_(c.handle()), stmt_(c.statement(sql)) {}
    ~Stmt() {
        // A SELECT left on a row keeps its read transaction open until it is reset. Resetting does
        // not drop bound values, hence the separate call, which also frees the text copies SQLite
        // holds.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // A copy would reset the shared statement when it went away, while the other object was still
    // stepping it.
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    // Parameter numbers start at 1, while the column numbers of the getters below start at 0. Each
    // bind returns the Stmt, so calls can be chained.
    Stmt &bind(int i, long long v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    // Without this overload an int argument would be ambiguous between long long and double.
    Stmt &bind(int i, int v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    Stmt &bind(int i, double v) { return check(sqlite3_bind_double(stmt_, i, v)); }
    Stmt &bind(int i, const std::string &v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. submitAttempt() relies on it: it
        // binds the temporaries returned by dump(), which are gone before step() runs. Passing the
        // size keeps embedded NUL bytes.
        return check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // True while a row is available.
    bool step() { return stepRow(db_, stmt_); }
    long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string text(int col) const { return columnText(stmt_, col); }

private:
    Stmt &check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("database error: ") + sqlite3_errmsg(db_));
        return *this;
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_;
};

// A statement run once (schema changes, pragmas); not kept.
class OneOff {
public:
    OneOff(sqlite3 *db, const char *sql) : db_(db) {
        // When this throws, the destructor does not run, but a failed prepare leaves stmt_ null,
        // so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("database error: ") + sqlite3_errmsg(db));
    }
    ~OneOff() { sqlite3_finalize(stmt_); }
    bool step() { return stepRow(db_, stmt_); }
    long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const { return columnText(stmt_, col); }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

void exec(sqlite3 *db, const char *sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite and must be freed by sqlite3_free, so it is copied before
        // the throw.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StoreError("database error: " + msg);
    }
}

// BEGIN IMMEDIATE ... COMMIT on the writing connection; rolled back when left
// by an exception.
class Transaction {
public:
    // IMMEDIATE takes the write lock here, so a wait for another writer happens before any work is
    // done and not halfway through. If BEGIN throws, the destructor does not run and no rollback
    // is tried.
    explicit Transaction(sqlite3 *db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec(db_, "COMMIT");
        // Set only after COMMIT has succeeded: if it throws, done_ stays false and the destructor
        // rolls back.
        done_ = true;
    }

private:
    sqlite3 *db_;
    bool done_ = false;
};

// Malformed JSON in a row yields the fallback, so one bad value does not make the whole row
// unreadable.
json parseOr(const std::string &text, json fallback) {
    try {
        return json::parse(text);
    } catch (const json::exception &) {
        return fallback;
    }
}

// Reads by position, so the indexes must follow the order of kAttemptColumns. A column added in
// the middle there shifts the ones after it here.
Attempt readAttempt(const Stmt &s) {
    Attempt a;
    a.id = s.integer(0);
    a.userId = s.integer(1);
    a.paperId = static_cast<int>(s.integer(2));
    a.subject = s.text(3);
    a.examBody = s.text(4);
    a.year = static_cast<int>(s.integer(5));
    a.startedAt = s.text(6);
    // submittedAt stays unset while the attempt is open; this is how a caller tells an open
    // attempt from a submitted one.
    if (!s.isNull(7)) a.submittedAt = s.text(7);
    a.answers = parseOr(s.text(8), json::object());
    a.timeSpentSeconds = static_cast<int>(s.integer(9));
    a.correct = static_cast<int>(s.integer(10));
    a.total = static_cast<int>(s.integer(11));
    a.percent = s.real(12);
    a.topicPercent = parseOr(s.text(13), json::object());
    return a;
}

// startAttempt() leaves the result columns NULL, and COALESCE gives them neutral values here.
// submitted_at is left as it is, because its NULL carries meaning. submittedAttempts() also sorts
// by position in this list.
constexpr const char *kAttemptColumns =
    "id, user_id, paper_id, subject, exam_body, year, started_at, submitted_at, "
    "COALESCE(answers, '{}'), COALESCE(time_spent_seconds, 0), COALESCE(correct, 0), "
    "COALESCE(total, 0), COALESCE(percent, 0), COALESCE(topic_percent, '{}')";

// Expects the columns id, name, email, phone, password_hash, created_at in that order, as both
// user queries select them.
User readUser(const Stmt &s) { return User{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5)}; }

// Derives every student's points afresh from submitted attempts. SUM over no rows is NULL, so
// COALESCE gives a student without submissions 0, as the NOT NULL column requires.
const std::string kRecountPoints =
    "UPDATE users SET points = " + std::to_string(kPointsPerCorrect) +
    " * COALESCE((SELECT SUM(correct) FROM attempts a WHERE a.user_id = users.id AND a.submitted_at IS NOT NULL), 0)";

}  // namespace

// ---- RankIndex

size_t RankIndex::bucket(long long points) {
    // One bucket for each correct answer's worth of points: a student with 7 correct answers falls
    // in bucket 7. Negative totals count as bucket 0, which keeps the cast to an unsigned index
    // valid.
    return static_cast<size_t>(std::max(0LL, points) / kPointsPerCorrect);
}

void RankIndex::clear() {
    std::unique_lock lock(mutex_);
    counts_.clear();
    tree_.clear();
    total_ = 0;
}

// Does not lock; add() calls it with the mutex already held exclusively, and locking again would
// deadlock. Sizes start at 1024 and double, so a request for 1500 buckets gives 2048, and rebuilds
// stay rare as totals rise.
void RankIndex::grow(size_t buckets) {
    size_t size = std::max<size_t>(counts_.size(), 1024);
    while (size < buckets) size *= 2;
    if (size == counts_.size()) return;
    counts_.resize(size, 0);
    // Rebuilt in O(n): each node passes its sum on to its parent.
    tree_.assign(size + 1, 0);
    // tree_ is a Fenwick tree counted from 1, so bucket b sits at node b + 1. The expression i &
    // (~i + 1) isolates the lowest set bit of i: for i = 6 (binary 110) it is 2, so the parent is
    // 8. Going upwards, a node is complete before it is added to its parent.
    for (size_t i = 1; i <= size; ++i) {
        tree_[i] += counts_[i - 1];
        if (const size_t parent = i + (i & (~i + 1)); parent <= size) tree_[parent] += tree_[i];
    }
}

// A negative count takes students out again, as move() does; it must match students counted
// earlier at those points.
void RankIndex::add(long long points, long long students) {
    std::unique_lock lock(mutex_);
    const size_t b = bucket(points);
    if (b >= counts_.size()) grow(b + 1);
    counts_[b] += students;
    total_ += students;
    // Each step goes to the next node whose range covers this bucket. For bucket 5 it updates
    // nodes 6, 8, 16 and so on to the end of the tree, so the cost grows with the logarithm of the
    // number of buckets.
    for (size_t i = b + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += students;
}

void RankIndex::move(long long from, long long to) {
    // Saves two exclusive locks when the bucket stays the same, as after a submission with no
    // correct answers.
    if (bucket(from) == bucket(to)) return;
    add(from, -1);
    add(to, 1);
}

long long RankIndex::above(long long points) const {
    std::shared_lock lock(mutex_);
    if (points < 0) return total_;
    long long atOrBelow = 0;
    // Sums the buckets up to and including this one by removing the lowest set bit each time. For
    // bucket 6 it adds nodes 7, 6 and 4, which cover buckets 6, 4 to 5 and 0 to 3. The min()
    // handles points beyond the last bucket and an empty index. Students in the same bucket are
    // subtracted too, so ties do not count as above.
    for (size_t i = std::min(bucket(points) + 1, counts_.size()); i > 0; i -= i & (~i + 1)) atOrBelow += tree_[i];
    return total_ - atOrBelow;
}

long long RankIndex::total() const {
    std::shared_lock lock(mutex_);
    return total_;
}

// ---- Connection

Connection::Connection(const std::filesystem::path &file, int flags) {
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one at
    // the same time. The writer is guarded by writeMutex_, and a read connection belongs to one
    // Lease at a time.
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // SQLite may hand back a handle even when opening fails, and the destructor does not run
        // after a throw here, so it is closed on the spot. The message is copied first because it
        // belongs to the handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open database " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto &[sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

sqlite3_stmt *Connection::statement(const std::string &sql) {
    // The SQL text is the key, so values belong in bound parameters: text with values built into
    // it would add a new entry for each value, kept until the connection closes.
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw StoreError(std::string("database error: ") + sqlite3_errmsg(db_));
    statements_.emplace(sql, stmt);
    return stmt;
}

// ---- Store

Store::Lease::Lease(Store &store, std::unique_ptr<Connection> c) : store_(&store), connection_(std::move(c)) {}

Store::Lease::~Lease() {
    // A moved-from lease holds no connection and has nothing to return.
    if (!connection_) return;
    // A connection left inside a read transaction would pin an old snapshot.
    if (!sqlite3_get_autocommit(connection_->handle())) return;
    std::lock_guard lock(store_->poolMutex_);
    store_->idle_.push_back(std::move(connection_));
}

// Reuses the connection returned last, whose statements are already prepared. A new one is opened
// after the pool lock is released, so slow opening does not hold up other readers; the pool grows
// to the largest number of leases held at once.
Store::Lease Store::reader() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    auto c = std::make_unique<Connection>(path_, SQLITE_OPEN_READWRITE);
    // The file is opened read-write, but query_only makes SQLite refuse statements that would
    // change the database, so writes cannot slip past writeMutex_ on a pooled connection.
    exec(c->handle(), "PRAGMA query_only = ON");
    return Lease(*this, std::move(c));
}

Store::Store(const std::filesystem::path &file) : path_(file) {
    // Password hashes and token digests live here: readable by the owner only,
    // whatever the umask. SQLite gives its journal and WAL files the database
    // file's own permissions, so they follow.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot create database " + file.string() + ": " + std::strerror(errno));
    // The mode given to open() applies only to a new file and is narrowed by the umask; fchmod
    // also sets it on a file that already existed.
    const bool restricted = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!restricted) throw StoreError("cannot restrict database " + file.string() + ": " + std::strerror(errno));
    // Opened only after the descriptor above is closed: closing any descriptor of a file drops the
    // process's POSIX locks on it, SQLite's included.
    writer_ = std::make_unique<Connection>(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Remembers which file was opened, so that health() can notice when the path later leads to
    // another one.
    if (struct stat st{}; ::stat(file.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    sqlite3 *db = writer_->handle();
    try {
        // SQLite applies this setting per connection and ignores it inside a transaction, so it
        // has to come before migrate().
        exec(db, "PRAGMA foreign_keys = ON");
        // Readers do not wait for a writer, and a copy can be taken while the
        // service runs; every acknowledged write is on the disk first.
        {
            OneOff wal(db, "PRAGMA journal_mode = WAL");
            if (!wal.step() || wal.text(0) != "wal") throw StoreError("cannot switch to write-ahead logging");
        }
        exec(db, "PRAGMA synchronous = FULL");
        migrate();
        loadRanks();
    } catch (const StoreError &e) {
        writer_.reset();
        throw StoreError("database " + file.string() + " is not usable: " + e.what());
    }
}

Store::~Store() = default;

// Steps run in order from the stored version: a new file has version 0 and goes through both
// blocks, a version 1 file only through the second. A further step needs its own block at the end
// and a higher kSchemaVersion.
void Store::migrate() {
    sqlite3 *db = writer_->handle();
    long long version = 0;
    {
        OneOff s(db, "PRAGMA user_version");
        if (s.step()) version = s.integer(0);
    }
    if (version > kSchemaVersion)
        throw StoreError("schema version " + std::to_string(version) + " is newer than this service (" +
                         std::to_string(kSchemaVersion) + ")");
    if (version == kSchemaVersion) return;
    Transaction t(db);
    if (version < 1) {
        exec(db, R"sql(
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
    if (version < 2) {
        // Points kept with the student, so a rank needs nobody else's attempts.
        exec(db, R"sql(
            ALTER TABLE users ADD COLUMN points INTEGER NOT NULL DEFAULT 0;
            CREATE INDEX users_by_points ON users(points);
            CREATE INDEX tokens_by_expiry ON tokens(expires_at);
            CREATE INDEX theory_grades_by_student ON theory_grades(user_id, paper_id, question_key);
        )sql");
        // Existing attempts are counted into the new column, which would otherwise be 0 for
        // students who already have results.
        exec(db, kRecountPoints.c_str());
    }
    exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    t.commit();
}

// Must run with no write in progress: the constructor calls it before the store is in use,
// recountPoints() while it holds writeMutex_.
void Store::loadRanks() {
    ranks_.clear();
    OneOff s(writer_->handle(), "SELECT points, COUNT(*) FROM users GROUP BY points");
    while (s.step()) ranks_.add(s.integer(0), s.integer(1));
}

void Store::recountPoints() {
    std::lock_guard lock(writeMutex_);
    Transaction t(writer_->handle());
    exec(writer_->handle(), kRecountPoints.c_str());
    t.commit();
    // Loaded after the commit, so the index is rebuilt only from totals that have been stored, and
    // still under the lock, so no submission can fall between the two.
    loadRanks();
}

std::optional<long long> Store::createUser(const std::string &name, const std::string &email,
                                           const std::string &phone, const std::string &passwordHash) {
    std::lock_guard lock(writeMutex_);
    Stmt s(*writer_,
           "INSERT INTO users(name, email, phone, password_hash, created_at) "
           "VALUES(?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')) "
           "ON CONFLICT(email) DO NOTHING");
    s.bind(1, name).bind(2, email).bind(3, phone).bind(4, passwordHash);
    s.step();
    // An e-mail already taken inserts nothing and leaves the change count at 0. This count and the
    // row id below describe the connection's latest write, so both must be read before writeMutex_
    // is released.
    if (sqlite3_changes(writer_->handle()) == 0) return std::nullopt;
    // A new student starts with the column's default of 0 points.
    ranks_.add(0, 1);
    return sqlite3_last_insert_rowid(writer_->handle());
}

std::optional<User> Store::userByEmail(const std::string &email) {
    // The lease is declared before the statement, here and in the other queries, so it is
    // destroyed after it: the statement is reset and its read ended before the connection returns
    // to the pool.
    Lease c = reader();
    Stmt s(*c, "SELECT id, name, email, phone, password_hash, created_at FROM users WHERE email = ?");
    s.bind(1, email);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

std::optional<User> Store::userById(long long id) {
    Lease c = reader();
    Stmt s(*c, "SELECT id, name, email, phone, password_hash, created_at FROM users WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

void Store::saveToken(const std::string &digest, long long userId, long long nowEpoch, long long expiresAtEpoch) {
    std::lock_guard lock(writeMutex_);
    Transaction t(writer_->handle());
    {
        // Expired tokens are cleared at each sign-in, which keeps the table from growing without a
        // separate job. The limit mirrors userForToken(): a token expiring at 1000 is accepted at
        // 999, and refused and removable at 1000.
        Stmt purge(*writer_, "DELETE FROM tokens WHERE expires_at <= ?");
        purge.bind(1, nowEpoch);
        purge.step();
    }
    Stmt s(*writer_, "INSERT INTO tokens(digest, user_id, expires_at) VALUES(?, ?, ?)");
    s.bind(1, digest).bind(2, userId).bind(3, expiresAtEpoch);
    s.step();
    t.commit();
}

std::optional<long long> Store::userForToken(const std::string &digest, long long nowEpoch) {
    Lease c = reader();
    Stmt s(*c, "SELECT user_id FROM tokens WHERE digest = ? AND expires_at > ?");
    s.bind(1, digest).bind(2, nowEpoch);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

long long Store::startAttempt(long long userId, int paperId, const std::string &subject,
                              const std::string &examBody, int year, const std::string &startedAt) {
    std::lock_guard lock(writeMutex_);
    Stmt s(*writer_,
           "INSERT INTO attempts(user_id, paper_id, subject, exam_body, year, started_at) "
           "VALUES(?, ?, ?, ?, ?, ?)");
    s.bind(1, userId).bind(2, paperId).bind(3, subject).bind(4, examBody).bind(5, year).bind(6, startedAt);
    s.step();
    return sqlite3_last_insert_rowid(writer_->handle());
}

std::optional<Attempt> Store::attempt(long long id) {
    Lease c = reader();
    Stmt s(*c, std::string("SELECT ") + kAttemptColumns + " FROM attempts WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readAttempt(s);
}

// Returns false and changes nothing when the attempt does not exist, belongs to another student or
// was submitted before. The condition submitted_at IS NULL means a repeated submission matches no
// row, so its points are credited once.
bool Store::submitAttempt(const Attempt &a) {
    std::lock_guard lock(writeMutex_);
    Transaction t(writer_->handle());
    {
        Stmt s(*writer_,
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
        // Leaving here without commit() rolls the transaction back.
        if (sqlite3_changes(writer_->handle()) != 1) return false;
    }
    const long long gained = static_cast<long long>(a.correct) * kPointsPerCorrect;
    long long points = 0;
    {
        // RETURNING gives the total after the addition, so the earlier one follows by subtraction.
        // The statement stops on that row, and the inner scope resets it before COMMIT, which
        // SQLite refuses while a writing statement is unfinished.
        Stmt p(*writer_, "UPDATE users SET points = points + ? WHERE id = ? RETURNING points");
        p.bind(1, gained).bind(2, a.userId);
        if (p.step()) points = p.integer(0);
    }
    t.commit();
    // Moved only after the commit, so a failed write leaves the index as it was. A student going
    // from 5 to 8 correct answers leaves bucket 5 and enters bucket 8.
    ranks_.move(points - gained, points);
    return true;
}

std::vector<Attempt> Store::submittedAttempts(long long userId, int limit) {
    Lease c = reader();
    // The inner query picks the newest rows, the outer one puts them back in order, oldest first.
    // With attempts A, B, C by age and a limit of 2, it picks C and B and returns B, C. Positions
    // 8 and 1 are submitted_at and id in kAttemptColumns; a negative limit means no limit in
    // SQLite.
    Stmt s(*c, std::string("SELECT * FROM (SELECT ") + kAttemptColumns +
                   " FROM attempts WHERE user_id = ? AND submitted_at IS NOT NULL"
                   " ORDER BY submitted_at DESC, id DESC LIMIT ?) ORDER BY 8 ASC, 1 ASC");
    s.bind(1, userId).bind(2, limit);
    std::vector<Attempt> out;
    while (s.step()) out.push_back(readAttempt(s));
    return out;
}

Standing Store::standing(long long userId) {
    Standing out;
    {
        Lease c = reader();
        // Summed oldest first, as the attempts list gives them, so the average
        // is the same to the last digit.
        Stmt s(*c,
               "SELECT COALESCE(percent, 0) FROM attempts WHERE user_id = ? AND submitted_at IS NOT NULL "
               "ORDER BY submitted_at ASC, id ASC");
        s.bind(1, userId);
        double sum = 0;
        while (s.step()) {
            sum += s.real(0);
            ++out.attempts;
        }
        // Without submissions the average keeps its default and the division by zero is avoided.
        if (out.attempts) out.averagePercent = sum / static_cast<double>(out.attempts);
        Stmt p(*c, "SELECT points FROM users WHERE id = ?");
        p.bind(1, userId);
        if (p.step()) out.points = p.integer(0);
    }
    // The lease has been returned by now, since ranks need only the index in memory. Students with
    // equal points are not counted as ahead, so they share a rank.
    out.ahead = ranks_.above(out.points);
    out.students = ranks_.total();
    return out;
}

void Store::addTheoryGrade(long long userId, int paperId, const TheoryGrade &g) {
    std::lock_guard lock(writeMutex_);
    // The latest grade of a part replaces the earlier ones, in one step, so a
    // reader sees either the old row or the new one, never both or neither.
    Transaction t(writer_->handle());
    {
        Stmt d(*writer_, "DELETE FROM theory_grades WHERE user_id = ? AND paper_id = ? AND question_key = ?");
        d.bind(1, userId).bind(2, paperId).bind(3, g.questionKey);
        d.step();
    }
    {
        Stmt s(*writer_,
               "INSERT INTO theory_grades(user_id, paper_id, question_key, answer, score, max_score, feedback, graded_at) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, userId).bind(2, paperId).bind(3, g.questionKey).bind(4, g.answer).bind(5, g.score)
            .bind(6, g.maxScore).bind(7, g.feedback).bind(8, g.gradedAt);
        s.step();
    }
    t.commit();
}

// Ordered by row id, and addTheoryGrade() inserts a new row for each marking, so a part marked
// again moves to the end of the list.
std::vector<TheoryGrade> Store::theoryGrades(long long userId, int paperId) {
    Lease c = reader();
    Stmt s(*c,
           "SELECT question_key, answer, score, max_score, feedback, graded_at FROM theory_grades "
           "WHERE user_id = ? AND paper_id = ? ORDER BY id");
    s.bind(1, userId).bind(2, paperId);
    std::vector<TheoryGrade> out;
    while (s.step()) out.push_back(TheoryGrade{s.text(0), s.text(1), s.real(2), s.real(3), s.text(4), s.text(5)});
    return out;
}

// An empty result means healthy; otherwise it is a short word or SQLite's message.
std::string Store::health() {
    struct stat st{};
    if (::stat(path_.c_str(), &st) != 0) return "missing";
    // The open connections keep using the file they opened, even after another is put at its path.
    // Queries would go on working, so only the device and inode show it.
    if (st.st_dev != device_ || st.st_ino != inode_) return "replaced";
    std::lock_guard lock(writeMutex_);
    sqlite3 *db = writer_->handle();
    // A load balancer asks often: wait for another writer a moment only.
    sqlite3_busy_timeout(db, 1000);
    std::string problem;
    // Taking the write lock shows that a write could start now, which a plain read would not. The
    // transaction is rolled back, so the check changes no data.
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        problem = "locked";
    } else if (rc != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
    } else {
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            problem = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Puts back the timeout set by the Connection constructor, as later writes use this same
    // connection.
    sqlite3_busy_timeout(db, 5000);
    return problem;
}

// Returns the number of pages copied. The copy grows under a temporary name beside the target and
// takes its final name only when checked, so a failure before that leaves an earlier backup in
// place.
int backupDatabase(const std::filesystem::path &from, const std::filesystem::path &to) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) throw StoreError("no database at " + from.string());
    // Compares the files and not the spelling of the paths, so a link to the database is caught
    // too. A target that does not exist yet compares as false.
    if (std::filesystem::equivalent(from, to, ec)) throw StoreError("the backup cannot replace the database itself");
    // Opened read-only; SQLite may still create the write-ahead log and its
    // index beside a database that is not in use. Those are handed to the
    // database's owner afterwards, so a backup run as root leaves no file the
    // service could then not open.
    struct stat owner{};
    ::stat(from.c_str(), &owner);
    std::vector<std::filesystem::path> sideFiles;
    for (const char *suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = from;
        side += suffix;
        // Only side files absent before the open are listed; those already there keep their owner.
        if (!std::filesystem::exists(side, ec)) sideFiles.push_back(side);
    }
    struct GiveBack {
        const std::vector<std::filesystem::path> &files;
        const struct stat &owner;
        // Being a destructor, it runs on every way out, exceptions included. It holds references,
        // so the list and the owner must be declared before it.
        ~GiveBack() {
            // Fails unless run as root, when the files were the owner's anyway.
            for (const auto &f : files) (void)!::chown(f.c_str(), owner.st_uid, owner.st_gid);
        }
    } giveBack{sideFiles, owner};
    sqlite3 *src = nullptr;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string msg = src ? sqlite3_errmsg(src) : "out of memory";
        sqlite3_close(src);
        throw StoreError("cannot open database " + from.string() + ": " + msg);
    }
    sqlite3_busy_timeout(src, 5000);
    std::filesystem::path partial = to;
    partial += ".partial";
    // Clears what an interrupted run may have left, since O_EXCL below refuses a name that exists.
    std::filesystem::remove(partial, ec);
    // Created here and not by SQLite, so the copy, which holds the same hashes and digests, has
    // owner-only permissions before any data goes in.
    const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        sqlite3_close(src);
        throw StoreError("cannot create " + partial.string() + ": " + std::strerror(errno));
    }
    ::close(fd);
    sqlite3 *dst = nullptr;
    // Callers build the message from sqlite3_errmsg(dst) as the argument, so it is read before the
    // handle is closed here. Closing a null handle does nothing.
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
        // Allows 100 pauses of 100 ms, about ten seconds of sleep in total. After that rc still
        // says busy or locked, and the check below reports it.
        if (++tries > 100) break;
        sqlite3_sleep(100);
    }
    // Read before sqlite3_backup_finish, which frees the backup object.
    const int pages = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw fail(std::string("the backup failed: ") + sqlite3_errstr(rc));
    {
        OneOff check(dst, "PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") throw fail("the copy failed its integrity check");
    }
    // The copy is a file of its own: fold its log in before it is renamed.
    sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(dst);
    sqlite3_close(src);
    // Flushed before the rename, so that after a power loss the final name does not point to data
    // that was still in memory.
    if (const int f = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC); f >= 0) {
        ::fsync(f);
        ::close(f);
    }
    // Both names are in the same directory, so the rename replaces an older backup in one step and
    // a reader finds either the old file or the new one.
    std::filesystem::rename(partial, to, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw StoreError("cannot move the backup to " + to.string() + ": " + ec.message());
    }
    // The rename is a change to the directory, so that is flushed as well. A bare file name has an
    // empty parent path, which stands for the current directory.
    if (const int d = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return pages;
}

}  // namespace zorvane
