#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zorvane {

using json = nlohmann::ordered_json;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct User {
    long long id = 0;
    std::string name;
    std::string email;
    std::string phone;
    std::string passwordHash;
    std::string createdAt;
};

struct Attempt {
    long long id = 0;
    long long userId = 0;
    int paperId = 0;
    std::string subject;
    std::string examBody;
    int year = 0;
    std::string startedAt;
    std::optional<std::string> submittedAt;
    json answers;       // object: question number text -> letter
    int timeSpentSeconds = 0;
    int correct = 0;
    int total = 0;
    double percent = 0;
    json topicPercent;  // object: topic -> whole percent
};

struct TheoryGrade {
    std::string questionKey;
    std::string answer;
    double score = 0;
    double maxScore = 0;
    std::string feedback;
    std::string gradedAt;
};

// The figures of the dashboard summary for one student.
struct Standing {
    std::optional<double> averagePercent;  // over submitted attempts; none without any
    long long attempts = 0;
    long long points = 0;
    long long ahead = 0;     // students with more points
    long long students = 0;  // every account
};

// How many students hold each score, for "how many are ahead of me" in
// O(log n): a Fenwick tree over points / kPointsPerCorrect.
class RankIndex {
public:
    void clear();
    void add(long long points, long long students);
    void move(long long from, long long to);
    long long above(long long points) const;
    long long total() const;

private:
    static size_t bucket(long long points);
    void grow(size_t buckets);
    mutable std::shared_mutex mutex_;
    std::vector<long long> counts_;  // students per bucket
    std::vector<long long> tree_;    // 1-based Fenwick sums of counts_
    long long total_ = 0;
};

// One SQLite connection and the statements prepared on it, kept for reuse.
class Connection {
public:
    Connection(const std::filesystem::path &file, int flags);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *handle() const { return db_; }
    sqlite3_stmt *statement(const std::string &sql);

private:
    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> statements_;
};

// Accounts, tokens and attempts in one SQLite file in write-ahead-log mode.
// Writes go through one connection, one at a time; reads each take a
// connection of their own from a pool, so they neither wait for a write being
// made durable nor for each other.
class Store {
public:
    static constexpr int kSchemaVersion = 2;

    explicit Store(const std::filesystem::path &file);  // throws StoreError
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Returns the new id, or nothing when the e-mail is taken.
    std::optional<long long> createUser(const std::string &name, const std::string &email,
                                        const std::string &phone, const std::string &passwordHash);
    std::optional<User> userByEmail(const std::string &email);
    std::optional<User> userById(long long id);

    void saveToken(const std::string &digest, long long userId, long long nowEpoch, long long expiresAtEpoch);
    std::optional<long long> userForToken(const std::string &digest, long long nowEpoch);

    long long startAttempt(long long userId, int paperId, const std::string &subject,
                           const std::string &examBody, int year, const std::string &startedAt);
    std::optional<Attempt> attempt(long long id);
    // False when the attempt was already submitted (nothing changes then).
    // The student's points grow by the correct answers in the same transaction.
    bool submitAttempt(const Attempt &submitted);
    // The user's submitted attempts, oldest first; the newest `limit` of them.
    std::vector<Attempt> submittedAttempts(long long userId, int limit);
    // Average, points and rank of one student, without reading anyone else's rows.
    Standing standing(long long userId);
    // Sets every student's points from their submitted attempts again, after
    // rows were written behind the store's back (an import).
    void recountPoints();

    // Replaces the user's earlier grade of the same part of the paper.
    void addTheoryGrade(long long userId, int paperId, const TheoryGrade &grade);
    std::vector<TheoryGrade> theoryGrades(long long userId, int paperId);

    // Empty when the database file is in place and a write could begin now;
    // otherwise what is wrong: "missing", "replaced", "locked" or SQLite's text.
    std::string health();

private:
    // A reading connection, handed back to the pool when the lease ends.
    class Lease {
    public:
        Lease(Store &store, std::unique_ptr<Connection> c);
        Lease(Lease &&) = default;
        ~Lease();
        Connection &operator*() { return *connection_; }

    private:
        Store *store_;
        std::unique_ptr<Connection> connection_;
    };
    Lease reader();
    void migrate();
    void loadRanks();

    std::filesystem::path path_;
    unsigned long long device_ = 0, inode_ = 0;
    std::mutex writeMutex_;
    std::unique_ptr<Connection> writer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    RankIndex ranks_;
};

// Copies the database FROM, which a running service may be writing to, into
// TO with SQLite's online backup: a consistent copy as of one moment, checked
// with PRAGMA integrity_check, written beside TO and renamed over it only when
// complete. Returns the number of pages copied; throws StoreError.
int backupDatabase(const std::filesystem::path &from, const std::filesystem::path &to);

// Points a student earns per correct answer.
inline constexpr int kPointsPerCorrect = 10;

}  // namespace zorvane
