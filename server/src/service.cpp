/*
 * Serves an exam-practice API over HTTP or HTTPS: accounts and sign-in, papers, graded attempts,
 * marked theory answers and student statistics. The constructor configures the server and installs
 * handlers and logger; the owner then calls bind before run, and stop from another thread. A
 * request passes the pre-routing checks, then a handler that validates step by step and leaves at
 * the first refusal, then the logger, with the error and exception handlers turning failures into
 * JSON. Papers come from the loaded content, lasting data goes through the store, and the request
 * trace is shared through a thread-local.
 */
#include "service.h"

#include <chrono>
#include <thread>

#include <httplib.h>

#include "core/models/percent.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

namespace zorvane {

// Formats in two steps because strftime has no fraction of a second: 42 microseconds past the
// second end the text with ".000042". The time is the server's local time and carries no zone
// offset. The fixed width lets such texts be compared as strings while the offset stays the same.
std::string localTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The remainder is negative for a time before 1970 that is not a whole second; it is then
    // written as 0, so no minus sign gets into the fraction.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count() % 1000000;
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[80];
    std::snprintf(out, sizeof out, "%s.%06lld", buf, static_cast<long long>(micros < 0 ? 0 : micros));
    return out;
}

// Walks the paper, not the answers, so answers to numbers the paper lacks have no effect and an
// unanswered question still counts in the total. A null asked means the whole paper; otherwise
// questions outside the list are skipped for the total and for their topic. With 4 questions
// counted and 3 right, percentOf gets 3 and 4.
Grade grade(const Paper &paper, const json &answers, const std::vector<int> *asked) {
    Grade g;
    struct Tally {
        int right = 0, asked = 0;
    };
    std::vector<std::pair<std::string, Tally>> topics;  // first-occurrence order
    for (const Question &q : paper.questions) {
        if (asked && std::find(asked->begin(), asked->end(), q.number) == asked->end()) continue;
        ++g.total;
        auto it = std::find_if(topics.begin(), topics.end(), [&](const auto &t) { return t.first == q.topic; });
        if (it == topics.end()) it = topics.insert(topics.end(), {q.topic, Tally{}});
        ++it->second.asked;
        const std::string key = std::to_string(q.number);
        // A question without a stored answer counts in the total but is never right, even for an
        // empty reply. The test for the key must come before the lookup, because indexing a const
        // JSON object with a missing key is undefined.
        if (!q.answer.empty() && answers.contains(key) && answers[key].is_string() &&
            answers[key].get<std::string>() == q.answer) {
            ++g.correct;
            ++it->second.right;
        }
    }
    // The app's own arithmetic, so both sides record the same figures.
    g.percent = percentOf(g.correct, g.total);
    for (const auto &[topic, t] : topics) g.topicPercent[topic] = topicPercent(t.right, t.asked);
    return g;
}

// Gives back either the numbers or the text of the refusal, so the caller tells the cases apart by
// the variant's type. An empty list passes.
std::variant<std::vector<int>, std::string> askedNumbers(const Paper &paper, const json &list) {
    const std::string rule =
        "The question_numbers field must be a list of this paper's question numbers, each named once.";
    // The size test comes first: it also bounds the duplicate search below, which compares each
    // number with all those before it.
    if (!list.is_array() || list.size() > paper.questions.size()) return rule;
    std::vector<int> numbers;
    numbers.reserve(list.size());
    for (const json &n : list) {
        if (!n.is_number_integer()) return rule;
        const long long v = n.get<long long>();
        // The range is tested before the cast. Otherwise 4294967297 would wrap round to 1 and pass
        // as question 1.
        if (v < INT_MIN || v > INT_MAX || !paper.question(static_cast<int>(v))) return rule;
        if (std::find(numbers.begin(), numbers.end(), static_cast<int>(v)) != numbers.end()) return rule;
        numbers.push_back(static_cast<int>(v));
    }
    return numbers;
}

bool plausibleEmail(const std::string &email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // Reading the last character needs a domain that is not empty, which holds here because a dot
    // has been found by then.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.' || domain.find("..") != std::string::npos)
        return false;
    return std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

namespace {

using httplib::Request;
using httplib::Response;

void sendJson(Response &res, int status, const json &body) {
    res.status = status;
    // The replace handler puts a substitute character where a string is not valid UTF-8. With the
    // default handler dump would throw, and text typed by a user could turn a reply into an
    // internal error.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void refuse(Response &res, int status, const std::string &message) {
    sendJson(res, status, json{{"message", message}});
}

// Every password-hash slot is taken: the client is to come back in a moment.
void busy(Response &res) {
    // Set before the refusal is written, so a client can read the wait of one second without
    // parsing the message.
    res.set_header("Retry-After", "1");
    refuse(res, 429, "The service is busy. Please try again in a moment.");
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed: tolower is undefined for negative values, which bytes
    // of non-ASCII text have where char is signed.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    // For a text of nothing but spaces b has reached e, so this gives an empty string, which
    // callers test for.
    return s.substr(b, e - b);
}

long long epochNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A request body that must be a JSON object; refuses and returns nothing otherwise.
std::optional<json> objectBody(const Request &req, Response &res) {
    // A parse error and valid JSON of another kind, such as a list, both fall through to the one
    // refusal below. An empty result means the reply is already written, so the caller only has to
    // return.
    try {
        json body = json::parse(req.body);
        if (body.is_object()) return body;
    } catch (const json::exception &) {
    }
    refuse(res, 400, "The request body must be a JSON object.");
    return std::nullopt;
}

// A text member of a request body; absent and null read as empty.
std::optional<std::string> textField(const json &body, const char *key, Response &res) {
    // Since a missing member reads as empty, a caller that requires the field must test for
    // emptiness itself. Registration relies on this to leave the phone number optional.
    if (!body.contains(key) || body[key].is_null()) return std::string();
    if (!body[key].is_string()) {
        refuse(res, 422, std::string("The ") + key + " field must be a text.");
        return std::nullopt;
    }
    return body[key].get<std::string>();
}

// A positive id from a query parameter.
std::optional<int> idParam(const Request &req, const char *key, Response &res) {
    const std::string v = req.get_param_value(key);
    // Nine digits at most keep the value within int (999999999 is below 2147483647), so stoi
    // cannot throw on what passes.
    if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), ::isdigit)) {
        refuse(res, 422, std::string("The ") + key + " parameter must be a paper id.");
        return std::nullopt;
    }
    return std::stoi(v);
}

