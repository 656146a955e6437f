#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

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

// Accounts, tokens and attempts in one SQLite file. One connection, used under a
// mutex: the HTTP server calls in from several threads.
class Store {
public:
    static constexpr int kSchemaVersion = 1;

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
    bool submitAttempt(const Attempt &submitted);
    // The user's submitted attempts, oldest first; the newest `limit` of them.
    std::vector<Attempt> submittedAttempts(long long userId, int limit);
    // Points of every user (users without attempts have 0).
    std::vector<std::pair<long long, long long>> pointsByUser();

    // Replaces the user's earlier grade of the same part of the paper.
    void addTheoryGrade(long long userId, int paperId, const TheoryGrade &grade);
    std::vector<TheoryGrade> theoryGrades(long long userId, int paperId);

    // Empty when the database file is in place and a write could begin now;
    // otherwise what is wrong: "missing", "replaced", "locked" or SQLite's text.
    std::string health();

private:
    void migrate();
    std::filesystem::path path_;
    unsigned long long device_ = 0, inode_ = 0;
    std::mutex mutex_;
    sqlite3 *db_ = nullptr;
};

// Copies the database FROM, which a running service may be writing to, into
// TO with SQLite's online backup: a consistent copy as of one moment, checked
// with PRAGMA integrity_check, written beside TO and renamed over it only when
// complete. Returns the number of pages copied; throws StoreError.
int backupDatabase(const std::filesystem::path &from, const std::filesystem::path &to);

// Points a student earns per correct answer.
inline constexpr int kPointsPerCorrect = 10;

}  // namespace zorvane
