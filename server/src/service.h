#pragma once

#include "content.h"
#include "log.h"
#include "security.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace httplib {
class Server;
struct Request;
}

namespace zorvane {

// Bounds on what one request may bring.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;
inline constexpr size_t kMaxHeaderCount = 64;
inline constexpr size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr int kReadTimeoutSeconds = 10;
inline constexpr int kTokenLifetimeDays = 30;
inline constexpr size_t kMinPasswordLength = 8;
inline constexpr size_t kMaxPasswordLength = 128;
inline constexpr size_t kMaxTheoryAnswerChars = 20000;
// Theory answers one student may send for marking within a minute.
inline constexpr size_t kGradingsPerMinute = 20;

// Local date-time in ISO 8601 without zone, with microseconds: the form the app
// writes into its own history, so that entries from both sort together.
std::string localTimestamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

struct Grade {
    int correct = 0;
    int total = 0;
    double percent = 0;
    json topicPercent = json::object();
};
// Scores an answer map (question number text -> letter) against the paper's
// key, over the ASKED question numbers when given, else over every question.
Grade grade(const Paper &paper, const json &answers, const std::vector<int> *asked = nullptr);
// The submission's "question_numbers" checked against the paper: the numbers,
// or the message that refuses them.
std::variant<std::vector<int>, std::string> askedNumbers(const Paper &paper, const json &list);

bool plausibleEmail(const std::string &email);

// How the service is run, beside what it serves.
struct ServiceSettings {
    // Both set: HTTPS with this PEM certificate chain and private key.
    std::string tlsCert;
    std::string tlsKey;
    int threads = 8;
    // Peers whose X-Forwarded-For names the client (reverse proxies).
    std::vector<std::string> trustedProxies;
    // When not empty, a request whose Host is none of these is refused (421).
    std::vector<std::string> hostNames;
    // Checked by /api/health: the content's images are read from it on demand.
    std::string contentDir;
    Log *log = nullptr;  // none: nothing is logged
};

class Service {
public:
    Service(const Content &content, Store &store, ServiceSettings settings = {});
    ~Service();

    // False when the certificate or key could not be loaded.
    bool ready() const;
    bool tls() const { return !settings_.tlsCert.empty(); }
    // The address a request came from: the peer's, or, when the peer is a
    // trusted proxy, the last address in X-Forwarded-For not of a trusted proxy.
    std::string clientAddress(const std::string &peer, const std::vector<std::string> &forwardedFor) const;

    // Binds the listening socket; port 0 picks a free one. Returns the port, or
    // -1 when the address cannot be bound.
    int bind(const std::string &host, int port);
    // Serves until stop(); false when serving failed.
    bool run();
    void stop();
    // Holds each accepted submission's answer this long after it is stored, as a
    // slow or broken network would: clients must cope with a reply that comes
    // late or never.
    void setSubmitReplyDelay(int milliseconds) { submitReplyDelayMs_ = milliseconds; }
    // How many accounts one address may create within an hour.
    void setRegistrationsPerAddress(size_t count) { registrations_.setPerAddress(count); }

private:
    void routes();
    void observe();
    std::string clientOf(const httplib::Request &req) const;
    ServiceSettings settings_;
    int submitReplyDelayMs_ = 0;
    const Content &content_;
    Store &store_;
    SignInLimiter limiter_;
    WindowLimiter registrations_;
    WindowLimiter gradings_{kGradingsPerMinute, [] { return std::chrono::steady_clock::now(); },
                            std::chrono::seconds(60)};
    HashGate hashGate_;
    std::string dummyHash_;  // verified against for unknown e-mails, so both cost the same
    std::unique_ptr<httplib::Server> server_;
    // A stop may come (from a signal) between bind() and the moment the server
    // starts accepting; these let it wait for that moment instead of being lost.
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> runEntered_{false};
    std::atomic<bool> runExited_{false};
};

}  // namespace zorvane
