#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zorvane {

// libsodium must be initialised once before any of these is used.
void initCrypto();

// argon2id, in libsodium's self-describing string form (salt and limits inside).
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &hash, const std::string &password);

// A bearer token: 32 random bytes, URL-safe base64 without padding.
std::string newToken();
// What the database keeps of a token: its BLAKE2b digest in hex. A leaked
// database therefore grants no session.
std::string tokenDigest(const std::string &token);

// Counts failed sign-ins in sliding windows: more than kPerAddress within a
// minute from one address, or more than kPerAccount within an hour for one
// account, and further attempts are refused until enough failures age out.
class SignInLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr size_t kPerAddress = 10;
    static constexpr size_t kPerAccount = 100;
    static constexpr std::chrono::seconds kAddressWindow{60};
    static constexpr std::chrono::seconds kAccountWindow{3600};

    explicit SignInLimiter(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Seconds until the caller may try again; 0 when it may try now.
    long long retryAfter(const std::string &address, const std::string &account);
    void recordFailure(const std::string &address, const std::string &account);

private:
    using Times = std::deque<std::chrono::steady_clock::time_point>;
    void prune(std::chrono::steady_clock::time_point now);

    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Times> byAddress_;
    std::unordered_map<std::string, Times> byAccount_;
};

}  // namespace zorvane
