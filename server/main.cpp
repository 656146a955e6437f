// zorvane-service: the stand-in HTTP service the app talks to on one machine.

#include "content.h"
#include "demo.h"
#include "security.h"
#include "service.h"
#include "store.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

#ifndef ZORVANE_DEFAULT_CONTENT_DIR
#define ZORVANE_DEFAULT_CONTENT_DIR "content"
#endif

namespace {

const char *kUsage =
    "usage: zorvane-service [--check] [--db PATH] [--demo] [--content DIR] [--host 127.0.0.1] [--port N] [--submit-reply-delay-ms N]\n"
    "                      [--registrations-per-address N]\n";

int fail(const std::string &reason) {
    std::cerr << "zorvane-service: " << reason << std::endl;
    return 1;
}

// Installed, the content lies in share/ beside bin/; from a build tree, in the
// repository the build was configured from.
std::string defaultContentDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = (exe.parent_path() / "../share/zorvane-cbt/content").lexically_normal();
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return ZORVANE_DEFAULT_CONTENT_DIR;
}

struct Options {
    std::string db;
    bool demo = false;
    bool check = false;
    std::string content = defaultContentDir();
    std::string host = "127.0.0.1";
    int port = 8000;
    int submitReplyDelayMs = 0;
    long registrationsPerAddress = 10;
};

// A temporary directory for the demo database, removed when the service ends.
struct TempDir {
    std::filesystem::path path;
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--demo") opt.demo = true;
        else if (arg == "--check") opt.check = true;
        else if (arg == "--db" && value(opt.db)) {}
        else if (arg == "--content" && value(opt.content)) {}
        else if (arg == "--host" && value(opt.host)) {}
        else if (arg == "--port" && value(v)) {
            char *end = nullptr;
            const long p = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || p < 0 || p > 65535) return fail("--port needs a number from 0 to 65535");
            opt.port = static_cast<int>(p);
        } else if (arg == "--submit-reply-delay-ms" && value(v)) {
            char *end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || ms < 0 || ms > 600000) return fail("--submit-reply-delay-ms needs a number from 0 to 600000");
            opt.submitReplyDelayMs = static_cast<int>(ms);
        } else if (arg == "--registrations-per-address" && value(v)) {
            char *end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1 || n > 100000) return fail("--registrations-per-address needs a number from 1 to 100000");
            opt.registrationsPerAddress = n;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << kUsage;
            return fail("unknown or incomplete option " + arg);
        }
    }

    // SIGINT and SIGTERM are taken by one thread with sigwait, so that stopping
    // the server happens on an ordinary thread rather than in a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        zorvane::initCrypto();
    } catch (const std::exception &e) {
        return fail(e.what());
    }

    zorvane::Content content;
    try {
        content = zorvane::loadContent(opt.content);
    } catch (const zorvane::ContentError &e) {
        return fail("content error: " + std::string(e.what()));
    } catch (const std::exception &e) {
        return fail("cannot read content " + opt.content + ": " + e.what());
    }
    if (opt.check) {
        std::cout << "content ok: " << content.papers.size() << " papers in " << opt.content << "\n";
        return 0;
    }

    TempDir temp;
    std::filesystem::path dbPath = opt.db;
    if (dbPath.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zorvane-service-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return fail("cannot create a temporary directory for the database");
        temp.path = tmpl;
        dbPath = temp.path / "service.sqlite";
    }

    std::unique_ptr<zorvane::Store> store;
    try {
        store = std::make_unique<zorvane::Store>(dbPath);
        if (opt.demo) zorvane::seedDemo(*store, content);
    } catch (const std::exception &e) {
        return fail(e.what());
    }

    zorvane::Service service(content, *store);
    service.setSubmitReplyDelay(opt.submitReplyDelayMs);
    service.setRegistrationsPerAddress(static_cast<size_t>(opt.registrationsPerAddress));
    const int port = service.bind(opt.host, opt.port);
    if (port <= 0)
        return fail("cannot listen on " + opt.host + ":" + std::to_string(opt.port) +
                    " (address in use or not available)");

    std::thread stopper([&service, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        service.stop();
    });

    const bool v6 = opt.host.find(':') != std::string::npos;
    std::cout << "listening on http://" << (v6 ? "[" + opt.host + "]" : opt.host) << ":" << port << std::endl;

    const bool ok = service.run();
    // When serving ended on its own, wake the signal thread so it can be joined.
    if (!ok) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : fail("the server stopped unexpectedly");
}
