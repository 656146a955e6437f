// "Download all papers" against a scripted service: failing papers are counted
// and the run goes on; Cancel stops before the next request; the size shown is
// what the device now holds.
#include "core/services/paper_cache_store.h"
#include "core/services/paper_download.h"
#include "core/services/paper_image_store.h"
#include "core/services/preferences.h"
#include "core/services/service_link.h"
#include "core/services/token_store.h"
#include "features/exam/download_all_state.h"
#include "features/exam/exam_intro_screen_state.h"
#include "core/widgets/notices.h"
#include "support/await.h"
#include "support/papers.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;
using zorvane::test::await;

namespace {

// The rows, startTask({1, 2, 3}) and the "of 3" texts spell this count out, so they must change
// together with it.
constexpr int kPapers = 3;
// Must equal the number of entries assets() returns: run() takes a paper as kept only when it
// holds exactly this many images.
constexpr int kFiguresEach = 2;

// The year follows from the id, so each paper differs: id 2 gives year 2012.
QByteArray document(int id)
{
    return QStringLiteral("{\"meta\":{\"id\":%1,\"exam_body\":\"UTME\",\"subject\":\"Physics\",\"year\":%2},"
                          "\"sections\":[{\"questions\":[{\"number\":1,\"answer\":\"A\"}]}]}")
        .arg(id)
        .arg(2010 + id)
        .toUtf8();
}

// One arg() fills both %1 places, so paper 2 gets p2a.png for the question and p2b.png for option
// A. The addresses are distinct across papers and figures.
QByteArray assets(int id)
{
    return QStringLiteral("{\"assets\":[{\"scope\":\"question\",\"question_number\":1,\"asset_url\":\"https://c.test/p%1a.png\"},"
                          "{\"scope\":\"option\",\"question_number\":1,\"option_key\":\"A\",\"asset_url\":\"https://c.test/p%1b.png\"}]}")
        .arg(id)
        .toUtf8();
}

// Works out the expected size from the stores themselves, independently of DownloadAllState: image
// bytes plus the UTF-8 length of the cached paper and assets texts. A text that was never cached
// adds nothing.
qint64 keptBytes(int id)
{
    qint64 bytes = PaperImageStore::storedBytes(id);
    for (const QString &key : {PaperCacheStore::paperKey(id), PaperCacheStore::assetsKey(id)})
        if (const std::optional<QString> text = Preferences::getString(key))
            bytes += text->toUtf8().size();
    return bytes;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, so a reply replaced or a link taken
// down in one row does not reach the next.
class TstDownloadAll : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The link state is static and outlives a case; offlineIntro, for one, ends with the link
        // down.
        ServiceLink::resetForTest();
        QVERIFY(test::startScriptedService(m_env, m_server));
        await(TokenStore::save(QStringLiteral("tok")));
        for (int id = 1; id <= kPapers; ++id) {
            m_server->onJson("GET", "/api/paper/" + QByteArray::number(id), 200, document(id));
            m_server->onJson("GET", "/api/paper/" + QByteArray::number(id) + "/paper_assets", 200, assets(id));
        }
        ScriptedServer::Reply png;
        png.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        png.body = QByteArray(3000, 'x');
        // Every figure is fetched through this one path, so a single reply serves them all and
        // figureRequests() can count by path alone. The body is filler; only its header calls it a
        // PNG.
        m_server->on("GET", "/image-proxy", png);
    }
    void cleanup()
    {
        ServiceLink::resetForTest();
        // The server goes before the environment, the same order in which the members would be
        // destroyed.
        m_server.reset();
        m_env.reset();
    }

