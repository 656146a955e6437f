#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zorvane {

// The service's log: access lines and error lines, on standard error (where
// journald reads it) or appended to a file. Lines are handed to one writer
// thread, so a slow or stalled reader of the log never holds up a request:
// when too many lines wait, new ones are counted and dropped, and the count is
// written once there is room again.
class Log {
public:
    static constexpr size_t kMaxWaiting = 20000;

    Log() = default;
    ~Log();
    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;

    // Appends to FILE from now on (created 0600 when missing); an empty path
    // means standard error. Throws std::runtime_error when FILE cannot be opened.
    void open(const std::string &file);
    // Opens the same file again, after it was moved away for rotation.
    void reopen();
    void setAccess(bool on) { access_ = on; }
    bool accessOn() const { return access_; }

    void access(const std::string &requestId, const std::string &client, const std::string &method,
                const std::string &path, int status, double milliseconds);
    void error(const std::string &requestId, const std::string &method, const std::string &path,
               const std::string &what);
    void info(const std::string &text);

    // Waits up to TIMEOUT for the waiting lines to be written, then stops the
    // writer; lines still waiting then are lost, and the writer, if stuck on a
    // reader that never reads, is left behind.
    void close(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // A request path fit for a log line: control characters, spaces and quotes
    // escaped, any segment with an '@' (an e-mail address) replaced, at most 256
    // bytes. The query is never passed in.
    static std::string cleanPath(const std::string &path);
    // An exception text on one line of at most 500 bytes.
    static std::string cleanText(const std::string &text);
    // Local time with milliseconds and the zone: 2026-05-04T09:12:03.417+01:00.
    static std::string timestamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

private:
    void push(std::string line);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> waiting_;
    size_t dropped_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    bool stuck_ = false;
    bool started_ = false;
    bool access_ = true;
    int fd_ = 2;
    std::string file_;
    std::thread writer_;
};

}  // namespace zorvane
