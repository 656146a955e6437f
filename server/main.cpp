// zorvane-service: the HTTP service the app talks to, bundled on one machine or
// run by a school for many.

#include "config.h"
#include "content.h"
#include "demo.h"
#include "log.h"
#include "security.h"
#include "service.h"
#include "store.h"

#include <atomic>
#include <chrono>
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

// Shown before the reason when the command line cannot be read.
const char *kShortUsage =
    "usage: zorvane-service [--config PATH] [--db PATH] [--demo] [--content DIR] [--host ADDRESS] [--port N] ...\n"
    "       zorvane-service backup [--config PATH] [--db PATH] --to PATH   (--help lists every option)\n";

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

// A temporary directory for the demo database, removed when the service ends.
struct TempDir {
    std::filesystem::path path;
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

struct CommandLine {
    bool help = false;
    bool check = false;
    bool backup = false;
    std::string config;
    std::string backupTo;
    std::vector<std::pair<std::string, std::string>> settings;
};

// Reads "--name VALUE", "--name=VALUE" and switches; throws the offending
// argument's text.
CommandLine readCommandLine(int argc, char **argv) {
    CommandLine cl;
    int i = 1;
    if (argc > 1 && std::string(argv[1]) == "backup") {
        cl.backup = true;
        i = 2;
    }
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0)
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw std::string("unknown or incomplete option " + arg);
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") cl.help = true;
        else if (arg == "--check" && !cl.backup && !inlineValue) cl.check = true;
        else if (arg == "--config") cl.config = value();
        else if (arg == "--to" && cl.backup) cl.backupTo = value();
        else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const std::string name = arg.substr(2);
            const zorvane::OptionSpec *known = nullptr;
            for (const auto &o : zorvane::serviceOptions())
                if (name == o.name) known = &o;
            if (!known || (cl.backup && name != "db")) throw std::string("unknown or incomplete option " + arg);
            cl.settings.emplace_back(name, known->argument ? value() : inlineValue.value_or("true"));
        } else {
            throw std::string("unknown or incomplete option " + arg);
        }
    }
    return cl;
}

const char *env(const char *name) { return std::getenv(name); }

int backup(const CommandLine &cl) {
    std::string config = cl.config;
    if (config.empty())
        if (const char *e = env("ZORVANE_SERVICE_CONFIG")) config = e;
    zorvane::ServiceConfig c;
    try {
        c = zorvane::resolveConfig(config, cl.settings, env);
    } catch (const zorvane::ConfigError &e) {
        return fail(e.what());
    }
    if (c.db.empty()) return fail("backup needs the database: --db PATH");
    if (cl.backupTo.empty()) return fail("backup needs where to write the copy: --to PATH");
    try {
        const int pages = zorvane::backupDatabase(c.db, cl.backupTo);
        std::cout << "backup ok: " << pages << " pages of " << c.db << " in " << cl.backupTo << std::endl;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    CommandLine cl;
    try {
        cl = readCommandLine(argc, argv);
    } catch (const std::string &problem) {
        std::cerr << kShortUsage;
        return fail(problem);
    }
    if (cl.help) {
        std::cout << zorvane::usageText();
        return 0;
    }
    if (cl.backup) return backup(cl);

    if (cl.config.empty())
        if (const char *e = env("ZORVANE_SERVICE_CONFIG"); e && *e) cl.config = e;
    zorvane::ServiceConfig opt;
    try {
        opt = zorvane::resolveConfig(cl.config, cl.settings, env);
    } catch (const zorvane::ConfigError &e) {
        return fail(e.what());
    }
    if (opt.content.empty()) opt.content = defaultContentDir();

    // SIGINT and SIGTERM are taken by one thread with sigwait, so that stopping
    // the server happens on an ordinary thread rather than in a signal handler;
    // SIGHUP there reopens the log file after rotation.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
    if (cl.check) {
        std::cout << "content ok: " << content.papers.size() << " papers in " << opt.content << "\n";
        return 0;
    }

    // Only the demo may keep its data in a temporary database: a service that
    // forgot its --db would lose every account when it stops.
    if (opt.db.empty() && !opt.demo)
        return fail("a database is needed: --db PATH (or ZORVANE_SERVICE_DB, or db = PATH in the configuration file)");
    if (opt.tlsCert.empty() != opt.tlsKey.empty()) return fail("HTTPS needs both --tls-cert and --tls-key");

    // Never destroyed: its writer may still be stuck on a log reader that
    // stopped reading when main returns. Held by a static, so it stays
    // reachable and the leak checker does not count it.
    static zorvane::Log *const kept = new zorvane::Log;
    zorvane::Log &log = *kept;
    try {
        log.open(opt.logFile);
    } catch (const std::exception &e) {
        return fail(e.what());
    }
    log.setAccess(opt.accessLogOn());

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

    zorvane::ServiceSettings settings;
    settings.tlsCert = opt.tlsCert;
    settings.tlsKey = opt.tlsKey;
    settings.threads = opt.threads;
    settings.trustedProxies = opt.trustedProxies;
    settings.hostNames = opt.hostNames;
    settings.contentDir = opt.content;
    settings.log = &log;
    zorvane::Service service(content, *store, settings);
    if (!service.ready()) return fail("cannot load the certificate " + opt.tlsCert + " with the key " + opt.tlsKey);
    service.setSubmitReplyDelay(opt.submitReplyDelayMs);
    service.setRegistrationsPerAddress(static_cast<size_t>(opt.registrationsPerAddress));
    const int port = service.bind(opt.host, opt.port);
    if (port <= 0)
        return fail("cannot listen on " + opt.host + ":" + std::to_string(opt.port) +
                    " (address in use or not available)");

    std::atomic<bool> finished{false};
    std::thread signalThread([&service, &log, &finished, signals] {
        for (;;) {
            int sig = 0;
            sigwait(&signals, &sig);
            if (sig == SIGHUP) {
                log.reopen();
                continue;
            }
            // A stop that comes before serving has begun would be lost: it is
            // repeated until serving has ended.
            while (!finished) {
                service.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        }
    });

    const bool v6 = opt.host.find(':') != std::string::npos;
    const std::string origin = std::string(service.tls() ? "https" : "http") + "://" +
                               (v6 ? "[" + opt.host + "]" : opt.host) + ":" + std::to_string(port);
    std::cout << "listening on " << origin << std::endl;
    if (log.accessOn())
        log.info("serving " + std::to_string(content.papers.size()) + " papers on " + origin + " from " +
                 dbPath.string());

    const bool ok = service.run();
    finished = true;
    // When serving ended on its own, wake the signal thread so it can be joined.
    if (!ok) pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    if (log.accessOn()) log.info(ok ? "stopped" : "the server stopped unexpectedly");
    log.close();
    return ok ? 0 : fail("the server stopped unexpectedly");
}
