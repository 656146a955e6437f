// The app's own window, signed in against the stand-in service, with the 40-question
// UTME Mathematics paper fetched and prepared: taps START PRACTICE, times it to the
// first question drawn with every formula typeset, and then weighs the process
// against a bare Material window started in the same run.
#include "core/app/app_setup.h"
#include "core/math/mixed_text_view.h"
#include "core/math/typesetter.h"
#include "core/navigation/navigator.h"
#include "core/services/preferences.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/onboarding/onboarding_screen.h"
#include "support/app_window.h"
#include "support/demo_service.h"
#include "support/qml_press.h"
#include "support/test_env.h"
#include "process_memory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;

namespace {

constexpr qint64 kMathematicsPaper = 1005;

using bench::Memory;
using bench::memoryOf;

// This process's resident memory by what holds it, from /proc/self/smaps.
std::vector<std::pair<QString, double>> residentBreakdown()
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList kinds{"libraries", "malloc heap", "anonymous", "fonts", "qml js heap and jit", "other"};
    std::vector<double> kb(kinds.size(), 0);
    int kind = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && !parts[0].endsWith(':')) {
            const QByteArray path = parts.size() >= 6 ? parts.mid(5).join(' ') : QByteArray();
            if (path.contains(".so"))
                kind = 0;
            else if (path == "[heap]")
                kind = 1;
            else if (path.isEmpty() || path.startsWith('['))
                kind = 2;
            else if (path.endsWith(".ttf") || path.endsWith(".otf") || path.contains("/fonts/"))
                kind = 3;
            else if (path.startsWith("/memfd:JSGCHeap") || path.startsWith("/memfd:JITCode"))
                kind = 4;
            else
                kind = 5;
        } else if (line.startsWith("Rss:")) {
            kb[kind] += line.mid(4).trimmed().split(' ').first().toDouble();
        }
    }
    std::vector<std::pair<QString, double>> out;
    for (int i = 0; i < kinds.size(); ++i)
        out.emplace_back(kinds[i], kb[i] / 1024.0);
    return out;
}

void collectTextViews(QQuickItem *item, std::vector<math::MixedTextView *> &out)
{
    if (!item || !item->isVisible())
        return;
    if (auto *view = qobject_cast<math::MixedTextView *>(item))
        out.push_back(view);
    for (QQuickItem *child : item->childItems())
        collectTextViews(child, out);
}

// Question 1 is on screen with its text laid out and no formula still waiting
// for the typesetter.
bool firstQuestionReady(QQuickWindow *w)
{
    QQuickItem *exam = test::findVisible(w->contentItem(), QStringLiteral("examScreen"));
    if (!exam || !test::settled(exam))
        return false;
    auto *state = exam->property("examState").value<ExamScreenState *>();
    if (!state || !state->running() || state->currentIndex() != 0)
        return false;
    std::vector<math::MixedTextView *> views;
    collectTextViews(exam, views);
    int formulas = 0;
    for (math::MixedTextView *v : views) {
        if (v->pendingCount() > 0 || (!v->text().isEmpty() && v->lineCount() == 0))
            return false;
        formulas += v->formulaCount();
    }
    return !views.empty() && formulas > 0;
}

// The bare window two seconds after its first frame, as startup_bench weighs it.
Memory floorMemory()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral(ZORVANE_FLOOR_BINARY), {});
    bool framed = false;
    QElapsedTimer clock;
    clock.start();
    while (!framed && clock.elapsed() < 20000 && p.waitForReadyRead(20000 - clock.elapsed()))
        while (p.canReadLine())
            framed = framed || p.readLine().startsWith("first-frame");
    Memory m;
    if (framed) {
        QTest::qWait(2000);
        m = memoryOf(QString::number(p.processId()));
    }
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(1000);
    return m;
}

int fail(const char *why)
{
    fprintf(stderr, "exam_bench: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the app does: without a GPU, Qt's software renderer.
    app::chooseRenderer();

    test::DemoService service;
    const QString started = test::startInterfaceTests(service);
    if (!started.isEmpty())
        return fail(qPrintable(started));
    test::TestEnv env;
    // An empty formula cache: the paper is typeset as on the first day a
    // student opens it, by the engines whose memory is measured below.
    math::Typesetter::instance()->setDiskCacheDir(env.file(QStringLiteral("typeset")));
    OnboardingScreen::markDone();
    if (!test::signInDemoAccount(true).isEmpty())
        return fail("the demo account did not sign in");

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *w = test::openAppWindow(engine);
    if (!w)
        return fail("the window did not load");
    w->resize(1100, 760);
    const QSGRendererInterface::GraphicsApi renderer = w->rendererInterface()->graphicsApi();
    if (!QTest::qWaitForWindowExposed(w))
        return fail("the window was not shown");

    // The paper as a student reaches it: fetched, its formulas prepared, the
    // introduction on screen.
    Navigator::instance()->push(QStringLiteral("examLoader"), {{QStringLiteral("paperId"), kMathematicsPaper}});
    QQuickItem *start = nullptr;
    if (!QTest::qWaitFor([&] {
            start = test::findVisible(w->contentItem(), QStringLiteral("startButton"));
            QQuickItem *intro = test::findVisible(w->contentItem(), QStringLiteral("examIntroScreen"));
            return start && start->isEnabled() && (!intro || test::settled(intro));
        }, 30000))
        return fail("the paper's introduction did not open");
    QTest::qWait(1500); // the whole paper typeset, as after a student reads the introduction

    // Swapped frames are reported from the render thread.
    std::atomic<bool> drawn = false;
    std::atomic<double> firstQuestionMs = -1;
    QElapsedTimer clock;
    QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
        if (firstQuestionMs < 0 && drawn)
            firstQuestionMs = clock.nsecsElapsed() / 1e6;
    }, Qt::DirectConnection);
    // The frame that shows the question is the first one swapped after the
    // question is ready; readiness is looked at on every frame.
    QObject::connect(w, &QQuickWindow::afterAnimating, w, [&] {
        if (!drawn && clock.isValid() && firstQuestionReady(w))
            drawn = true;
    });
    clock.start();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, test::centreOf(start));
    if (!QTest::qWaitFor([&] {
            if (!drawn && firstQuestionReady(w)) {
                drawn = true;
                w->update();
            }
            return firstQuestionMs >= 0;
        }, 30000))
        return fail("the first question was not drawn");

    QTest::qWait(2000);
    const Memory exam = memoryOf(QStringLiteral("self"));
    const auto breakdown = residentBreakdown();
    engine.reset();
    const Memory floor = floorMemory();
    if (exam.rssMb < 0 || floor.rssMb < 0)
        return fail("memory could not be read");

    printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    printf("renderer: %s\n", renderer == QSGRendererInterface::Software ? "software" : "hardware api (opengl or another)");
    printf("start_to_first_question_ms: %.1f\n", firstQuestionMs.load());
    printf("exam_rss_mb: %.1f\n", exam.rssMb);
    printf("exam_pss_mb: %.1f\n", exam.pssMb);
    printf("floor_rss_mb: %.1f\n", floor.rssMb);
    printf("floor_pss_mb: %.1f\n", floor.pssMb);
    printf("rss_ratio: %.2f\n", exam.rssMb / floor.rssMb);
    printf("pss_ratio: %.2f\n", exam.pssMb / floor.pssMb);
    for (const auto &[kind, mb] : breakdown)
        printf("exam_rss_mb[%s]: %.1f\n", qPrintable(kind), mb);
    return 0;
}
