// An exam killed outright (SIGKILL, as by the out-of-memory killer or a flat
// battery's last moment) must come back with every answer it had shown and the
// same question on screen. The driver sits a paper on the real store; we kill it
// at random moments and restart it, again and again.

#include "core/json/json_text.h"

#include <QProcess>
#include <QTemporaryDir>
#include "core/services/api_service.h"
#include "core/session/app_session.h"
#include "core/services/token_store.h"
#include "support/await.h"
#include "support/demo_service.h"

#include <QtTest>
#include <csignal>
#include <random>

using namespace zorvane;

#ifndef ZORVANE_CRASH_DRIVER
#error "ZORVANE_CRASH_DRIVER must name the driver executable"
#endif

using zorvane::Json;

namespace {

// What the student has been shown, as reported by the driver.
struct Seen
{
    int index = 0;
    std::map<std::string, std::string> answers; // question number or theory key -> letter or text
    std::optional<Json> pending;                // an action begun and not reported done
};

Seen fromRestored(const Json &restored)
{
    Seen s;
    s.index = restored.at("index").get<int>();
    for (const char *field : {"answers", "theory"})
        for (auto it = restored.at(field).begin(); it != restored.at(field).end(); ++it)
            s.answers[it.key()] = it.value().get<std::string>();
    return s;
}

void applyAction(Seen &s, const Json &action)
{
    if (action.contains("move"))
        s.index = action.at("move").get<int>();
    else if (action.contains("answer"))
        s.answers[action.at("answer").get<std::string>()] = action.at("letter").get<std::string>();
    else
        s.answers[action.at("theory").get<std::string>()] = action.at("text").get<std::string>();
}

// A report line as JSON; a line that does not parse is the driver's fault and fails the test.
std::optional<Json> parseLine(const QByteArray &text)
{
    try {
        return Json::parse(text.toStdString());
    } catch (const std::exception &e) {
        qWarning("unreadable driver line (%s): %s", e.what(), text.left(200).constData());
        return std::nullopt;
    }
}

} // namespace

class TstExamCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedExamComesBackWithEverythingShown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kills");
        // Each row kills its driver kills + 1 times.
        QTest::newRow("objective") << "objective" << 40;
        QTest::newRow("theory") << "theory" << 20;
    }

    void killedExamComesBackWithEverythingShown()
    {
        QFETCH(QString, mode);
        QFETCH(int, kills);
        const QByteArray fixed = qgetenv("ZORVANE_CRASH_SEED");
        const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        qInfo("%s: seed %u (set ZORVANE_CRASH_SEED to repeat)", qPrintable(mode), seed);
        std::mt19937 random(seed);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::optional<Seen> before; // none before the first start
        int actionsSeen = 0;
        for (int round = 0; round <= kills; ++round) {
            QProcess driver;
            driver.setProcessChannelMode(QProcess::SeparateChannels);
            driver.start(QStringLiteral(ZORVANE_CRASH_DRIVER),
                         {dir.path(), mode, QString::number(random())});
            QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
            // The restored state is one long line; the kills start once it is whole.
            while (!driver.canReadLine())
                QVERIFY2(driver.waitForReadyRead(30000), "the driver never reported its start");

            // Let it work for a random while, then kill it without warning.
            const int millis = int(random() % 120);
            if (millis > 0)
                QTest::qWait(millis);
            ::kill(pid_t(driver.processId()), SIGKILL);
            QVERIFY(driver.waitForFinished(10000));
            QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

            const QList<QByteArray> lines = driver.readAllStandardOutput().split('\n');
            QVERIFY(!lines.isEmpty() && lines.first().startsWith("RESTORED "));
            const auto restoredLine = parseLine(lines.first().mid(9));
            QVERIFY(restoredLine);
            const Seen restored = fromRestored(*restoredLine);

            if (before) {
                const QString where = QStringLiteral("%1 after kill %2 (seed %3)").arg(mode).arg(round).arg(seed);
                const std::optional<Json> &p = before->pending;
                const bool pendingMove = p && p->contains("move");
                const std::string pendingKey = !p || pendingMove ? std::string()
                                               : p->contains("answer") ? p->at("answer").get<std::string>()
                                                                       : p->at("theory").get<std::string>();
                // The question on screen: the one last shown, or the one a move in flight went to.
                QVERIFY2(restored.index == before->index || (pendingMove && restored.index == p->at("move").get<int>()),
                         qPrintable(where + QStringLiteral(": question %1 restored, %2 was shown").arg(restored.index).arg(before->index)));
                for (const auto &[key, value] : before->answers) {
                    const auto it = restored.answers.find(key);
                    const bool same = it != restored.answers.end() && it->second == value;
                    Seen inFlight;
                    if (!same && key == pendingKey)
                        applyAction(inFlight, *p);
                    QVERIFY2(same || (key == pendingKey && it != restored.answers.end() && it->second == inFlight.answers[key]),
                             qPrintable(where + QStringLiteral(": answer to %1 lost or changed").arg(QString::fromStdString(key))));
                }
                for (const auto &[key, value] : restored.answers)
                    QVERIFY2(before->answers.count(key) || key == pendingKey,
                             qPrintable(where + QStringLiteral(": answer to %1 never given").arg(QString::fromStdString(key))));
            }

            // What this run showed before it died becomes the next expectation.
            Seen now = restored;
            // The piece after the last newline is a line cut short by the kill (or
            // nothing): the action it began, if any, stays pending.
            for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
                const QByteArray &line = lines[i];
                if (line.startsWith("DO ")) {
                    now.pending = parseLine(line.mid(3));
                    QVERIFY(now.pending);
                } else if (line == "DONE" && now.pending) {
                    applyAction(now, *now.pending);
                    now.pending.reset();
                    ++actionsSeen;
                }
            }
            before = now;
        }
        qInfo("%s: %d kills, %d actions reported done", qPrintable(mode), kills, actionsSeen);
        // The kills must have landed while the driver was at work, not all before it started.
        QVERIFY2(actionsSeen > kills, "the driver did too little work between kills to test anything");
    }

    // From FINISH until the result shows, a kill at any instant: after restarts,
    // the service holds exactly one submission of the sitting, never none, never two.
    void killedSubmissionReachesTheServiceOnce_data()
    {
        QTest::addColumn<int>("replyDelayMs"); // the service stores at once, answers this much later
        QTest::addColumn<int>("sittings");
        QTest::addColumn<int>("killWindowMs");
        QTest::newRow("service answers at once") << 0 << 30 << 150;
        QTest::newRow("service stalls its answer") << 700 << 30 << 800;
    }
    void killedSubmissionReachesTheServiceOnce()
    {
        QFETCH(int, replyDelayMs);
        QFETCH(int, sittings);
        QFETCH(int, killWindowMs);
        const QByteArray fixed = qgetenv("ZORVANE_CRASH_SEED");
        const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        qInfo("submission, reply delay %d ms: seed %u (set ZORVANE_CRASH_SEED to repeat)", replyDelayMs, seed);
        std::mt19937 random(seed);

        test::DemoService service;
        // Every sitting is a new student, all from this one address.
        const QString started = service.start(QStringLiteral(ZORVANE_SERVICE_EXE), ZORVANE_CONTENT_DIR,
                                              {"--submit-reply-delay-ms", QString::number(replyDelayMs),
                                               "--registrations-per-address", QString::number(sittings)});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString origin = ApiService::origin();

        int kills = 0;
        QMap<int, int> received; // submissions the service holds per sitting -> sittings
        for (int sitting = 0; sitting < sittings; ++sitting) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            TokenStore::setBackend(TokenStore::Backend::File);
            TokenStore::setFilePath(dir.filePath("auth_token"));
            const QString email = QStringLiteral("crash.%1.%2.%3@example.ng").arg(seed).arg(replyDelayMs).arg(sitting);
            test::await(ApiService::registerAccount(email, "Crash Student", "a-long-pass-2026", "08030000000"));
            test::await(AppSession::signIn(email, "a-long-pass-2026"));

            // The first run sits the paper and is killed after FINISH; later runs
            // resume and may be killed again, until one finishes clean.
            bool clean = false;
            for (int run = 0; run < 6 && !clean; ++run) {
                QProcess driver;
                driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                driver.start(QStringLiteral(ZORVANE_CRASH_DRIVER),
                             {dir.path(), "submit", QString::number(random()), origin, run == 0 ? "fresh" : "resume"});
                QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
                const bool killThisRun = run == 0 || (run < 3 && random() % 3 == 0);
                QByteArray out;
                if (killThisRun && run == 0) {
                    while (!out.contains("FINISH\n")) {
                        QVERIFY2(driver.waitForReadyRead(30000), "the driver never reached FINISH");
                        out += driver.readAllStandardOutput();
                    }
                }
                if (killThisRun) {
                    const int millis = int(random() % unsigned(killWindowMs));
                    if (millis > 0)
                        driver.waitForFinished(millis);
                    if (driver.state() == QProcess::Running) {
                        ::kill(pid_t(driver.processId()), SIGKILL);
                        ++kills;
                    }
                }
                if (driver.state() != QProcess::NotRunning)
                    QVERIFY2(driver.waitForFinished(60000), "the driver did not finish");
                out += driver.readAllStandardOutput();
                clean = driver.exitStatus() == QProcess::NormalExit && out.contains("CLEAN");
            }
            QVERIFY2(clean, "no run finished clean");
            const int count = int(test::await(ApiService::studentAttempts()).size());
            received[count] += 1;
            QVERIFY2(count == 1, qPrintable(QStringLiteral("sitting %1 (seed %2): the service holds %3 submissions")
                                                .arg(sitting).arg(seed).arg(count)));
        }
        QStringList counts;
        for (auto it = received.begin(); it != received.end(); ++it)
            counts << QStringLiteral("%1 submission(s): %2 sittings").arg(it.key()).arg(it.value());
        qInfo("reply delay %d ms: %d sittings, %d kills; %s", replyDelayMs, sittings, kills, qPrintable(counts.join("; ")));
        QVERIFY2(kills * 2 >= sittings, "too few kills landed to test anything");
    }
};

QTEST_GUILESS_MAIN(TstExamCrash)
#include "tst_exam_crash.moc"
