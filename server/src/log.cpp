/*
 * Formats log lines on the calling threads and writes them on one background thread. access, error
 * and info clean their text and pass a finished line to push, which queues it; run takes the queue
 * in batches and writes them. The first open starts that thread, and close waits for the queue to
 * empty before stopping it. The queue and the flags that steer the writer are shared under mutex_.
 */
#include "log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zorvane {

namespace {

// O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor out
// of programs the process starts.
int openAppend(const std::string &file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open the log file " + file + ": " + std::strerror(errno));
    return fd;
}

void writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so the loop goes on from the first byte not yet
        // taken.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to write: the line is lost, serving goes on
        done += static_cast<size_t>(n);
    }
}

}  // namespace

Log::~Log() { close(); }

void Log::open(const std::string &file) {
    // The new file is opened before anything is changed, so a failure throws with the old log
    // still in use.
    const int fd = file.empty() ? 2 : openAppend(file);
    std::lock_guard lock(mutex_);
    if (fd_ != 2) ::close(fd_);
    fd_ = fd;
    file_ = file;
    // Only the first call starts the writer; later calls swap the descriptor, which run reads
    // afresh for each batch.
    if (!started_) {
        started_ = true;
        writer_ = std::thread([this] { run(); });
    }
}

void Log::reopen() {
    if (file_.empty()) return;
    try {
        open(file_);
    } catch (const std::exception &e) {
        info(std::string("log file kept: ") + e.what());
    }
}

std::string Log::timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    char date[40], zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::strftime(zone, sizeof zone, "%z", &tm);  // +0100
    char out[64];
    // The zone is split to insert a colon: "+0100" gives "+01" and "00", printed as "+01:00".
    std::snprintf(out, sizeof out, "%s.%03lld%.3s:%.2s", date, ms < 0 ? 0 : ms, zone, zone + 3);
    return out;
}

std::string Log::cleanPath(const std::string &path) {
    std::string out;
    size_t segment = 0;  // where the current segment starts in out
    bool email = false;
    auto endSegment = [&] {
        if (email) out.replace(segment, std::string::npos, "{redacted}");
        email = false;
    };
    for (unsigned char c : path) {
        if (c == '/') {
            endSegment();
            out += '/';
            segment = out.size();
            continue;
        }
        if (c == '@') email = true;
        // '%' is escaped as well, so a literal "%20" in the path becomes "%2520" and differs from
        // an escaped space.
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '%' || c == '\\') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    endSegment();
    // Cutting comes after redaction, so a cut cannot leave part of an address behind.
    if (out.size() > 256) out = out.substr(0, 256) + "...";
    return out;
}

std::string Log::cleanText(const std::string &text) {
    std::string out;
    for (unsigned char c : text) out += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    if (out.size() > 500) out = out.substr(0, 500) + "...";
    return out;
}

void Log::access(const std::string &requestId, const std::string &client, const std::string &method,
                 const std::string &path, int status, double milliseconds) {
    if (!access_) return;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2fms", milliseconds);
    push(timestamp() + " access " + cleanText(client) + " " + cleanText(method) + " " + cleanPath(path) + " " +
         std::to_string(status) + " " + ms + " id=" + requestId);
}

void Log::error(const std::string &requestId, const std::string &method, const std::string &path,
                const std::string &what) {
    push(timestamp() + " error " + cleanText(method) + " " + cleanPath(path) + " id=" + requestId + ": " +
         cleanText(what));
}

void Log::info(const std::string &text) { push(timestamp() + " info " + cleanText(text)); }

void Log::push(std::string line) {
    std::lock_guard lock(mutex_);
    if (!started_ || stopping_) {
        // Before the log is opened and after it is closed, lines are written at
        // once: start-up and shutdown write little. A reader that stopped
        // reading gets nothing more.
        if (!stuck_) writeAll(fd_, line + "\n");
        return;
    }
    if (waiting_.size() >= kMaxWaiting) {
        ++dropped_;
        return;
    }
    waiting_.push_back(std::move(line));
    wake_.notify_one();
}

void Log::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping alone does not end the loop; lines still queued are written first.
        if (waiting_.empty() && stopping_) break;
        std::string batch;
        // The size is checked before each line is added, so a batch can pass 64 KiB by part of its
        // last line.
        while (!waiting_.empty() && batch.size() < 64 * 1024) {
            batch += waiting_.front();
            batch += '\n';
            waiting_.pop_front();
        }
        if (dropped_ > 0) {
            batch += timestamp() + " info " + std::to_string(dropped_) + " log lines dropped: the log was not read fast enough\n";
            dropped_ = 0;
        }
        const int fd = fd_;
        // Tells close that an empty queue does not yet mean everything is written. The lock is
        // released during the write so that push never waits for the log's reader.
        writing_ = true;
        lock.unlock();
        writeAll(fd, batch);
        lock.lock();
        writing_ = false;
        if (waiting_.empty()) drained_.notify_all();
    }
    drained_.notify_all();
}

void Log::close(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A second call returns here, so the destructor may follow an explicit close.
    if (!started_ || stopping_) return;
    const bool drained =
        drained_.wait_for(lock, timeout, [this] { return waiting_.empty() && !writing_; });
    // Set only after the wait, so lines pushed meanwhile still reach the queue.
    stopping_ = true;
    stuck_ = !drained;
    wake_.notify_all();
    // The writer needs the mutex to see stopping_ and leave its loop; joining with the lock held
    // would deadlock.
    lock.unlock();
    if (drained) writer_.join();
    else writer_.detach();  // stuck on a reader that never reads; the process is ending
}

}  // namespace zorvane
