// Starts the app as a student starts it (introduction done, signed in, the
// bundled demo service configured) and a bare Material window in turn, several
// times, and prints the medians of time to first frame and of resident and
// proportional memory two seconds after start. For the app it also prints the
// time to the first frame that shows the signed-in shell with its Home tab.
#include "core/config/embedded_service.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "features/onboarding/onboarding_screen.h"
#include "support/demo_service.h"
#include "process_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A field stays at -1 until it is measured, which is how main recognises a frame that was not
// reported.
struct Sample
{
    double firstFrameMs = -1;
    double shellFrameMs = -1;
    double rssMb = -1;
    double pssMb = -1;
};


// Runs one program for about two seconds. The event loop lets the output handler note the times of
// the frame lines while a timer waits to weigh the process; the program is then ended before the
// sample is returned.
Sample run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    Sample s;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
        // One signal can bring several lines or part of one. canReadLine leaves an unfinished line
        // for a later signal, and the checks for a negative time keep the first report of each
        // kind.
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            if (line.startsWith("first-frame") && s.firstFrameMs < 0)
                s.firstFrameMs = clock.nsecsElapsed() / 1e6;
            else if (line.startsWith("shell-frame") && s.shellFrameMs < 0)
                s.shellFrameMs = clock.nsecsElapsed() / 1e6;
        }
    });
    // This timer ends the loop whether or not a frame line has come, so a silent program cannot
    // hang the bench. The memory is read before terminate, while the process still has its /proc
    // entry.
    QTimer::singleShot(2000, &loop, [&] {
        const zorvane::bench::Memory m = zorvane::bench::memoryOf(QString::number(p.processId()));
        s.rssMb = m.rssMb;
        s.pssMb = m.pssMb;
        loop.quit();
    });
    // Started before the process is, so the frame times include creating the process and loading
    // the program.
    clock.start();
    p.start(program, args);
    loop.exec();
    // Asks the program to quit, and kills it if it is still there after three seconds. The waits
    // keep one program from overlapping the next and disturbing its times.
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(1000);
    return s;
}

// Sorts its own copy. An even count gives the mean of the middle two, so 10, 20, 30 and 40 give
// 25; no samples give -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return -1;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An unset, zero or unreadable variable reads as 0 and becomes 7 rounds. A negative one is
    // raised to 1, so there is at least one sample for each median.
    const int rounds = qMax(1, qEnvironmentVariableIntValue("STARTUP_BENCH_ROUNDS") ?: 7);

    // The demo account signed in once against the demo service's own database in
    // the data folder, so every start below finds its token still good.
    QTemporaryDir data;
    zorvane::Preferences::open(data.filePath("preferences.sqlite"));
    zorvane::OnboardingScreen::markDone();
    zorvane::Preferences::close();
    // The token is written to a file in the data folder, which the launched programs are given
    // through ZORVANE_DATA_DIR.
    zorvane::TokenStore::setBackend(zorvane::TokenStore::Backend::File);
    zorvane::TokenStore::setFilePath(data.filePath("auth_token"));
    {
        // The inner block ends this service's life before the first launch, so it does not run
        // beside the programs being measured.
        zorvane::EmbeddedService service;
        service.setDatabasePath(zorvane::EmbeddedService::databasePathIn(data.path()));
        const QString origin = service.start();
        if (origin.isEmpty()) {
            fprintf(stderr, "the demo service did not start: %s\n", qPrintable(service.error()));
            return 1;
        }
        // Set before signing in, so that the request goes to the service just started. The sign-in
        // returns an empty string on success and a message otherwise.
        zorvane::ApiService::setOrigin(origin);
        const QString signedIn = zorvane::test::signInDemoAccount();
        if (!signedIn.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(signedIn));
            return 1;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Falls back to drawing without a display only when no display is named and the caller has not
    // chosen a platform.
    if (env.value("DISPLAY").isEmpty() && env.value("WAYLAND_DISPLAY").isEmpty() && !env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZORVANE_REPORT_FIRST_FRAME", "1");
    env.insert("ZORVANE_DATA_DIR", data.path());

    std::vector<double> appFrame, appShellFrame, floorFrame, appRss, floorRss, appPss, floorPss;
    // App and floor take turns within a round, so a machine that slows down or warms up during the
    // bench affects both sets of samples alike.
    for (int i = 0; i < rounds; ++i) {
        const Sample a = run(ZORVANE_APP_BINARY, {}, env);
        const Sample f = run(ZORVANE_FLOOR_BINARY, {}, env);
        // A missing time stops the bench, as a -1 among the samples would pull the median down.
        if (a.firstFrameMs < 0 || f.firstFrameMs < 0) {
            fprintf(stderr, "round %d: no first frame reported (app %.0f, floor %.0f)\n", i, a.firstFrameMs, f.firstFrameMs);
            return 1;
        }
        if (a.shellFrameMs < 0) {
            fprintf(stderr, "round %d: the app never drew its shell\n", i);
            return 1;
        }
        appFrame.push_back(a.firstFrameMs);
        appShellFrame.push_back(a.shellFrameMs);
        floorFrame.push_back(f.firstFrameMs);
        appRss.push_back(a.rssMb);
        floorRss.push_back(f.rssMb);
        appPss.push_back(a.pssMb);
        floorPss.push_back(f.pssMb);
    }
    const double af = median(appFrame), ff = median(floorFrame), ar = median(appRss), fr = median(floorRss);
    printf("app_first_frame_ms: %.1f\n", af);
    printf("floor_first_frame_ms: %.1f\n", ff);
    const double as = median(appShellFrame);
    printf("app_shell_frame_ms: %.1f\n", as);
    printf("app_rss_mb: %.1f\n", ar);
    printf("floor_rss_mb: %.1f\n", fr);
    const double ap = median(appPss), fp = median(floorPss);
    printf("app_pss_mb: %.1f\n", ap);
    printf("floor_pss_mb: %.1f\n", fp);
    // Ratios are taken between the medians, not per round: an app median of 300 ms over a floor of
    // 150 ms prints 2.00.
    printf("first_frame_ratio: %.2f\n", af / ff);
    // The bare window has no shell frame, so its first frame is the divisor here too.
    printf("shell_frame_ratio: %.2f\n", as / ff);
    printf("rss_ratio: %.2f\n", ar / fr);
    printf("pss_ratio: %.2f\n", ap / fp);
    return 0;
}
