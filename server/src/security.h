#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace zorvane {

// libsodium must be initialised once before any of these is used.
void initCrypto();

// argon2id, in libsodium's self-describing string form (salt and limits inside).
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &hash, const std::string &password);

void randomBytes(unsigned char *out, size_t size);

// A bearer token: 32 random bytes, URL-safe base64 without padding.
std::string newToken();
// What the database keeps of a token: its BLAKE2b digest in hex. A leaked
// database therefore grants no session.
std::string tokenDigest(const std::string &token);

// Counts failed sign-ins. From one address, more than kPerAddress failures
// within a minute stop further tries until they age out. For one account from
// one address, each failure after the first kFreeTries makes the next try wait
// twice as long (1 s, 2 s, 4 s … at most kLongestWait); the count is forgotten
// after kPairQuiet without a failure, or on a sign-in that succeeds. There is
// no lock on the account as such: someone failing on purpose from elsewhere
// cannot keep its owner, with the right password, out.
class SignInLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr size_t kPerAddress = 10;
    static constexpr std::chrono::seconds kAddressWindow{60};
    static constexpr size_t kFreeTries = 3;
    static constexpr std::chrono::seconds kPairQuiet{3600};
    static constexpr std::chrono::seconds kLongestWait{900};

    explicit SignInLimiter(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Seconds until the caller may try again; 0 when it may try now.
    long long retryAfter(const std::string &address, const std::string &account);
    void recordFailure(const std::string &address, const std::string &account);
    void recordSuccess(const std::string &address, const std::string &account);

private:
    using Times = std::deque<std::chrono::steady_clock::time_point>;
    struct PairFailures {
        size_t count = 0;
        std::chrono::steady_clock::time_point last;
    };
    void prune(std::chrono::steady_clock::time_point now);
    static std::string pairKey(const std::string &address, const std::string &account);

    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Times> byAddress_;
    std::unordered_map<std::string, PairFailures> byPair_;
};

// At most so many events per key within a sliding window: new accounts per
// address (10 an hour by default), theory answers marked per student.
class WindowLimiter {
public:
    using Clock = SignInLimiter::Clock;
    static constexpr std::chrono::seconds kWindow{3600};

    explicit WindowLimiter(size_t perAddress = 10,
                           Clock clock = [] { return std::chrono::steady_clock::now(); },
                           std::chrono::seconds window = kWindow);
    void setPerAddress(size_t perAddress);
    // Seconds until ADDRESS may register again; 0 when it may now.
    long long retryAfter(const std::string &address);
    void record(const std::string &address);

private:
    size_t perAddress_;
    Clock clock_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> byAddress_;
};

// Each password hash takes 64 MiB for a moment: only this many run at once,
// and a request finding none free is told to come back.
class HashGate {
public:
    static constexpr int kSlots = 2;
    class Pass {
    public:
        explicit Pass(HashGate *gate) : gate_(gate) {}
        Pass(Pass &&other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass &) = delete;
        ~Pass() {
            if (gate_) gate_->release();
        }
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        HashGate *gate_;
    };
    Pass tryEnter();

private:
    void release();
    std::mutex mutex_;
    int busy_ = 0;
};

}  // namespace zorvane
