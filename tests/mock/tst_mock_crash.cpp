// A four-subject mock killed with SIGKILL at random instants (inside hand-overs,
// during loads, at the cumulative clock's end) and resumed until its report:
// every subject reaches the report, the history and the service exactly once,
// and no answer appears on a question the student did not answer.
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/test_env.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>
#include <random>
#include <set>

using namespace zorvane;

class TstMockCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedAndResumed()
    {
        const QByteArray fixed = qgetenv("ZORVANE_CRASH_SEED");
        const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        qInfo("mock crash: seed %u (set ZORVANE_CRASH_SEED to repeat)", seed);
        std::mt19937 random(seed);
        constexpr int kRuns = 6;

        test::DemoService service;
        const QString started = service.start(QStringLiteral(ZORVANE_SERVICE_EXE), ZORVANE_CONTENT_DIR,
                                              {"--registrations-per-address", QString::number(kRuns + 1)});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString origin = ApiService::origin();
        QStringList papers;
        for (const char *subject : {"English", "Mathematics", "Physics", "Chemistry"}) {
            const std::vector<PaperPtr> found = test::await(ApiService::fetchSubPapers(subject, QStringLiteral("UTME")));
            QVERIFY2(!found.empty(), subject);
            papers << QString::number(found.front()->id);
        }

        int kills = 0;
        for (int run = 0; run < kRuns; ++run) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            {
                // The student's own store and token, as the app keeps them.
                test::TestEnv env;
                TokenStore::setFilePath(dir.filePath("auth_token"));
                const QString email = QStringLiteral("mock.crash.%1.%2@example.ng").arg(seed).arg(run);
                test::await(ApiService::registerAccount(email, "Mock Student", "a-long-pass-2026", "08030000000"));
                test::await(AppSession::signIn(email, "a-long-pass-2026"));
            }
            const qint64 user = *AppSession::userId();

            // Every choice the driver made and saved, per paper and own number.
            std::map<std::pair<qint64, qint64>, std::set<QString>> chosen;
            QByteArray report;
            int restarts = 0;
            bool started = false; // a kill before the run began leaves nothing to resume: start it again
            bool done = false;
            for (int attempt = 0; attempt < 60 && !done; ++attempt) {
                QProcess driver;
                driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert("ASAN_OPTIONS", "detect_leaks=0");
                driver.setProcessEnvironment(environment);
                driver.start(QStringLiteral(ZORVANE_MOCK_DRIVER), {dir.path(), origin, QString::number(random()),
                                                                    started ? "resume" : "fresh", papers.join(',')});
                QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
                // Killed most times, and at any instant of the run; later on
                // fewer, so every run ends.
                if (attempt < 40 && random() % 4 != 0) {
                    driver.waitForFinished(int(50 + random() % 600));
                    if (driver.state() == QProcess::Running) {
                        ::kill(pid_t(driver.processId()), SIGKILL);
                        ++kills;
                        ++restarts;
                    }
                }
                if (driver.state() != QProcess::NotRunning)
                    QVERIFY2(driver.waitForFinished(120000), "the driver did not finish");
                const QByteArray out = driver.readAllStandardOutput();
                for (const QByteArray &line : out.split('\n')) {
                    const QList<QByteArray> words = line.split(' ');
                    if (words.value(0) == "ANSWER" && words.size() == 4)
                        chosen[{words[1].toLongLong(), words[2].toLongLong()}].insert(QString::fromLatin1(words[3]));
                    if (line.startsWith("REPORT "))
                        report = line.mid(7);
                    if (line == "STARTED")
                        started = true;
                }
                done = out.contains("\nDONE") || out.startsWith("DONE");
            }
            QVERIFY2(done, qPrintable(QStringLiteral("run %1 (seed %2) never ended").arg(run).arg(seed)));

            // The report: the four subjects, each once, none with a foreign answer.
            int foreign = 0;
            std::set<qint64> reported;
            int reportedCount = 0;
            if (!report.isEmpty()) {
                const Json subjects = json::parse(report.toStdString());
                for (const Json &s : subjects) {
                    ++reportedCount;
                    const qint64 paperId = json::readInt(json::at(s, "paperId"), -1);
                    reported.insert(paperId);
                    for (auto it = json::at(s, "answers").begin(); it != json::at(s, "answers").end(); ++it) {
                        const auto found = chosen.find({paperId, json::parseInt(it.key()).value_or(-1)});
                        if (found == chosen.end() || !found->second.count(QString::fromStdString(it.value().get<std::string>())))
                            ++foreign;
                    }
                }
            }
            // The history on the device, and the service's record.
            std::vector<Json> history;
            {
                Preferences::open(dir.filePath("preferences.sqlite"));
                history = AttemptHistoryStore::readAll(user);
                Preferences::close();
            }
            std::set<std::string> sittings;
            for (const Json &e : history)
                sittings.insert(json::readText(e, "sitting_id", ""));
            const int atService = int(test::await(ApiService::studentAttempts()).size());
            qInfo("run %d: %d restarts; report %d subjects, history %d, service %d; foreign answers %d", run, restarts,
                  reportedCount, int(history.size()), atService, foreign);
            const QString where = QStringLiteral("run %1, seed %2").arg(run).arg(seed);
            QVERIFY2(reportedCount == 4 && reported.size() == 4, qPrintable(where + ": report " + QString::fromUtf8(report)));
            QVERIFY2(history.size() == 4 && sittings.size() == 4, qPrintable(where));
            QCOMPARE(atService, 4);
            QCOMPARE(foreign, 0);
        }
        // A run on a quiet machine can end before its kill; half of them killed still tests the resume.
        QVERIFY2(kills * 2 >= kRuns, "too few kills landed to test anything");
    }
};

QTEST_GUILESS_MAIN(TstMockCrash)
#include "tst_mock_crash.moc"
