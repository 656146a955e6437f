#pragma once

// Starts zorvane-service on a free loopback port for a test and talks to it.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <string>

using json = nlohmann::ordered_json;

struct Reply {
    int status = 0;  // 0 when no answer arrived
    json body;       // discarded (null) when the body is not JSON
    std::string raw;
    std::string contentType;
    std::string header(const std::string &name) const { return headers.count(name) ? headers.find(name)->second : ""; }
    httplib::Headers headers;
};

class ServiceProcess {
public:
    ServiceProcess() { dbPath = dir.filePath("service.sqlite"); }
    ~ServiceProcess() { stop(); }

    // Starts the service with --port 0 on its own database; false (with the
    // reason in `error`) when it does not announce itself.
    bool start(const QStringList &extra = {}) {
        QStringList args{"--port", "0", "--host", "127.0.0.1", "--content", ZORVANE_CONTENT_DIR};
        if (!extra.contains("--db") && !extra.contains("--no-db")) args << "--db" << dbPath;
        for (const QString &a : extra)
            if (a != "--no-db") args << a;
        proc.start(ZORVANE_SERVICE_EXE, args);
        if (!proc.waitForStarted()) return fail("could not start " ZORVANE_SERVICE_EXE);
        // Generous guard only: the first line normally comes within a second.
        while (!proc.canReadLine()) {
            if (proc.state() != QProcess::Running) return fail("exited: " + proc.readAllStandardError());
            proc.waitForReadyRead(500);
        }
        firstLine = QString::fromUtf8(proc.readLine()).chopped(1);
        const auto m = QRegularExpression("^listening on http://(127\\.0\\.0\\.1):(\\d+)$").match(firstLine);
        if (!m.hasMatch()) return fail("unexpected first line: " + firstLine.toUtf8());
        host = m.captured(1).toStdString();
        port = m.captured(2).toInt();
        return port > 0;
    }

    // Sends SIGTERM and returns the exit code (-1 when it had to be killed).
    int stop() {
        if (proc.state() == QProcess::NotRunning) return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        if (!proc.waitForFinished(30000)) {
            proc.kill();
            proc.waitForFinished();
            return -1;
        }
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    }

    Reply request(const std::string &method, const std::string &path, const std::string &token = {},
                  const std::string &body = {}, httplib::Headers extra = {}) const {
        httplib::Client cli(host, port);
        cli.set_read_timeout(60, 0);
        cli.set_connection_timeout(10, 0);
        if (!token.empty()) extra.emplace("Authorization", "Bearer " + token);
        extra.emplace("Accept", "application/json");
        httplib::Result r = method == "GET"
                                ? cli.Get(path.c_str(), extra)
                                : cli.Post(path.c_str(), extra, body, "application/json");
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.raw = r->body;
        out.headers = r->headers;
        out.contentType = r->get_header_value("Content-Type");
        out.body = json::parse(r->body, nullptr, false);
        if (out.body.is_discarded()) out.body = nullptr;
        return out;
    }
    Reply get(const std::string &path, const std::string &token = {}) const { return request("GET", path, token); }
    Reply post(const std::string &path, const json &body, const std::string &token = {}) const {
        return request("POST", path, token, body.dump());
    }

    // Registers an account and signs in; returns the token (empty on failure).
    std::string signUp(const std::string &email, const std::string &password = "correct horse 1") const {
        const Reply reg = post("/api/register", json{{"name", "Test Student"}, {"email", email}, {"password", password}, {"phone", "08012345678"}});
        if (reg.status != 201) return {};
        return signIn(email, password);
    }
    std::string signIn(const std::string &email, const std::string &password) const {
        const Reply r = post("/api/login", json{{"email", email}, {"password", password}});
        return r.status == 200 && r.body.is_object() && r.body["token"].is_string() ? r.body["token"].get<std::string>()
                                                                                    : std::string();
    }

    QTemporaryDir dir;
    QString dbPath;
    QProcess proc;
    QString firstLine;
    QByteArray error;
    std::string host;
    int port = 0;

private:
    bool fail(const QByteArray &why) {
        error = why;
        return false;
    }
};

// A refusal is a JSON object carrying a non-empty text "message".
inline bool isRefusal(const Reply &r) {
    return r.body.is_object() && r.body.contains("message") && r.body["message"].is_string() &&
           !r.body["message"].get<std::string>().empty();
}