double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Characters, not bytes: a limit a student can see in what they typed.
size_t utf8Length(const std::string &s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "μF" is three bytes, of
    // which the second is a continuation, so it counts as 2.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The one row format shared by the attempts list and the review. The year is sent as text, and ts
// falls back to the start time for an attempt not yet submitted.
json attemptRow(const Attempt &a) {
    return json{{"attempt_id", a.id},
                {"paper_id", a.paperId},
                {"subject", a.subject},
                {"exam_body", a.examBody},
                {"year", std::to_string(a.year)},
                {"percent", a.percent},
                {"correct", a.correct},
                {"total", a.total},
                {"time_spent_seconds", a.timeSpentSeconds},
                {"ts", a.submittedAt.value_or(a.startedAt)},
                {"topic_percent", a.topicPercent}};
}

}  // namespace

// An empty tlsCert selects plain HTTP. The server object must exist before the options below are
// set on it, and they are set before the routes so that all is in place when bind is called.
// libsodium must be initialised before this runs, because a password hash is made here.
Service::Service(const Content &content, Store &store, ServiceSettings settings)
    : settings_(std::move(settings)), content_(content), store_(store) {
    if (!settings_.tlsCert.empty())
        server_ = std::make_unique<httplib::SSLServer>(settings_.tlsCert.c_str(), settings_.tlsKey.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    const size_t threads = static_cast<size_t>(std::max(1, settings_.threads));
    // The HTTP library takes ownership of the raw pointer. The count is copied into the lambda
    // because the local is gone by the time listening starts; at least one thread is kept even for
    // a setting of 0 or less.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Made by the same function as real hashes, so checking against it costs what a real check
    // does. Sign-in uses it for addresses without an account.
    dummyHash_ = hashPassword("no account has this password");
    server_->set_payload_max_length(kMaxBodyBytes);
    server_->set_read_timeout(kReadTimeoutSeconds, 0);
    server_->set_write_timeout(kReadTimeoutSeconds, 0);
    // Short, so that a stop does not wait long on idle keep-alive connections.
    server_->set_keep_alive_timeout(2);
    // A connection holds a pool thread while it lasts, so it is closed after 100 requests to let
    // others have the thread.
    server_->set_keep_alive_max_count(100);
    // Headers and body leave in separate writes; without this the body waits
    // for the client's delayed acknowledgement of the headers, 40 ms a reply.
    server_->set_tcp_nodelay(true);
    routes();
    observe();
}

Service::~Service() = default;

bool Service::ready() const { return server_->is_valid(); }

// Finds the address that limits and the access log go by. With trusted proxies P1 and P2, peer P1
// and the header "x, c, P2", the walk from the right skips P2 and returns c; x is what c itself
// claimed and is ignored.
std::string Service::clientAddress(const std::string &peer, const std::vector<std::string> &forwardedFor) const {
    auto trusted = [this](const std::string &a) {
        return std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(), a) !=
               settings_.trustedProxies.end();
    };
    if (!trusted(peer)) return peer;
    // Each proxy appends the address it was reached from; only the part written
    // by trusted proxies can be believed, so the client is the last address
    // that is not one of them.
    std::vector<std::string> hops;
    // Repeated header lines are joined in their order into one list, so the walk from the end
    // meets the most recently added hop first.
    for (const std::string &header : forwardedFor) {
        std::istringstream in(header);
        std::string hop;
        while (std::getline(in, hop, ',')) hops.push_back(trim(hop));
    }
    auto plausible = [](const std::string &a) {
        // The result becomes a key in the limiters and a field in the log, so only short texts
        // made of address characters are accepted. Anything else ends the search with the peer,
        // since entries further left are vouched for by nobody.
        return !a.empty() && a.size() <= 45 &&
               std::all_of(a.begin(), a.end(), [](unsigned char c) { return std::isxdigit(c) || c == '.' || c == ':'; });
    };
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        if (!plausible(*it)) return peer;
        if (!trusted(*it)) return *it;
    }
    // Reached when the header is absent or names trusted proxies only.
    return peer;
}

