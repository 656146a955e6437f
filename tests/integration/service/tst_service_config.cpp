// The configuration: the file format, which source wins, and what the command
// line refuses.

#include "service_process.h"
#include "config.h"

#include <QFile>
#include <QtTest>

#include <map>

using zorvane::ConfigError;
using zorvane::IniEntry;

namespace {

// Flattens the entries in the order given, so one string comparison covers keys, values and order.
// An empty value still shows, as in "host-names=;".
std::string entriesText(const std::vector<IniEntry> &entries) {
    std::string out;
    for (const IniEntry &e : entries) out += e.key + "=" + e.value + ";";
    return out;
}

// The file is closed on return, so its text is on disk before a caller hands the path to the
// service. It lives only as long as the caller's QTemporaryDir.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

}  // namespace

// Tests the configuration at two levels: parseIni and resolveConfig are called directly for the
// format and the precedence, while the service executable is run to see its help, its refusals and
// a real start from a file. The direct calls take the environment as a function, so those tests do
// not depend on the variables of the machine they run on.
class ServiceConfig : public QObject {
    Q_OBJECT

private slots:
    void readsTheFileFormat_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("entries");  // key=value; ... or "error: <part of the message>"
        QTest::newRow("plain keys, comments, blank lines")
            << QByteArray("# a comment\n; another\n\ndb = /var/lib/z/service.sqlite\nport=8080\n")
            << "db=/var/lib/z/service.sqlite;port=8080;";
        // The section name and a dash go in front of the key, which makes [tls] cert the same
        // setting as the option --tls-cert.
        QTest::newRow("section prefixes its keys") << QByteArray("[tls]\ncert = /etc/c.pem\nkey = /etc/k.pem\n")
                                                   << "tls-cert=/etc/c.pem;tls-key=/etc/k.pem;";
        QTest::newRow("underscores, capitals and CRLF") << QByteArray("Log_File = /var/log/z.log\r\n")
                                                        << "log-file=/var/log/z.log;";
        // Inside the quotes the outer spaces and the # belong to the value; after the closing
        // quote, # starts a comment again.
        QTest::newRow("quoted value keeps spaces and #") << QByteArray("db = \" /srv/a #1.sqlite \" # note\n")
                                                         << "db= /srv/a #1.sqlite ;";
        QTest::newRow("comment after a value") << QByteArray("port = 8080 # the usual\n") << "port=8080;";
        QTest::newRow("empty value") << QByteArray("host-names =\n") << "host-names=;";
        // The last hex escape ends only because p is not a hex digit. A key starting with a to f
        // would be swallowed by it and need a split literal.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFport = 1\n") << "port=1;";
        QTest::newRow("line without =") << QByteArray("db /x\n") << "error: :1: expected key = value";
        QTest::newRow("unclosed section") << QByteArray("\n[tls\n") << "error: :2: ";
        QTest::newRow("unclosed quote") << QByteArray("db = \"/x\n") << "error: closing";
        QTest::newRow("key set twice") << QByteArray("port = 1\nport = 2\n") << "error: :2: port is set twice";
        // Duplicates are judged on the full key, after the section prefix is added: both lines set
        // tls-cert.
        QTest::newRow("same key through a section") << QByteArray("tls-cert = a\n[tls]\ncert = b\n") << "error: set twice";
        QTest::newRow("key with a space") << QByteArray("log file = x\n") << "error: keys are";
    }
    void readsTheFileFormat() {
        QFETCH(QByteArray, text);
        QFETCH(QString, entries);
        try {
            const std::string got = entriesText(zorvane::parseIni(text.toStdString(), "test.conf"));
            // Getting here means that nothing was thrown, so a row expecting an error fails now
            // and shows what was parsed instead.
            QVERIFY2(!entries.startsWith("error: "), got.c_str());
            QCOMPARE(QString::fromStdString(got), entries);
        } catch (const ConfigError &e) {
            QVERIFY2(entries.startsWith("error: "), e.what());
            // The name given to parseIni must lead the message, so that the user can tell which
            // file is meant.
            QVERIFY2(QString(e.what()).startsWith("test.conf:"), e.what());
            // Skips the 7 characters of "error: ", leaving for example ":1: expected key = value"
            // to look for.
            QVERIFY2(QString(e.what()).contains(entries.mid(7)), e.what());
        }
    }

    // The command line overrides the environment, which overrides the file;
    // what none of them sets keeps its default.
    void commandLineOverEnvironmentOverFile() {
        QTemporaryDir dir;
        // The sources overlap on purpose: port is set in all three, the certificate in the file
        // and the environment, the key and the database in the file alone.
        const QString file = writeFile(dir, "z.conf",
                                       "db = /file.sqlite\nport = 1111\nthreads = 3\ntrusted-proxies = 10.0.0.1, 10.0.0.2\n"
                                       "[tls]\ncert = /file.pem\nkey = /file.key\n");
        // The last variable has the service's prefix but matches no option; resolving must succeed
        // with it present.
        std::map<std::string, std::string> environment{{"ZORVANE_SERVICE_PORT", "2222"},
                                                       {"ZORVANE_SERVICE_TLS_CERT", "/env.pem"},
                                                       {"ZORVANE_SERVICE_ACCESS_LOG", "no"},
                                                       {"ZORVANE_SERVICE_BINARY", "/not/an/option"}};
        // Follows getenv: null means not set. The pointer refers to the string in the map, so the
        // map must outlive the call and stay unchanged during it.
        auto getEnv = [&](const char *name) -> const char * {
            auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second.c_str();
        };
        // Command-line settings arrive as name and value text without the dashes, a flag such as
        // demo as "true".
        const zorvane::ServiceConfig c =
            zorvane::resolveConfig(file.toStdString(), {{"port", "3333"}, {"demo", "true"}}, getEnv);
        // 3333 from the command line beats 2222 from the environment and 1111 from the file.
        QCOMPARE(c.port, 3333);
        QCOMPARE(c.tlsCert, std::string("/env.pem"));
        QCOMPARE(c.tlsKey, std::string("/file.key"));
        QCOMPARE(c.db, std::string("/file.sqlite"));
        QCOMPARE(c.threads, 3);
        QVERIFY(c.demo);
        QVERIFY(!c.accessLogOn());
        // The list is split at the comma and the space after it is dropped.
        QCOMPARE(c.trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
        // Host and the registration limit were set nowhere, so these two are the defaults;
        // changing a default means changing it here.
        QCOMPARE(c.host, std::string("127.0.0.1"));
        QCOMPARE(c.registrationsPerAddress, 10L);
    }

    // Every option has its environment variable and its file key, and --help
    // names each of them.
    void everyOptionFromEverySource() {
        QProcess help;
        help.start(ZORVANE_SERVICE_EXE, {"--help"});
        QVERIFY(help.waitForFinished(30000));
        QCOMPARE(help.exitCode(), 0);
        const QString usage = QString::fromUtf8(help.readAllStandardOutput());
        QVERIFY(usage.contains("--config PATH") && usage.contains("backup"));
        for (const zorvane::OptionSpec &o : zorvane::serviceOptions()) {
            QVERIFY2(usage.contains(QString("--") + o.name), o.name);
            // One value has to suit each kind of option: "7" works as a number and as text, while
            // access-log and the flags need a yes. It must also differ from the default, or the
            // comparison below sees no change.
            const std::string value = o.argument ? (std::string(o.name) == "access-log" ? "yes" : "7") : "yes";
            zorvane::ServiceConfig fromEnv, fromFile;
            const std::string env = zorvane::environmentName(o.name);
            QVERIFY(env.rfind("ZORVANE_SERVICE_", 0) == 0 && env.find('-') == std::string::npos);
            // Answers for a single name, so the option under test is the only thing set. This also
            // means resolveConfig has to accept incomplete sets, such as a certificate without its
            // key.
            fromEnv = zorvane::resolveConfig({}, {}, [&](const char *n) { return n == env ? value.c_str() : nullptr; });
            QTemporaryDir dir;
            fromFile = zorvane::resolveConfig(
                writeFile(dir, "c.conf", QByteArray(o.name) + " = " + QByteArray::fromStdString(value) + "\n").toStdString(), {},
                [](const char *) -> const char * { return nullptr; });
            // Both change the same setting away from its default.
            zorvane::ServiceConfig defaults;
            // Compares field by field, so a new option needs its field added here; without it the
            // checks below fail even when the option works.
            auto differs = [&](const zorvane::ServiceConfig &c) {
                return c.db != defaults.db || c.demo != defaults.demo || c.content != defaults.content ||
                       c.host != defaults.host || c.port != defaults.port || c.threads != defaults.threads ||
                       c.logFile != defaults.logFile || c.accessLog != defaults.accessLog || c.tlsCert != defaults.tlsCert ||
                       c.tlsKey != defaults.tlsKey || c.trustedProxies != defaults.trustedProxies ||
                       c.hostNames != defaults.hostNames || c.registrationsPerAddress != defaults.registrationsPerAddress ||
                       c.submitReplyDelayMs != defaults.submitReplyDelayMs;
            };
            QVERIFY2(differs(fromEnv), env.c_str());
            QVERIFY2(differs(fromFile), o.name);
        }
    }

    // In args, {dir} stands for the test's temporary folder. An empty file column means that no
    // configuration file is written and no --config is added.
    void refusesToStart_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no database outside the demo") << QStringList{} << QByteArray() << "a database is needed";
        QTest::newRow("unknown key in the file") << QStringList{"--db", "{dir}/db.sqlite"} << QByteArray("\n\nfrobnicate = 1\n")
                                                  << "z.conf:3: frobnicate is not a setting";
        // No database is given here either, yet the bad value is what must be reported.
        QTest::newRow("bad value in the file") << QStringList{} << QByteArray("port = many\n") << "z.conf:1: port needs a number";
        QTest::newRow("configuration file missing") << QStringList{"--config", "{dir}/none.conf"} << QByteArray()
                                                    << "cannot read the configuration file";
        // The certificate file does not exist, so the missing partner option has to be noticed
        // before anything is loaded.
        QTest::newRow("certificate without key") << QStringList{"--db", "{dir}/db.sqlite", "--tls-cert", "{dir}/c.pem"}
                                                 << QByteArray() << "both --tls-cert and --tls-key";
        QTest::newRow("unreadable certificate") << QStringList{"--db", "{dir}/db.sqlite", "--tls-cert", "{dir}/c.pem", "--tls-key", "{dir}/k.pem"}
                                                << QByteArray() << "cannot load the certificate";
        QTest::newRow("log file in a missing folder") << QStringList{"--db", "{dir}/db.sqlite", "--log-file", "{dir}/no/such/z.log"}
                                                      << QByteArray() << "cannot open the log file";
    }
    void refusesToStart() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // QFETCH made a local copy of the list, so filling in the folder leaves the test row
        // untouched.
        for (QString &a : args) a.replace("{dir}", dir.path());
        QStringList all{"--port", "0", "--content", ZORVANE_CONTENT_DIR};
        if (!file.isEmpty()) all << "--config" << writeFile(dir, "z.conf", file);
        QProcess p;
        p.start(ZORVANE_SERVICE_EXE, all + args);
        QVERIFY(p.waitForFinished(60000));
        // The port is announced on stdout, so silence there shows that the service did not get as
        // far as serving.
        QVERIFY(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        // The user gets one line with the reason, not a chain of follow-up errors.
        QCOMPARE(err.trimmed().split('\n').size(), 1);
    }

    // The way the system unit starts it: everything from the file, found
    // through --config or ZORVANE_SERVICE_CONFIG.
    void startsFromTheFile_data() {
        QTest::addColumn<bool>("throughEnvironment");
        QTest::newRow("--config") << false;
        QTest::newRow("ZORVANE_SERVICE_CONFIG") << true;
    }
    void startsFromTheFile() {
        QFETCH(bool, throughEnvironment);
        QTemporaryDir dir;
        const QString db = dir.filePath("school.sqlite");
        // ZORVANE_CONTENT_DIR is joined to its neighbours by the compiler, so it must remain a
        // string literal. Port 0 is allowed in the file as well.
        const QString conf = writeFile(dir, "z.conf",
                                       ("db = " + db + "\ncontent = " ZORVANE_CONTENT_DIR "\nhost = 127.0.0.1\nport = 0\n"
                                        "log-file = " + dir.filePath("z.log") + "\n").toUtf8());
        QProcess p;
        if (throughEnvironment) {
            // setProcessEnvironment replaces the whole environment, so the variable is added to a
            // copy of the current one rather than to an empty set.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("ZORVANE_SERVICE_CONFIG", conf);
            p.setProcessEnvironment(e);
            // Without arguments, the variable is the only way to the file.
            p.start(ZORVANE_SERVICE_EXE, {});
        } else {
            p.start(ZORVANE_SERVICE_EXE, {"--config", conf});
        }
        // The announcement doubles as the sign that start-up is done, which is why the database
        // file can be checked straight after it.
        QVERIFY(p.waitForReadyRead(30000));
        const QByteArray line = p.readLine();
        QVERIFY2(line.startsWith("listening on http://127.0.0.1:"), line.constData());
        QVERIFY(QFile::exists(db));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Read after the process has ended, when no more lines can be added. The database path in
        // the text shows that both log-file and db were taken from the file.
        QFile log(dir.filePath("z.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains(" info serving ") && text.contains(db.toUtf8()), text.constData());
    }
};

QTEST_GUILESS_MAIN(ServiceConfig)
#include "tst_service_config.moc"
