#include "security.h"

#include <sodium.h>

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
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    hash.copy(buf, hash.size());
    return crypto_pwhash_str_verify(buf, password.data(), password.size()) == 0;
}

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

void SignInLimiter::prune(std::chrono::steady_clock::time_point now) {
    auto sweep = [now](std::unordered_map<std::string, Times> &map, std::chrono::seconds window) {
        for (auto it = map.begin(); it != map.end();) {
            Times &t = it->second;
            while (!t.empty() && now - t.front() >= window) t.pop_front();
            it = t.empty() ? map.erase(it) : std::next(it);
        }
    };
    sweep(byAddress_, kAddressWindow);
    sweep(byAccount_, kAccountWindow);
}

long long SignInLimiter::retryAfter(const std::string &address, const std::string &account) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    prune(now);
    long long wait = 0;
    auto check = [&](const std::unordered_map<std::string, Times> &map, const std::string &key,
                     size_t limit, std::chrono::seconds window) {
        auto it = map.find(key);
        if (it == map.end() || it->second.size() < limit) return;
        // The attempt becomes possible again once the oldest failure that keeps
        // the count at the limit leaves the window.
        const auto freeAt = it->second[it->second.size() - limit] + window;
        const auto secs = std::chrono::ceil<std::chrono::seconds>(freeAt - now).count();
        wait = std::max(wait, std::max<long long>(secs, 1));
    };
    check(byAddress_, address, kPerAddress, kAddressWindow);
    check(byAccount_, account, kPerAccount, kAccountWindow);
    return wait;
}

void SignInLimiter::recordFailure(const std::string &address, const std::string &account) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    byAddress_[address].push_back(now);
    byAccount_[account].push_back(now);
}

}  // namespace zorvane