    void run_data()
    {
        QTest::addColumn<QList<int>>("failing");        // papers whose document the service refuses
        QTest::addColumn<int>("cancelAfterFigures");     // Cancel once this many figures were asked for; 0: never
        QTest::addColumn<QList<int>>("kept");           // papers with every figure on the device
        QTest::addColumn<QList<int>>("asked");          // papers whose document was asked for
        // Counts papers finished either way, failures included: with paper 2 refused, done is 3
        // and failed is 1.
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("result");

        QTest::newRow("all kept") << QList<int>{} << 0 << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << 3 << 0
                                  << "All 3 papers are downloaded";
        QTest::newRow("a failing paper does not stop the rest")
            << QList<int>{2} << 0 << QList<int>{1, 3} << QList<int>{1, 2, 3} << 3 << 1 << "1 paper could not be downloaded";
        QTest::newRow("two failing papers") << QList<int>{1, 3} << 0 << QList<int>{2} << QList<int>{1, 2, 3} << 3 << 2
                                            << "2 papers could not be downloaded";
        // Cancel while paper 2's first figure is on the way: its second is never asked for, nor paper 3.
        QTest::newRow("cancel between figures") << QList<int>{} << 3 << QList<int>{1} << QList<int>{1, 2} << 1 << 0
                                                << "Cancelled: 1 of 3 papers downloaded";
        // Paper 1 is refused and asks for no figures, so the second figure asked for is paper 2's
        // last. Paper 2 is still kept, paper 3 is never asked for, and done 2 less failed 1 gives
        // "1 of 3".
        QTest::newRow("a failure, then cancel after the last figure of a paper")
            << QList<int>{1} << 2 << QList<int>{2} << QList<int>{1, 2} << 2 << 1
            << "Cancelled: 1 of 3 papers downloaded · 1 paper could not be downloaded";
    }
    void run()
    {
        QFETCH(QList<int>, failing);
        QFETCH(int, cancelAfterFigures);
        QFETCH(QList<int>, kept);
        QFETCH(QList<int>, asked);

        // Replaces the 200 reply that init() scripted for the same path.
        for (int id : failing)
            m_server->onJson("GET", "/api/paper/" + QByteArray::number(id), 500, R"({"message":"Paper unavailable"})");

        DownloadAllState state;
        QSignalSpy saved(&state, &DownloadAllState::paperSaved);
        QStringList progressSeen;
        // Connected before the start so that the first text collected is the one at zero papers.
        // Texts sent once the run is over are left out.
        connect(&state, &DownloadAllState::changed, this, [&] {
            if (state.running())
                progressSeen << state.progressText();
            // Cancels from inside the signal, in the middle of the run. With 3, the count is paper
            // 1's two figures plus paper 2's first.
            if (cancelAfterFigures > 0 && figureRequests() == cancelAfterFigures)
                state.cancel();
        });
        await(state.startTask({1, 2, 3}));

        QVERIFY(!state.running());
        QTEST(state.done(), "done");
        QTEST(state.failed(), "failed");
        QTEST(state.resultText(), "result");

        QList<int> keptNow;
        QList<qint64> savedIds;
        qint64 onDevice = 0;
        for (int id = 1; id <= kPapers; ++id) {
            // A paper cancelled between its figures has fewer and does not count as kept.
            if (PaperImageStore::imagesOf(id).size() == kFiguresEach)
                keptNow << id;
            // Summed over all papers, not just the kept ones, so anything a failed or cancelled
            // paper left behind must be in state.bytes() too.
            onDevice += keptBytes(id);
        }
        for (const QList<QVariant> &args : saved)
            savedIds << args.at(0).toLongLong();
        QCOMPARE(keptNow, kept);
        // Checks order and repeats as well: paperSaved comes once for each kept paper, in turn,
        // and not for a failed or cancelled one.
        QCOMPARE(savedIds, QList<qint64>(kept.begin(), kept.end()));
        // A second request for a refused paper would show here as a repeated id.
        QCOMPARE(documentRequests(), asked);
        // The size is what the device holds, not what crossed the wire.
        QCOMPARE(state.bytes(), onDevice);
        QVERIFY(state.progressText().startsWith(QStringLiteral("%1 of 3 · ").arg(state.done())));
        // The count moved paper by paper while it ran.
        QVERIFY2(progressSeen.first().startsWith(QLatin1String("0 of 3")), qPrintable(progressSeen.join('|')));
    }