std::string Service::clientOf(const httplib::Request &req) const {
    // Without configured proxies the header is not looked at, because a client can send it with
    // any content.
    if (settings_.trustedProxies.empty()) return req.remote_addr;
    std::vector<std::string> forwarded;
    for (size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
        forwarded.push_back(req.get_header_value("X-Forwarded-For", i));
    return clientAddress(req.remote_addr, forwarded);
}

namespace {

// What the access line needs of the request being served. A connection is
// served start to end by one thread, one request after the other.
struct RequestTrace {
    // True from beginTrace until the logger has written the line. Handlers that may run without
    // the pre-routing step test it to see whether this request already has an id.
    bool active = false;
    std::chrono::steady_clock::time_point start;
    std::string id;
};
// One per thread, which lets pre-routing, error handling and logging share it without a lock or an
// extra parameter.
thread_local RequestTrace trace;

std::string newRequestId() {
    unsigned char raw[8];
    randomBytes(raw, sizeof raw);
    static const char *hex = "0123456789abcdef";
    std::string id;
    // Writes the high half of each byte first, so 0xA5 becomes "a5" and eight bytes give an id of
    // 16 characters.
    for (unsigned char b : raw) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

void beginTrace() {
    trace.active = true;
    trace.start = std::chrono::steady_clock::now();
    trace.id = newRequestId();
}

}  // namespace

// Request ids, the access log and the error log.
void Service::observe() {
    // The log may be null. The logger is installed even so, because it is also what ends the
    // trace.
    Log *log = settings_.log;
    server_->set_logger([this, log](const Request &req, const Response &res) {
        // If no earlier handler began a trace for this request, one starts here so that the line
        // still has an id; its duration is then close to zero.
        if (!trace.active) beginTrace();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - trace.start).count();
        if (log) log->access(trace.id, clientOf(req), req.method, req.path, res.status, ms);
        // The thread goes on to another request; a trace left active would hand this id and start
        // time to a request that fails before pre-routing.
        trace.active = false;
    });
}

int Service::bind(const std::string &host, int port) {
    // Port 0 asks the system for any free port, and the chosen number is returned so that the
    // caller can learn it. A fixed port comes back unchanged, or -1 if it cannot be bound. This
    // must succeed before run, which listens on the bound socket.
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool Service::run() {
    // The order matters: run sets its flag and then reads the stop flag, while stop sets its flag
    // and then reads this one. Whichever goes first, at least one side sees the other; reading
    // before setting could lose a stop.
    runEntered_ = true;
    if (stopRequested_) {
        runExited_ = true;
        // A stop that came before the run is a normal end, not a failure, so true is returned
        // without serving anything.
        return true;
    }
    const bool ok = server_->listen_after_bind();
    // Set on failure as well as on a normal end. A stop waiting for the server to come up would
    // otherwise wait forever when listening fails.
    runExited_ = true;
    return ok;
}

void Service::stop() {
    // Must be set before runEntered_ is read, for the handshake described in run. If run has not
    // been entered yet there is nothing to wait for: it will find this flag and return at once.
    stopRequested_ = true;
    // run() has seen no stop yet and is on its way to accepting: the server's
    // own stop does nothing until it is, so wait for that (or for its failure).
    if (runEntered_)
        while (!runExited_ && !server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}

void Service::routes() {
    // The route handlers outlive this function, so they capture the helper lambdas below by value.
    // Capturing those by reference would leave dangling references once the constructor ends.
    httplib::Server &s = *server_;

    // Header lines are bounded one by one by the HTTP library; the whole set is
    // bounded here.
    s.set_pre_routing_handler([this](const Request &req, Response &res) {
        // Comes before any refusal, so that even a request turned away here has an id in its reply
        // and in the log.
        beginTrace();
        res.set_header("X-Request-Id", trace.id);
        if (!settings_.hostNames.empty()) {
            // Reduces the header to a bare lower-case name: "Exam.Test:8080" is looked up as
            // "exam.test", and of a bracketed IPv6 form the text between the brackets is used.
            // Entries in hostNames must therefore be lower case and without a port. A missing
            // header reads as an empty name and is refused unless that is listed.
            std::string host = lower(trim(req.get_header_value("Host")));
            if (!host.empty() && host[0] == '[') host = host.substr(1, host.find(']') == std::string::npos ? std::string::npos : host.find(']') - 1);
            else if (const auto colon = host.find(':'); colon != std::string::npos) host.resize(colon);
            if (std::find(settings_.hostNames.begin(), settings_.hostNames.end(), host) == settings_.hostNames.end()) {
                refuse(res, 421, "This service does not answer to that host name.");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // A body must say its size up front, so the limit on it holds before a
        // byte is read: no chunked transfer, no compressed body to inflate.
        if (req.has_header("Transfer-Encoding")) {
            refuse(res, 411, "A request body needs a Content-Length.");
            return httplib::Server::HandlerResponse::Handled;
        }
        // An absent header reads as empty, and "identity" is the standard's name for no coding, so
        // both go through.
        if (const std::string coding = lower(trim(req.get_header_value("Content-Encoding")));
            !coding.empty() && coding != "identity") {
            refuse(res, 415, "Compressed request bodies are not accepted.");
            return httplib::Server::HandlerResponse::Handled;
        }
        size_t bytes = 0;
        // Names and values both count, plus four bytes a header, so many tiny headers add up as
        // well. The count and the byte total are separate limits, and passing either one refuses
        // the request.
        for (const auto &[k, v] : req.headers) bytes += k.size() + v.size() + 4;
        if (req.headers.size() > kMaxHeaderCount || bytes > kMaxHeaderBytes) {
            refuse(res, 431, "Request headers are too large.");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const Request &, Response &res) {
        // The id header is absent when the request failed before the pre-routing handler could set
        // it, for example in parsing.
        if (!res.has_header("X-Request-Id")) {
            if (!trace.active) beginTrace();
            res.set_header("X-Request-Id", trace.id);
        }
        // The library calls this for error statuses set by the handlers too. Their replies already
        // have a body with a precise message, which must not be replaced; only refusals made by
        // the library itself arrive empty and get the common JSON form.
        if (!res.body.empty()) return;
        switch (res.status) {
        case 400: refuse(res, 400, "Bad request: a POST needs a Content-Length (0 when there is no body)."); break;
        case 404: refuse(res, 404, "Not found."); break;
        case 413: refuse(res, 413, "The request body is too large."); break;
        case 414: refuse(res, 414, "The request address is too long."); break;
        case 405: refuse(res, 405, "Method not allowed."); break;
        default: refuse(res, res.status, "The request could not be served."); break;
        }
    });
    // The exception's text goes to the log alone. The client gets a fixed message and the request
    // id, by which the log entry can be found.
    s.set_exception_handler([this](const Request &req, Response &res, std::exception_ptr ep) {
        std::string what = "an exception of unknown type";
        try {
            // The pointer may be null, and rethrowing a null one is undefined. The default text
            // set above then stays, as it does for a thrown object that is not a std::exception.
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        if (!trace.active) beginTrace();
        if (settings_.log) settings_.log->error(trace.id, req.method, req.path, what);
        refuse(res, 500, "The service ran into an internal error.");
        res.set_header("X-Request-Id", trace.id);
    });

    // Resolves the bearer token to a user id; refuses with 401 otherwise.
    auto authorize = [this](const Request &req, Response &res) -> std::optional<long long> {
        // Like the helpers after it, this writes the refusal itself, so an empty result means the
        // caller must return without replying again. The prefix is matched with its exact case,
        // and the length is bounded before anything is cut out or hashed.
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        if (header.size() > prefix.size() && header.size() < 512 && header.compare(0, prefix.size(), prefix) == 0) {
            const std::string token = trim(header.substr(prefix.size()));
            if (!token.empty())
                if (auto user = store_.userForToken(tokenDigest(token), epochNow())) return user;
        }
        refuse(res, 401, "Unauthenticated.");
        return std::nullopt;
    };
    // A null result means that the 404 is already written.
    auto paperOr404 = [this](int id, Response &res) -> const Paper * {
        const Paper *p = content_.paper(id);
        if (!p) refuse(res, 404, "Paper not found.");
        return p;
    };
    // An attempt of the caller; anyone else's attempt is answered as if it did not exist.
    auto ownAttempt = [this](long long userId, const std::string &idText, Response &res) -> std::optional<Attempt> {
        // The routes admit only digits, up to 18 of them; with at most 12 used here stoll can
        // neither fail nor overflow. A longer number, an unknown attempt and another user's
        // attempt all get the same 404.
        if (idText.size() <= 12)
            if (auto a = store_.attempt(std::stoll(idText)); a && a->userId == userId) return a;
        refuse(res, 404, "Attempt not found.");
        return std::nullopt;
    };

    // For load balancers and monitors: 200 when the database takes writes and
    // the content is there, 503 naming the part that fails.
    s.Get("/api/health", [this](const Request &, Response &res) {
        // An empty text means the database is healthy; otherwise it names the trouble and goes
        // into the reply.
        const std::string database = store_.health();
        std::error_code ec;
        // The papers are already in memory, but images are read from disk on request, so the
        // directory is tested as well when one is configured. The error_code overload turns a
        // failed lookup into "missing" where the other one would throw.
        const bool contentThere = !content_.papers.empty() &&
                                  (settings_.contentDir.empty() || std::filesystem::is_directory(settings_.contentDir, ec));
        json reply{{"status", "ok"}, {"database", database.empty() ? "ok" : database}};
        if (contentThere) reply["content"] = content_.papers.size();
        else reply["content"] = "missing";
        if (database.empty() && contentThere) return sendJson(res, 200, reply);
        reply["status"] = "failing";
        reply["message"] = std::string("The service cannot serve: ") +
                           (database.empty() ? "its content is missing." : "its database is " + database + ".");
        res.set_header("Retry-After", "5");
        sendJson(res, 503, reply);
    });

    // Checks run from cheap to costly: the fields first, then the address limit, the lookup of the
    // email and only then the password hash. A form with a mistake in it therefore takes no hash
    // slot.
    s.Post("/api/register", [this](const Request &req, Response &res) {
        auto body = objectBody(req, res);
        if (!body) return;
        auto name = textField(*body, "name", res);
        if (!name) return;
        auto email = textField(*body, "email", res);
        if (!email) return;
        auto password = textField(*body, "password", res);
        if (!password) return;
        auto phone = textField(*body, "phone", res);
        if (!phone) return;
        // The email is stored trimmed and in lower case, and login applies the same folding;
        // changing one side only would shut users out. The password is not trimmed, as its spaces
        // are part of it.
        const std::string cleanName = trim(*name), cleanEmail = lower(trim(*email)), cleanPhone = trim(*phone);
        if (cleanName.empty() || cleanName.size() > 100)
            return refuse(res, 422, "Please enter your name (at most 100 characters).");
        if (!plausibleEmail(cleanEmail)) return refuse(res, 422, "Please enter a valid email address.");
        if (password->size() < kMinPasswordLength)
            return refuse(res, 422, "The password must be at least " + std::to_string(kMinPasswordLength) +
                                        " characters.");
        if (password->size() > kMaxPasswordLength)
            return refuse(res, 422, "The password must be at most " + std::to_string(kMaxPasswordLength) +
                                        " characters.");
        if (cleanPhone.size() > 32) return refuse(res, 422, "Please enter a valid phone number.");
        if (const long long wait = registrations_.retryAfter(clientOf(req)); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            return refuse(res, 429, "Too many new accounts from this address. Please try again later.");
        }
        if (store_.userByEmail(cleanEmail)) return refuse(res, 422, "The email has already been taken.");
        // The pass stays alive until the handler returns, so the slot is given back on each way
        // out, including an exception.
        const HashGate::Pass pass = hashGate_.tryEnter();
        if (!pass) return busy(res);
        const auto id = store_.createUser(cleanName, cleanEmail, cleanPhone, hashPassword(*password));
        // The lookup above is not enough by itself: another request can take the address between
        // it and the insert. The store's answer decides, and the loser gets the same message.
        if (!id) return refuse(res, 422, "The email has already been taken.");
        // Recorded only once the account exists, so refused attempts do not use up the address's
        // allowance.
        registrations_.record(clientOf(req));
        sendJson(res, 201, json{{"message", "Account created."},
                                {"user", {{"id", *id}, {"name", cleanName}, {"email", cleanEmail}}}});
    });

    s.Post("/api/login", [this](const Request &req, Response &res) {
        auto body = objectBody(req, res);
        if (!body) return;
        auto email = textField(*body, "email", res);
        if (!email) return;
        auto password = textField(*body, "password", res);
        if (!password) return;
        // Folded before it is used as a limiter key, so typing the same address in another case
        // does not start a fresh count.
        const std::string account = lower(trim(*email));
        if (account.empty() || password->empty())
            return refuse(res, 422, "Please enter your email and password.");
        // Asked before the hash check, so a caller told to wait costs no hash. A refusal here or
        // for lack of a slot is not recorded as a failure.
        if (const long long wait = limiter_.retryAfter(clientOf(req), account); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            return refuse(res, 429, "Too many failed sign-in attempts. Please try again later.");
        }
        const HashGate::Pass pass = hashGate_.tryEnter();
        if (!pass) return busy(res);
        // No account can have a password over the limit, since registration refuses it. Such a
        // sign-in is treated like an unknown address and ends in the ordinary 401, not in a
        // message of its own.
        const auto user = password->size() <= kMaxPasswordLength ? store_.userByEmail(account) : std::nullopt;
        // An unknown address costs one hash check like a wrong password, and
        // both get the same answer, so neither tells whether an account exists.
        bool ok = false;
        if (user) ok = verifyPassword(user->passwordHash, *password);
        else verifyPassword(dummyHash_, *password);
        if (!ok) {
            limiter_.recordFailure(clientOf(req), account);
            return refuse(res, 401, "Invalid email or password.");
        }
        // Forgets the failures of this address and account, so mistakes made before a good sign-in
        // do not lengthen later waits.
        limiter_.recordSuccess(clientOf(req), account);
        const std::string token = newToken();
        const long long now = epochNow();
        // The database gets the digest and the expiry in epoch seconds, the unit authorize asks
        // in. The token itself appears only in the reply below and cannot be recovered from the
        // store afterwards.
        store_.saveToken(tokenDigest(token), user->id, now, now + kTokenLifetimeDays * 86400LL);
        sendJson(res, 200, json{{"token", token},
                                {"token_type", "Bearer"},
                                {"user", {{"id", user->id}, {"name", user->name}, {"email", user->email}}}});
    });

    s.Get("/api/me", [this, authorize](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        auto user = store_.userById(*uid);
        // A valid token whose user no longer exists is answered like an invalid one.
        if (!user) return refuse(res, 401, "Unauthenticated.");
        sendJson(res, 200, json{{"id", user->id},
                                {"name", user->name},
                                {"email", user->email},
                                {"phone", user->phone},
                                {"created_at", user->createdAt}});
    });

    s.Get(R"(/api/subjects/([^/]+))", [this](const Request &req, Response &res) {
        sendJson(res, 200, content_.subjects(req.matches[1].str()));
    });

    s.Get(R"(/api/papers/subject/([^/]+)/([^/]+))", [this](const Request &req, Response &res) {
        // Starts as an array so that a search without a match is sent as [] and not as null. Each
        // entry is the paper's short row; the full document is served by a route that requires a
        // sign-in.
        json rows = json::array();
        for (const Paper *p : content_.papersOf(req.matches[1].str(), req.matches[2].str())) rows.push_back(p->row);
        sendJson(res, 200, rows);
    });

    // The pattern allows nine digits at most, so stoi cannot overflow. A longer number matches no
    // route and gets the general 404.
    s.Get(R"(/api/paper/(\d{1,9}))", [authorize, paperOr404](const Request &req, Response &res) {
        if (!authorize(req, res)) return;
        if (const Paper *p = paperOr404(std::stoi(req.matches[1].str()), res)) sendJson(res, 200, p->document);
    });

    s.Get(R"(/api/paper/(\d{1,9})/paper_assets)", [authorize, paperOr404](const Request &req, Response &res) {
        if (!authorize(req, res)) return;
        if (const Paper *p = paperOr404(std::stoi(req.matches[1].str()), res))
            sendJson(res, 200, json{{"paper_id", p->id}, {"assets", p->assets}});
    });

    s.Get(R"(/api/papers/(\d{1,9})/exam-body)", [authorize, paperOr404](const Request &req, Response &res) {
        if (!authorize(req, res)) return;
        if (const Paper *p = paperOr404(std::stoi(req.matches[1].str()), res))
            sendJson(res, 200,
                     json{{"status", true}, {"exam_body", p->examBody}, {"subject", p->subject}, {"year", p->year}});
    });

    s.Post(R"(/api/papers/(\d{1,9})/start)", [this, authorize, paperOr404](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        const Paper *p = paperOr404(std::stoi(req.matches[1].str()), res);
        if (!p) return;
        // Taken once, so the stored start time and the one in the reply are the same text.
        const std::string now = localTimestamp();
        const long long id = store_.startAttempt(*uid, p->id, p->subject, p->examBody, p->year, now);
        sendJson(res, 201, json{{"attempt_id", id}, {"paper_id", p->id}, {"started_at", now}});
    });

    // Refusals about the request itself come before those about the attempt's state, and nothing
    // is stored until all have passed. Grading fills in the loaded attempt, which is then saved in
    // one call.
    s.Post(R"(/api/attempts/(\d{1,18})/submit)", [this, authorize, ownAttempt](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        auto attempt = ownAttempt(*uid, req.matches[1].str(), res);
        if (!attempt) return;
        auto body = objectBody(req, res);
        if (!body) return;
        if (!body->contains("answers") || !(*body)["answers"].is_object())
            return refuse(res, 422, "The answers field must be an object of question number to option letter.");
        const json &answers = (*body)["answers"];
        // The stored answers are later read by the review, so only strings are let in. The letters
        // themselves are not checked: an unknown one is simply a wrong answer.
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (!it.value().is_string()) return refuse(res, 422, "Every answer must be an option letter.");
        long long spent = 0;
        if (body->contains("time_spent_seconds")) {
            const json &t = (*body)["time_spent_seconds"];
            // The upper bound is one week, 604800 seconds, which also keeps the narrowing to int
            // further down from losing anything. The type test must come first, since get throws
            // on a value that is not a number.
            if (!t.is_number_integer() || t.get<long long>() < 0 || t.get<long long>() > 86400 * 7)
                return refuse(res, 422, "The time_spent_seconds field must be a whole number of seconds.");
            spent = t.get<long long>();
        }
        // Spares the grading when the attempt is already closed. It cannot settle two submissions
        // arriving together; the result of submitAttempt does that.
        if (attempt->submittedAt) return refuse(res, 409, "This attempt has already been submitted.");
        const Paper *p = content_.paper(attempt->paperId);
        if (!p) return refuse(res, 410, "The paper of this attempt is no longer available.");
        // The questions actually put to the student (a mock's cut, a revision's
        // subset); without the member the whole paper counts.
        std::optional<std::vector<int>> asked;
        // An explicit null means the same as leaving the member out.
        if (body->contains("question_numbers") && !(*body)["question_numbers"].is_null()) {
            auto numbers = askedNumbers(*p, (*body)["question_numbers"]);
            if (const std::string *problem = std::get_if<std::string>(&numbers)) return refuse(res, 422, *problem);
            asked = std::move(std::get<std::vector<int>>(numbers));
        }
        // A null pointer selects the whole paper. An empty list is a real pointer and selects no
        // question at all, so the two must not be merged.
        const Grade g = grade(*p, answers, asked ? &*asked : nullptr);
        attempt->submittedAt = localTimestamp();
        attempt->answers = answers;
        attempt->timeSpentSeconds = static_cast<int>(spent);
        attempt->correct = g.correct;
        attempt->total = g.total;
        attempt->percent = g.percent;
        attempt->topicPercent = g.topicPercent;
        // False here means another submission got in after the attempt was loaded; that one stands
        // and this grade is dropped.
        if (!store_.submitAttempt(*attempt)) return refuse(res, 409, "This attempt has already been submitted.");
        // The wait comes after saving. A client that gives up meanwhile has still submitted, and
        // its retry gets the 409.
        if (submitReplyDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(submitReplyDelayMs_));
        sendJson(res, 200, json{{"message", "Attempt submitted."},
                                {"attempt_id", attempt->id},
                                {"score", g.correct},
                                {"total", g.total},
                                {"percent", g.percent},
                                {"points_awarded", g.correct * kPointsPerCorrect},
                                {"topic_percent", g.topicPercent}});
    });

    s.Get(R"(/api/attempts/(\d{1,18})/review)", [this, authorize, ownAttempt](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        auto attempt = ownAttempt(*uid, req.matches[1].str(), res);
        if (!attempt) return;
        if (!attempt->submittedAt) return refuse(res, 409, "This attempt has not been submitted yet.");
        // The score in the reply is the one stored at submission, while this list is built from
        // the paper as loaded now. If the paper is gone the list stays empty and the stored
        // figures are still shown. It covers all questions of the paper, including any that were
        // not put to the student.
        json questions = json::array();
        if (const Paper *p = content_.paper(attempt->paperId)) {
            for (const Question &q : p->questions) {
                const std::string key = std::to_string(q.number);
                // An unanswered question is sent as null, which the client can tell from a chosen
                // option.
                const json chosen = attempt->answers.contains(key) ? attempt->answers[key] : json(nullptr);
                questions.push_back(json{{"number", q.number},
                                         {"chosen", chosen},
                                         {"answer", q.answer},
                                         {"is_correct", chosen.is_string() && chosen.get<std::string>() == q.answer},
                                         {"topic", q.topic}});
            }
        }
        json out = attemptRow(*attempt);
        out["questions"] = std::move(questions);
        sendJson(res, 200, out);
    });

    s.Get(R"(/api/papers/(\d{1,9})/questions/(\d{1,9})/explain)",
          [authorize, paperOr404](const Request &req, Response &res) {
              if (!authorize(req, res)) return;
              const Paper *p = paperOr404(std::stoi(req.matches[1].str()), res);
              if (!p) return;
              const Question *q = p->question(std::stoi(req.matches[2].str()));
              if (!q) return refuse(res, 404, "Question not found.");
              // A copy, so that putting the correct option in front does not alter the shared
              // paper. For option B the text starts with the line "Correct option: B".
              std::string text = q->explanation;
              if (!q->answer.empty()) text = "Correct option: " + q->answer + "\n" + text;
              sendJson(res, 200, json{{"paper_id", p->id}, {"question_number", q->number}, {"explanation", text}});
          });

    s.Get("/api/learning-track", [this](const Request &req, Response &res) {
        const std::string topic = trim(req.get_param_value("topic"));
        if (topic.empty()) return refuse(res, 422, "The topic parameter is required.");
        if (const json *t = content_.track(topic)) {
            json out = json{{"topic", topic}};
            // The track's members are copied after the topic, so a "topic" member of its own would
            // replace the name that was asked for.
            for (auto it = t->begin(); it != t->end(); ++it) out[it.key()] = it.value();
            return sendJson(res, 200, out);
        }
        // A topic without notes is not an error: the reply is a 200 with the same kind of object,
        // so a client needs no separate case.
        sendJson(res, 200, json{{"topic", topic},
                                {"summary", "No study notes have been written for " + topic + " yet."},
                                {"resources", json::array()}});
    });

    s.Get("/api/theory/attempts", [this, authorize, paperOr404](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        auto id = idParam(req, "paper_id", res);
        if (!id) return;
        const Paper *p = paperOr404(*id, res);
        if (!p) return;
        json rows = json::array();
        // The store is asked by the caller's user id, so only that student's grades are listed.
        for (const TheoryGrade &g : store_.theoryGrades(*uid, p->id))
            rows.push_back(json{{"question_key", g.questionKey},
                                {"answer", g.answer},
                                {"score", g.score},
                                {"max_score", g.maxScore},
                                {"feedback", g.feedback},
                                {"graded_at", g.gradedAt}});
        sendJson(res, 200, json{{"paper_id", p->id}, {"attempts", rows}});
    });

    // Marks one theory answer part against the paper's marking scheme and keeps
    // the grade as the student's row for that part, replacing an earlier one.
    s.Post("/api/theory/grade", [this, authorize, paperOr404](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        // The limiter's key is a text, so the user id serves as the "address". The limit then
        // follows the student whatever device or network the answers come from.
        const std::string student = std::to_string(*uid);
        if (const long long wait = gradings_.retryAfter(student); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            return refuse(res, 429, "Too many answers sent for marking. Please wait a minute and try again.");
        }
        auto body = objectBody(req, res);
        if (!body) return;
        const json *paperId = body->contains("paper_id") ? &(*body)["paper_id"] : nullptr;
        // The tests rely on short-circuit order: first presence, then type, then range. The upper
        // bound is the largest nine-digit number, as in the routes, and makes the cast to int
        // below exact.
        if (!paperId || !paperId->is_number_integer() || paperId->get<long long>() < 1 ||
            paperId->get<long long>() > 999999999)
            return refuse(res, 422, "The paper_id field must be a paper id.");
        const Paper *p = paperOr404(static_cast<int>(paperId->get<long long>()), res);
        if (!p) return;
        if (!p->isTheory) return refuse(res, 422, "Only answers to theory papers are marked.");
        std::optional<long long> attemptId;
        if (body->contains("attempt_id") && !(*body)["attempt_id"].is_null()) {
            const json &a = (*body)["attempt_id"];
            if (!a.is_number_integer() || a.get<long long>() < 1)
                return refuse(res, 422, "The attempt_id field must be an attempt id.");
            // Someone else's attempt, or one at another paper, is answered as if it did not exist.
            const auto attempt = store_.attempt(a.get<long long>());
            // The attempt is checked and its id echoed in the reply, but the stored grade does not
            // refer to it.
            if (!attempt || attempt->userId != *uid || attempt->paperId != p->id)
                return refuse(res, 404, "Attempt not found.");
            attemptId = attempt->id;
        }
        auto key = textField(*body, "question_key", res);
        if (!key) return;
        // A missing question_key reads as empty and goes through the same lookup, so it needs no
        // test of its own.
        const auto scheme = p->markingSchemes.find(*key);
        if (scheme == p->markingSchemes.end())
            return refuse(res, 422, "The question_key field must name a part of this paper.");
        // Unlike the key, the answer must be present as a text. An empty one is accepted and
        // marked.
        if (!body->contains("answer") || !(*body)["answer"].is_string())
            return refuse(res, 422, "The answer field must be a text.");
        const std::string answer = (*body)["answer"].get<std::string>();
        // The figure in the message is written out by hand and must be changed together with the
        // constant.
        if (utf8Length(answer) > kMaxTheoryAnswerChars)
            return refuse(res, 422, "The answer is too long to be marked: at most 20,000 characters.");
        // Counted only after validation, so a malformed request does not use up the allowance, but
        // before marking, so the work about to be done is always counted.
        gradings_.record(student);

        const MarkResult result = markAnswer(scheme->second, answer);
        // Saved before the reply is built, so a reply lost on the way does not lose the grade; the
        // student finds it in the list of theory attempts.
        store_.addTheoryGrade(*uid, p->id,
                              TheoryGrade{*key, answer, result.score, result.maxScore, result.feedback, localTimestamp()});
        json points = json::array();
        for (const PointResult &r : result.points)
            points.push_back(json{{"point", r.point}, {"awarded", r.awarded}, {"max", r.max}});
        json reply{{"paper_id", p->id},
                   {"question_key", *key},
                   {"score", result.score},
                   {"max_score", result.maxScore},
                   {"feedback", result.feedback},
                   {"points", points}};
        if (attemptId) reply["attempt_id"] = *attemptId;
        sendJson(res, 200, reply);
    });

    s.Get("/api/theory/model-answers", [authorize, paperOr404](const Request &req, Response &res) {
        if (!authorize(req, res)) return;
        auto id = idParam(req, "paper_id", res);
        if (!id) return;
        if (const Paper *p = paperOr404(*id, res))
            sendJson(res, 200, json{{"paper_id", p->id}, {"answers", p->modelAnswers}});
    });

    s.Get("/api/post-utme/patterns", [this](const Request &, Response &res) { sendJson(res, 200, content_.patterns); });

    s.Get("/api/student/attempts", [this, authorize](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        int limit = 200;
        const std::string l = req.get_param_value("limit");
        if (!l.empty()) {
            // At most four digits keep stoi within range, and 0 is refused. A larger number such
            // as 500 is lowered to 200 without an error.
            if (l.size() > 4 || !std::all_of(l.begin(), l.end(), ::isdigit) || std::stoi(l) < 1)
                return refuse(res, 422, "The limit parameter must be a positive whole number.");
            limit = std::min(std::stoi(l), 200);
        }
        json rows = json::array();
        for (const Attempt &a : store_.submittedAttempts(*uid, limit)) rows.push_back(attemptRow(a));
        sendJson(res, 200, json{{"data", rows}});
    });

    s.Get("/api/student/analytics/summary", [this, authorize](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        const Standing st = store_.standing(*uid);
        // A student without an average gets null, which a client can tell from a true average of
        // 0. The rank counts from 1: with nobody ahead it is 1.
        sendJson(res, 200, json{{"avg", st.averagePercent ? json(round1(*st.averagePercent)) : json(nullptr)},
                                {"points", st.points},
                                {"rank", st.ahead + 1},
                                {"attempts_count", st.attempts},
                                {"total_students", st.students}});
    });

    s.Get("/api/student/analytics/mastery", [this, authorize](const Request &req, Response &res) {
        auto uid = authorize(req, res);
        if (!uid) return;
        const std::string subject = req.get_param_value("subject");
        const std::string examBody = req.get_param_value("exam_body");
        // Trimming serves only to find empty parameters; the values are compared and echoed as
        // they were sent.
        if (trim(subject).empty() || trim(examBody).empty())
            return refuse(res, 422, "The subject and exam_body parameters are required.");
        double sum = 0;
        int count = 0;
        std::vector<std::pair<std::string, std::pair<double, int>>> topics;
        // The large limit stands for all attempts, because an average over the latest ones only
        // would not match attempts_count.
        for (const Attempt &a : store_.submittedAttempts(*uid, 1000000)) {
            if (foldKey(a.subject) != foldKey(subject) || !examBodyMatches(a.examBody, examBody)) continue;
            // Each attempt weighs the same whatever its length: 50 percent on 10 questions and 80
            // percent on 40 give 65, not 74.
            sum += a.percent;
            ++count;
            for (auto it = a.topicPercent.begin(); it != a.topicPercent.end(); ++it) {
                // Skips a stored value of another type, on which get would throw and fail the
                // whole summary.
                if (!it.value().is_number()) continue;
                auto t = std::find_if(topics.begin(), topics.end(), [&](const auto &e) { return e.first == it.key(); });
                if (t == topics.end()) t = topics.insert(topics.end(), {it.key(), {0.0, 0}});
                t->second.first += it.value().get<double>();
                ++t->second.second;
            }
        }
        json topicMastery = json::object();
        // The division is sound because an entry is created only when a value is added to it, so
        // its count is at least 1. Topics are averaged over the attempts that contain them: 100
        // and 33 give 66.5.
        for (const auto &[topic, acc] : topics) topicMastery[topic] = round1(acc.first / acc.second);
        sendJson(res, 200, json{{"subject", subject},
                                {"exam_body", examBody},
                                {"overall_mastery", count ? round1(sum / count) : 0.0},
                                {"attempts_count", count},
                                {"topic_mastery", topicMastery}});
    });

    // Serves the content's own images by their published address. Nothing is
    // ever fetched from the network: any other address is simply not found.
    s.Get("/image-proxy", [this](const Request &req, Response &res) {
        const std::string url = trim(req.get_param_value("url"));
        // The address is only a key into the content's image table, and the file path comes from
        // the table. Text from the request therefore never becomes part of a path.
        const auto it = content_.images.find(url);
        if (it == content_.images.end()) return refuse(res, 404, "Image not found.");
        std::ifstream in(it->second, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Opening a missing file sets the stream's fail state, so an image listed in the table but
        // gone from disk is answered as not found and not as an empty picture.
        if (!in) return refuse(res, 404, "Image not found.");
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(bytes.str(), "image/png");
    });

    s.Get("/tandc", [this](const Request &, Response &res) {
        // Sent from memory and without a sign-in, like the privacy page below.
        res.set_content(content_.termsPage, "text/html; charset=utf-8");
    });
    s.Get("/privacy_policy", [this](const Request &, Response &res) {
        res.set_content(content_.privacyPage, "text/html; charset=utf-8");
    });
}

}  // namespace zorvane
