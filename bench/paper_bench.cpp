// paper_bench [paper.json]: how long Paper.fromJson takes on one paper document,
// and how long saving it to and reading it back from the device cache takes.
// Without an argument a 200-question paper is generated. Prints "name: value" lines.
#include "core/models/paper.h"
#include "core/services/paper_cache_store.h"
#include "core/services/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zorvane;

namespace {

// Builds the same shape as a served document, with the meta object beside content and every
// question in one section. The questions differ in their number and in the mass in their text, so
// question 7 reads $m = 7, and the work of reading the paper grows with the count asked for.
Json generatedPaper(int questions)
{
    Json list = Json::array();
    for (int n = 1; n <= questions; ++n) {
        list.push_back(Json{{"number", n},
                            {"question", "A body of mass $m = " + std::to_string(n) + "\\,\\mathrm{kg}$ moves with velocity $v$. "
                                         "Which expression gives its kinetic energy when $v$ doubles?"},
                            {"options", Json{{"A", "$\\frac{1}{2}mv^2$"}, {"B", "$mv^2$"}, {"C", "$2mv^2$"}, {"D", "$4mv^2$"}}},
                            {"answer", "C"},
                            {"topics", Json::array({"Energy", "Mechanics"})},
                            {"explanation", "Kinetic energy grows with the square of the speed, so doubling v multiplies it by four."}});
    }
    return Json{{"meta", {{"id", 9001}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"year", 2024}, {"duration_minutes", 120}}},
                {"content", {{"meta", {{"source_images", Json::array({"cover.png"})}}}, {"sections", Json::array({Json{{"questions", list}}})}}}};
}

// The vector is taken by value, so sorting leaves the caller's samples in run order. It needs at
// least one sample. With the 41 runs below it returns index 20, which has 20 samples on either
// side.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Json document;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        document = json::parse(f.readAll().toStdString());
        // A content file wraps the served document.
        if (document.is_object() && document.contains("document"))
            document = document["document"];
    } else {
        document = generatedPaper(200);
    }

    // The store lives in a temporary directory, so the bench starts with an empty cache and the
    // directory is deleted when main returns.
    QTemporaryDir dir;
    Preferences::open(dir.filePath(QStringLiteral("bench.sqlite")));
    const int runs = 41;
    std::vector<double> parse, roundtrip;
    std::size_t questions = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // The document is already a parsed Json value here, so reading and parsing the text of a
        // file is not part of this time.
        const Paper paper = Paper::fromJson(document);
        parse.push_back(t.nsecsElapsed() / 1e6);
        questions = paper.questions.size();

        // Restarting leaves the fromJson time out of the round trip. Each run saves under the same
        // paper id, so runs after the first write to an id saved before.
        t.restart();
        PaperCacheStore::savePaper(paper.id, document);
        const std::optional<Json> back = PaperCacheStore::readPaper(paper.id);
        roundtrip.push_back(t.nsecsElapsed() / 1e6);
        // The comparison comes after the sample is taken and so costs the figures nothing. A paper
        // that is missing or altered ends the bench before medians are printed.
        if (!back || *back != document) {
            std::fprintf(stderr, "cache round trip changed the document\n");
            return 1;
        }
    }
    Preferences::close();
    std::printf("questions: %zu\n", questions);
    std::printf("parse_median_ms: %.3f\n", median(parse));
    std::printf("cache_roundtrip_median_ms: %.3f\n", median(roundtrip));
    return 0;
}