    // While the link is down every download says it needs a connection and asks nothing.
    void offlineNeedsConnection()
    {
        ServiceLink::noteUnreachable();
        DownloadAllState all;
        ExamIntroScreenState intro;
        QVERIFY(!all.canStart());
        QCOMPARE(all.buttonText(), QStringLiteral("Needs a connection"));
        QCOMPARE(intro.downloadLabel(), QStringLiteral("Needs a connection"));
        // Started although canStart() is false: the task itself has to refuse, not just the
        // button.
        await(all.startTask({1, 2}));
        QCOMPARE(all.resultText(), QStringLiteral("Needs a connection"));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!PaperDownload::isDownloaded(1));

        QSignalSpy allChanged(&all, &DownloadAllState::changed);
        QSignalSpy introChanged(&intro, &ExamIntroScreenState::downloadLabelChanged);
        // Brings the link back up without a request. The spies are read straight after, with no
        // wait, so both states must signal before this call returns.
        ServiceLink::noteAnswer({}, 200);
        QVERIFY(allChanged.count() > 0);
        QVERIFY(introChanged.count() > 0);
        QVERIFY(all.canStart());
        QCOMPARE(all.buttonText(), QStringLiteral("Download all papers"));
        QCOMPARE(intro.downloadLabel(), QStringLiteral("Download for offline"));
    }

    // A paper kept on the device needs no connection: offline, the intro says it
    // is downloaded, and a press on its button confirms that instead of asking
    // for a connection. One not kept still asks for one.
    void offlineIntro_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("notice");
        QTest::newRow("downloaded") << true << "Downloaded for offline use" << "Saved for offline use ✅";
        QTest::newRow("not downloaded") << false << "Needs a connection" << "Needs a connection";
    }
    void offlineIntro()
    {
        QFETCH(bool, kept);
        QFETCH(QString, label);
        QFETCH(QString, notice);
        if (kept) {
            // Has to come before noteUnreachable(), while the scripted service can still be asked.
            QVERIFY(await(PaperDownload::download(1)).complete);
            QVERIFY(PaperDownload::isDownloaded(1));
        }
        ExamIntroScreenState intro;
        // Id 1 ties this locally built paper to the one downloaded above.
        intro.setPaper(test::paperRef(Json::array({{{"number", 1}, {"answer", "A"}}}), {.id = 1}));
        // Holds for both rows: while the link is up, even a kept paper is offered for download.
        QCOMPARE(intro.downloadLabel(), QStringLiteral("Download for offline"));

        QSignalSpy labelChanged(&intro, &ExamIntroScreenState::downloadLabelChanged);
        ServiceLink::noteUnreachable();
        QVERIFY(labelChanged.count() > 0);
        QCOMPARE(intro.downloaded(), kept);
        QCOMPARE(intro.downloadLabel(), label);
        QSignalSpy posted(Notices::instance(), &Notices::posted);
        // Drops the requests the download above made, so the zero below speaks for the press
        // alone.
        m_server->clearRequests();
        await(intro.downloadForOfflineTask());
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.first().first().toString(), notice);
        QCOMPARE(m_server->requestCount(), 0);
    }

private:
    int figureRequests() const
    {
        int n = 0;
        for (const ScriptedServer::Request &r : m_server->requests())
            n += r.path == "/image-proxy";
        return n;
    }
    // Ids in the order asked, repeats included.
    QList<int> documentRequests() const
    {
        QList<int> ids;
        // The end anchor keeps out "/api/paper/2/paper_assets", which would otherwise count paper
        // 2 twice.
        const QRegularExpression doc(QStringLiteral("^/api/paper/(\\d+)$"));
        for (const ScriptedServer::Request &r : m_server->requests()) {
            const QRegularExpressionMatch m = doc.match(QString::fromUtf8(r.path));
            if (m.hasMatch())
                ids << m.captured(1).toInt();
        }
        return ids;
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_MAIN(TstDownloadAll)
#include "tst_download_all.moc"
