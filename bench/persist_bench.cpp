// persist_bench [--store-mb N] [--saves N]: how long the exam screen's save on
// every answer takes with full durability, on a preference store that already
// holds N MB (default 100) of cached papers, as a student's device does after
// weeks of practice. Prints "name: value" lines.
//
// Each sample is one answer chosen on a 60-question paper with the screen's own
// call, which updates the answer map and writes the whole exam state to the
// store before it returns.
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/services/paper_cache_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "features/exam/session/exam_screen_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zorvane;

namespace {

Json cachedPaper(qint64 id, int questions)
{
    Json list = Json::array();
    for (int n = 1; n <= questions; ++n)
        list.push_back(Json{{"number", n},
                            {"question", "Paper " + std::to_string(id) + ", question " + std::to_string(n) +
                                             ": a body of mass $m$ moves with velocity $v$ across a rough floor whose coefficient "
                                             "of friction is $\\mu$. Which expression gives the work done against friction over $d$?"},
                            {"options", Json{{"A", "$\\mu m g d$"}, {"B", "$\\frac{1}{2}mv^2$"}, {"C", "$m g d$"}, {"D", "$\\mu m v$"}}},
                            {"answer", "A"},
                            {"topics", Json::array({"Friction", "Work, Energy and Power"})},
                            {"explanation", "Friction is $\\mu$ times the normal reaction $mg$; work is force times distance, so "
                                            "$W = \\mu m g d$. The kinetic energy expression answers a different question."}});
    return Json{{"meta", {{"id", id}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"year", 2000 + id % 25}, {"duration_minutes", 120}}},
                {"content", {{"sections", Json::array({Json{{"questions", list}}})}}}};
}

PaperRef examPaper()
{
    Json questions = Json::array();
    for (int i = 1; i <= 60; ++i)
        questions.push_back({{"number", i}, {"question", "Q" + std::to_string(i)},
                             {"options", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}}, {"answer", "A"}});
    Json doc = {{"id", 5}, {"exam_body", "UTME"}, {"subject", "Chemistry"}, {"year", 2023}, {"duration_minutes", 60},
                {"paper_type", "Objective"}, {"sections", {{{"questions", questions}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int storeMb = 100;
    int saves = 1000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--store-mb"))
            storeMb = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--saves"))
            saves = args[i + 1].toInt();
    }
    if (storeMb < 0 || saves < 1) {
        fprintf(stderr, "usage: persist_bench [--store-mb N] [--saves N]\n");
        return 2;
    }

    // The temporary directory sits on the same disk as the app's data directory,
    // so the flushes cost what they cost the student.
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/.persist_bench-XXXXXX"));
    if (!dir.isValid()) {
        fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
    if (!Preferences::open(path) || !Preferences::isPersistent()) {
        fprintf(stderr, "cannot open the store at %s\n", qPrintable(path));
        return 1;
    }
    TokenStore::setBackend(TokenStore::Backend::File);
    TokenStore::setFilePath(dir.filePath(QStringLiteral("no_token")));

    QElapsedTimer fill;
    fill.start();
    qint64 written = 0;
    qint64 id = 1000;
    const qint64 target = qint64(storeMb) * 1024 * 1024;
    while (written < target) {
        Preferences::transaction([&] {
            for (int i = 0; i < 20 && written < target; ++i) {
                const Json paper = cachedPaper(++id, 120);
                PaperCacheStore::savePaper(id, paper);
                written += qint64(paper.dump().size());
            }
        });
    }
    const double fillMs = double(fill.nsecsElapsed()) / 1e6;

    ExamScreenState exam;
    exam.setTimerEnabled(false);
    exam.setPaper(examPaper());
    exam.start();

    const QStringList letters{"A", "B", "C", "D"};
    std::vector<double> samples;
    samples.reserve(size_t(saves));
    QElapsedTimer t;
    for (int i = 0; i < saves; ++i) {
        exam.jumpTo(i % exam.questionCount());
        t.start();
        exam.choose(letters.at(i % letters.size()));
        samples.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // A bench that timed nothing would read as fast: every sample must have landed.
    const auto saved = Preferences::getString(QStringLiteral("exam_state_5"));
    if (exam.answeredCount() != std::min(saves, exam.questionCount()) || !saved || !saved->contains(QLatin1String("\"answers\""))) {
        fprintf(stderr, "the answers were not saved\n");
        return 1;
    }
    Preferences::close();

    printf("store_mb: %.1f\n", double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    printf("cached_papers: %lld\n", static_cast<long long>(id - 1000));
    printf("fill_ms: %.0f\n", fillMs);
    printf("saves: %d\n", saves);
    printf("persist_median_ms: %.3f\n", percentile(samples, 0.5));
    printf("persist_p99_ms: %.3f\n", percentile(samples, 0.99));
    printf("persist_max_ms: %.3f\n", percentile(samples, 1.0));
    return 0;
}
