// Measures the math typesetter: engine start, per-formula cost cold and cached,
// and what a student feels on a 40-question mathematics paper: the first card
// fully drawn, the whole paper prepared, the paper reopened from the disk
// cache in a new process, and drawing each prepared card in turn.
#include "core/math/mixed_content.h"
#include "core/math/mixed_text_view.h"
#include "core/math/paper_preparer.h"
#include "core/math/typesetter.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zorvane;
using namespace zorvane::math;

namespace {

// Takes its own copy because sorting reorders it. An odd count gives the middle value, an even one
// the mean of the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double median(std::vector<double> v)
{
    // No samples gives -1, which no measured time can be, so an empty corpus shows in the printed
    // results.
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads the process's resident memory at the moment of the call, not its peak. The kernel reports
// it in kB, so a line with 204800 kB gives 200. Where the file or the line is absent the result is
// -1.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// A mathematics paper of the usual kinds, every question and option with TeX.
Json generatedPaper()
{
    // The loop variable alone decides the paper, so each run, and the child process started with
    // --reopen, builds the same questions. That is what lets the child find the formulas its
    // parent stored on disk.
    Json questions = Json::array();
    for (int i = 1; i <= 40; ++i) {
        // a differs for every question (2 to 41), while b cycles through 2 to 8 and c through 3 to
        // 7. Question 8 has a = 9, b = 3, c = 6 and takes case 0, giving 9/3 + 6/9.
        const QString a = QString::number(i + 1), b = QString::number(i % 7 + 2), c = QString::number(i % 5 + 3);
        QString q;
        QStringList opts;
        switch (i % 8) {
        case 0:
            q = QStringLiteral("Simplify $\\frac{%1}{%2} + \\frac{%3}{%1}$.").arg(a, b, c);
            opts = {"$\\frac{%1}{%2}$", "$\\frac{%2}{%3}$", "$\\frac{%3+%1}{%2}$", "$%1\\frac{1}{%2}$"};
            break;
        case 1:
            // The arguments are passed as b, a, c here, so %1 in this question is b, while %1 in
            // its options is still a. Case 4 does the same.
            q = QStringLiteral("Evaluate $\\int_0^{%1} (%2x^2 + %3)\\,dx$.").arg(b, a, c);
            opts = {"$%1$", "$%2\\frac{1}{3}$", "$\\frac{%1}{%3}$", "$%3^{2}$"};
            break;
        case 2:
            q = QStringLiteral("Find the determinant of $\\begin{pmatrix} %1 & %2 \\\\ %3 & %1 \\end{pmatrix}$.").arg(a, b, c);
            opts = {"$%1^2 - %2\\cdot%3$", "$%1$", "$-%2$", "$%3\\sqrt{%1}$"};
            break;
        case 3:
            q = QStringLiteral("Solve for $x$: $x^2 - %1x + %2 = 0$.").arg(a, b);
            opts = {"$x = \\frac{%1 \\pm \\sqrt{%1^2 - 4(%2)}}{2}$", "$x = %1$", "$x = -%2$", "$x = \\sqrt{%2}$"};
            break;
        case 4:
            q = QStringLiteral("If $\\log_{%1} %2 = y$, express $\\log_{%1} %2^{%3}$ in terms of $y$.").arg(b, a, c);
            opts = {"$%3y$", "$y^{%3}$", "$\\frac{y}{%3}$", "$%3 + y$"};
            break;
        case 5:
            q = QStringLiteral("Given $\\vec{u} = %1\\hat{i} + %2\\hat{j}$, find $|\\vec{u}|$.").arg(a, b);
            opts = {"$\\sqrt{%1^2 + %2^2}$", "$%1 + %2$", "$\\sqrt{%1 + %2}$", "$%1%2$"};
            break;
        case 6:
            q = QStringLiteral("Find $\\sum_{k=1}^{%1} (%2k + 1)$.").arg(a, b);
            opts = {"$%1$", "$%2%1$", "$\\frac{%1(%1+1)}{2}$", "$%1^{2}$"};
            break;
        default:
            q = QStringLiteral("Simplify $\\sqrt{%1} \\times \\sqrt{%2}$ and $\\left(\\frac{%3}{%1}\\right)^{-2}$.").arg(a, b, c);
            opts = {"$\\sqrt{%1 \\cdot %2}$", "$%1\\sqrt{%2}$", "$\\frac{%1^2}{%3^2}$", "$%2^{\\frac{1}{2}}$"};
            break;
        }
        Json options = Json::object();
        const char *keys[] = {"A", "B", "C", "D"};
        for (int k = 0; k < 4; ++k) {
            QString o = opts[k];
            // Plain replacement leaves an option alone when it lacks one of the markers, where
            // QString::arg would warn about a missing place. The options can so use any subset of
            // the three.
            o.replace("%1", a).replace("%2", b).replace("%3", c);
            options[keys[k]] = o.toStdString();
        }
        // The answer and the topic are fixed filler: the options are made to be typeset, not to be
        // right.
        questions.push_back({{"number", i}, {"question", q.toStdString()}, {"options", options}, {"answer", "A"}, {"topics", {"Algebra"}}});
    }
    return questions;
}

// Gives the question first and then its options, five texts for a generated question, each of
// which becomes one view of a Card.
QStringList textsOf(const Json &question)
{
    QStringList out{QString::fromStdString(json::readText(question, "question"))};
    for (auto it = question["options"].begin(); it != question["options"].end(); ++it)
        out << QString::fromStdString(it.value().get<std::string>());
    return out;
}

// One card's mixed texts laid out at a card's width; true when every formula is in.
struct Card
{
    // One view for each text, owned by the card, so a card that goes out of scope takes its
    // layouts with it.
    std::vector<std::unique_ptr<MixedTextView>> views;
    explicit Card(const Json &question)
    {
        for (const QString &t : textsOf(question)) {
            auto v = std::make_unique<MixedTextView>();
            v->setWidth(900);
            v->setText(t);
            views.push_back(std::move(v));
        }
    }
    bool ready() const
    {
        // Nothing is waited for here. The count falls only as results arrive, so a caller that
        // needs a full card polls this through waitFor, which keeps events running.
        return std::all_of(views.begin(), views.end(), [](const auto &v) { return v->pendingCount() == 0; });
    }
    void draw()
    {
        // The canvas is as wide as the views are laid out, 900. Allocating it is part of every
        // drawing time measured.
        QImage canvas(900, 120, QImage::Format_ARGB32_Premultiplied);
        for (auto &v : views) {
            // One canvas serves all the views, so it is wiped before each to keep texts from
            // piling up. The painter ends with each pass of the loop, before the next wipe touches
            // the image.
            canvas.fill(Qt::white);
            QPainter p(&canvas);
            v->paint(&p);
        }
    }
};

// Keeps the event loop turning until the condition holds, so that results delivered as events can
// arrive. A condition already true returns at once. Running out of time returns just as success
// does, so the caller must look at the state itself if the difference matters.
void waitFor(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void waitForEngines()
{
    // A load time below zero is taken to mean that the engines are not up yet, so the wait ends
    // with the first value of 0 or more.
    Typesetter::instance()->warmUp();
    waitFor([] { return Typesetter::instance()->engineLoadMs() >= 0; });
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform is picked when QGuiApplication is constructed, so this must come first.
    // Offscreen lets the bench run without a display, and a platform already set by the caller is
    // kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption corpusOpt("corpus", "One TeX formula a line.", "FILE", QStringLiteral(ZORVANE_BENCH_CORPUS));
    QCommandLineOption reopenOpt("reopen", "Internal: prepare the paper from the disk cache in DIR and print the time.", "DIR");
    parser.addOptions({corpusOpt, reopenOpt});
    parser.process(app);
    Typesetter *t = Typesetter::instance();
    const Json paper = generatedPaper();

    // The child's side of the reopening measurement. Its clock starts after the application
    // exists, so process start is left out, but any engine loading the work needs is counted.
    if (parser.isSet(reopenOpt)) {
        t->setDiskCacheDir(parser.value(reopenOpt));
        QElapsedTimer clock;
        clock.start();
        preparePaper(paper);
        waitFor([t] { return t->pending() == 0; });
        Card first(paper[0]);
        waitFor([&] { return first.ready(); });
        first.draw();
        // The parent turns the whole of standard output into one number, so nothing else may be
        // printed there in this mode.
        printf("%.1f\n", clock.nsecsElapsed() / 1e6);
        return 0;
    }

    QTemporaryDir cacheDir;
    // The corpus and the paper get separate directories, so that a formula stored during the
    // corpus run cannot speed up the cold paper.
    t->setDiskCacheDir(cacheDir.path() + "/corpus");
    QFile corpus(parser.value(corpusOpt));
    if (!corpus.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "cannot read %s\n", qPrintable(corpus.fileName()));
        return 1;
    }
    QStringList formulas;
    for (const QByteArray &line : corpus.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            formulas << QString::fromUtf8(line.trimmed());

    QElapsedTimer clock;
    clock.start();
    // Loading the engines first keeps their start out of the first formula's time.
    waitForEngines();
    const qint64 loadMs = t->engineLoadMs();

    // Cold: one formula at a time, as a card asks for a formula it has not seen.
    std::vector<double> cold, cached;
    int errors = 0;
    for (const QString &f : formulas) {
        const bool display = isDisplayFormula(f);
        QElapsedTimer one;
        one.start();
        bool done = false;
        TypesetResult r;
        // Connected before the request, so that a result announced straight away is not missed.
        // The signal carries the key of whichever formula is finished, hence the comparison.
        auto conn = QObject::connect(t, &Typesetter::ready, [&](const QString &key) {
            if (key == Typesetter::keyOf(f, display))
                done = true;
        });
        t->request(f, display);
        waitFor([&] { return done; });
        // The handler refers to variables of this pass of the loop, so it must be gone before they
        // are.
        QObject::disconnect(conn);
        cold.push_back(one.nsecsElapsed() / 1e6);
        // A formula that never arrived in time becomes a failure with the text "lost" and is
        // counted among the errors. Its waiting time stays in the cold samples.
        r = t->cached(f, display).value_or(TypesetResult::failure("lost"));
        if (!r.ok) {
            ++errors;
            fprintf(stderr, "error: %s -- %s\n", qPrintable(f), qPrintable(r.error));
        }
    }
    for (const QString &f : formulas) {
        QElapsedTimer one;
        one.start();
        // The result is dropped, as only the lookup is timed, together with deciding whether the
        // formula is a display one.
        t->cached(f, isDisplayFormula(f));
        cached.push_back(one.nsecsElapsed() / 1e6);
    }

    // The paper, cold: new disk cache, empty memory.
    const QString paperCache = cacheDir.path() + "/paper";
    // Both stores have to change: memory still holds the corpus results and the old directory its
    // files. The engines stay loaded, so their start is not part of the paper's times.
    t->setDiskCacheDir(paperCache);
    t->clearMemoryCache();
    QElapsedTimer exam;
    exam.start();
    // The whole paper is requested before the first card is built, so the first card's time
    // includes competing with the other questions.
    preparePaper(paper);
    Card first(paper[0]);
    waitFor([&] { return first.ready(); });
    first.draw();
    const double firstQuestionMs = exam.nsecsElapsed() / 1e6;
    waitFor([t] { return t->pending() == 0; });
    // Read from the same clock as the first card, so it covers that card's wait and drawing too.
    const double prepareMs = exam.nsecsElapsed() / 1e6;

    std::vector<double> next;
    // Question 1 was drawn above, which leaves 39 samples. No card is waited for: each is built
    // and drawn from what preparation left behind.
    for (size_t i = 1; i < paper.size(); ++i) {
        QElapsedTimer one;
        one.start();
        Card card(paper[i]);
        card.draw();
        next.push_back(one.nsecsElapsed() / 1e6);
        // Checked after the time is taken, so the check costs the sample nothing. Index i holds
        // question number i + 1.
        if (!card.ready())
            fprintf(stderr, "question %zu was not prepared\n", i + 1);
    }

    // A new process starts with empty memory and has only the disk cache to draw on. The temporary
    // directory must outlive it, which it does, as it is removed when main returns.
    QProcess reopen;
    reopen.start(QCoreApplication::applicationFilePath(), {"--reopen", paperCache});
    reopen.waitForFinished(120000);
    const double reopenMs = reopen.readAllStandardOutput().trimmed().toDouble();

    printf("formulas: %lld\n", qlonglong(formulas.size()));
    printf("errors: %d\n", errors);
    printf("load_ms: %lld\n", loadMs);
    printf("cold_median_ms: %.2f\n", median(cold));
    printf("cached_median_ms: %.3f\n", median(cached));
    printf("first_question_ms: %.1f\n", firstQuestionMs);
    printf("prepare_40_ms: %.1f\n", prepareMs);
    printf("reopen_cached_ms: %.1f\n", reopenMs);
    printf("next_question_median_ms: %.2f\n", median(next));
    // Taken last, with the corpus and paper work done. The child process is not included.
    printf("rss_mb: %.1f\n", rssMb());
    return 0;
}
