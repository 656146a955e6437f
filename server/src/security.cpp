/*
 * Wraps libsodium for password hashes, random tokens and token digests, and keeps in-memory counts
 * that slow repeated requests. Both limiters split their work: the caller asks retryAfter before
 * acting and records the outcome afterwards, so asking alone uses up no allowance. The hash gate
 * works through a returned pass whose destruction frees the slot. Each limiter and the gate locks
 * its own mutex, and the counts live in the process, so a restart clears them.
 */
#include "security.h"

#include <sodium.h>

#include <algorithm>

#include <stdexcept>
#include <vector>

namespace zorvane {

void initCrypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(const std::string &password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return std::string(out);
}

bool verifyPassword(const std::string &hash, const std::string &password) {
    // The verifier reads a NUL-terminated string from a buffer of fixed size. A stored hash that
    // leaves no room for the terminator counts as a mismatch, and the zero-filled buffer supplies
    // the terminator after the copy.
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    hash.copy(buf, hash.size());
    return crypto_pwhash_str_verify(buf, password.data(), password.size()) == 0;
}

void randomBytes(unsigned char *out, size_t size) { randombytes_buf(out, size); }

std::string newToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::vector<char> out(sodium_base64_ENCODED_LEN(sizeof raw, variant));
    sodium_bin2base64(out.data(), out.size(), raw, sizeof raw, variant);
    sodium_memzero(raw, sizeof raw);
    return std::string(out.data());
}

std::string tokenDigest(const std::string &token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex);
}

SignInLimiter::SignInLimiter(Clock clock) : clock_(std::move(clock)) {}

std::string SignInLimiter::pairKey(const std::string &address, const std::string &account) {
    // The newline keeps the two parts apart: without it "a" with "bc" and "ab" with "c" would
    // share one count.
    return address + '\n' + account;
}

// The caller must hold mutex_. It walks both maps whole, so entries nobody asks about again are
// dropped too.
void SignInLimiter::prune(std::chrono::steady_clock::time_point now) {
    auto sweep = [now](std::unordered_map<std::string, Times> &map, std::chrono::seconds window) {
        for (auto it = map.begin(); it != map.end();) {
            Times &t = it->second;
            while (!t.empty() && now - t.front() >= window) t.pop_front();
            it = t.empty() ? map.erase(it) : std::next(it);
        }
    };
    sweep(byAddress_, kAddressWindow);
    for (auto it = byPair_.begin(); it != byPair_.end();)
        it = now - it->second.last >= kPairQuiet ? byPair_.erase(it) : std::next(it);
}

long long SignInLimiter::retryAfter(const std::string &address, const std::string &account) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    prune(now);
    long long wait = 0;
    auto waitUntil = [&](std::chrono::steady_clock::time_point freeAt) {
        if (freeAt <= now) return;
        const auto secs = std::chrono::ceil<std::chrono::seconds>(freeAt - now).count();
        wait = std::max(wait, std::max<long long>(secs, 1));
    };
    // With 12 failures in the window the index is 2: once that third-oldest one ages out, 9 remain
    // and the address is below the limit.
    if (auto it = byAddress_.find(address); it != byAddress_.end() && it->second.size() >= kPerAddress) {
        // Possible again once the oldest failure that keeps the count at the
        // limit leaves the window.
        waitUntil(it->second[it->second.size() - kPerAddress] + kAddressWindow);
    }
    if (auto it = byPair_.find(pairKey(address, account)); it != byPair_.end() && it->second.count >= kFreeTries) {
        // The third failure gives 0 doublings and 1 s, the fourth 2 s. The cap of 20 keeps the
        // shift in range; kLongestWait already applies from 10 doublings, as 1024 s exceeds 900 s.
        const size_t doublings = std::min<size_t>(it->second.count - kFreeTries, 20);
        const auto delay = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
        waitUntil(it->second.last + delay);
    }
    return wait;
}

void SignInLimiter::recordFailure(const std::string &address, const std::string &account) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    byAddress_[address].push_back(now);
    PairFailures &pair = byPair_[pairKey(address, account)];
    ++pair.count;
    pair.last = now;
}

void SignInLimiter::recordSuccess(const std::string &address, const std::string &account) {
    std::lock_guard lock(mutex_);
    // Only the pair is forgotten; the address keeps its failures, so one good sign-in does not
    // clear its allowance.
    byPair_.erase(pairKey(address, account));
}

WindowLimiter::WindowLimiter(size_t perAddress, Clock clock, std::chrono::seconds window)
    : perAddress_(perAddress), clock_(std::move(clock)), window_(window) {}

void WindowLimiter::setPerAddress(size_t perAddress) {
    std::lock_guard lock(mutex_);
    perAddress_ = perAddress;
}

long long WindowLimiter::retryAfter(const std::string &address) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    auto it = byAddress_.find(address);
    if (it == byAddress_.end()) return 0;
    auto &times = it->second;
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
    if (times.empty()) {
        byAddress_.erase(it);
        return 0;
    }
    if (times.size() < perAddress_) return 0;
    // The count can exceed perAddress_ after setPerAddress lowers it, so the index is taken from
    // the end of the queue, not assumed to be 0.
    const auto freeAt = times[times.size() - perAddress_] + window_;
    return std::max<long long>(std::chrono::ceil<std::chrono::seconds>(freeAt - now).count(), 1);
}

void WindowLimiter::record(const std::string &address) {
    std::lock_guard lock(mutex_);
    byAddress_[address].push_back(clock_());
}

HashGate::Pass HashGate::tryEnter() {
    std::lock_guard lock(mutex_);
    // Never waits for a slot: an empty pass tells the caller to refuse, and its destructor
    // releases nothing.
    if (busy_ >= kSlots) return Pass(nullptr);
    ++busy_;
    return Pass(this);
}

void HashGate::release() {
    std::lock_guard lock(mutex_);
    --busy_;
}

}  // namespace zorvane
