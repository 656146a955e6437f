// The paper list's "Downloaded" marks and "Download all papers", pressed with
// the mouse on the real window; any QML warning fails the test.
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/paper_cache_store.h"
#include "core/services/service_link.h"
#include "core/services/token_store.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/qml_find.h"
#include "support/qml_warnings.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <algorithm>

// A statically linked QML plugin is registered only if the program names it; without this line the
// engine could not load the module's types.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;
using zorvane::test::ScriptedServer;

namespace {

// A minimal paper with one question. Each arg() fills the lowest-numbered marker left, so the
// order of the calls matters: document(21, 2020) gives id 21 and year 2020.
QByteArray document(int id, int year)
{
    return QStringLiteral("{\"meta\":{\"id\":%1,\"exam_body\":\"UTME\",\"subject\":\"Physics\",\"year\":%2,"
                          "\"duration_minutes\":30},\"sections\":[{\"questions\":[{\"number\":1,\"answer\":\"A\"}]}]}")
        .arg(id)
        .arg(year)
        .toUtf8();
}

QByteArray row(int id, int year)
{
    return QStringLiteral("{\"id\":%1,\"year\":%2,\"paper_type\":\"Objective\",\"duration_minutes\":30,\"question_count\":1}")
        .arg(id)
        .arg(year)
        .toUtf8();
}

} // namespace

class TstPaperDownloadsUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    // Sets up three Physics papers, 21 to 23, of which 21 is already in the cache. The link state
    // is static and could carry over from an earlier test, so it is reset before anything here
    // uses it; the token is awaited so that it is stored before the first request.
    void init()
    {
        test::failOnQmlWarnings();
        ServiceLink::resetForTest();
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save(QStringLiteral("tok")));
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", 200,
                         QByteArray("[") + row(21, 2020) + "," + row(22, 2021) + "," + row(23, 2022) + "]");
        for (int id : {21, 22, 23}) {
            // 1999 + id gives the year the list shows: 21 is 2020, 22 is 2021 and 23 is 2022.
            m_server->onJson("GET", "/api/paper/" + QByteArray::number(id), 200, document(id, 1999 + id));
            m_server->onJson("GET", "/api/paper/" + QByteArray::number(id) + "/paper_assets", 200,
                             "{\"assets\":[{\"scope\":\"question\",\"question_number\":1,\"asset_url\":\"https://c.test/fig.png\"}]}");
        }
        ScriptedServer::Reply png;
        png.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        png.body = QByteArray(40000, 'x');
        m_server->on("GET", "/image-proxy", png);
        // Kept from an earlier day.
        PaperCacheStore::savePaper(21, json::parse(document(21, 2020).toStdString()));
    }
    // A test may end with a request still hanging, as downloadAllByMouse() does, so the interface
    // goes before the server. The last reset clears the unreachable state that
    // offlineNeedsConnection() leaves behind.
    void cleanup()
    {
        m_engine.reset();
        m_server.reset();
        m_env.reset();
        ServiceLink::resetForTest();
    }

    // The mark follows the cache: on the kept paper at once, on a paper opened
    // meanwhile when the list is shown again.
    void markFollowsTheCache()
    {
        QQuickWindow *window = openList();
        QVERIFY(window);
        QTRY_VERIFY(shown(window, "downloadedMark_21"));
        // Checked after the wait for 21: before the list has loaded, no mark exists and these
        // would pass for nothing.
        QVERIFY(!shown(window, "downloadedMark_22"));
        QVERIFY(!shown(window, "downloadedMark_23"));
        test::shoot(window, "paper-list-downloaded-mark");

        // Opening a paper fetches it, which keeps it on the device.
        click(window, find(window, "paperCard_22"));
        // The intro title shows that the paper has arrived; going back sooner could leave 22 out
        // of the cache.
        QTRY_VERIFY(shown(window, "examIntroTitle"));
        Navigator::instance()->pop();
        QTRY_VERIFY(shown(window, "downloadedMark_22"));
        QVERIFY(!shown(window, "downloadedMark_23"));
    }

    void downloadAllByMouse()
    {
        QQuickWindow *window = openList();
        QVERIFY(window);
        QTRY_VERIFY(shown(window, "downloadAllButton"));
        QCOMPARE(find(window, "downloadAllButton")->property("text").toString(), QStringLiteral("Download all papers"));
        // Paper 22 fails; paper 23 answers only after the picture of the run is taken.
        m_server->onJson("GET", "/api/paper/22", 500, R"({"message":"Paper unavailable"})");
        ScriptedServer::Reply hang;
        hang.hang = true;
        m_server->on("GET", "/api/paper/23/paper_assets", hang);

        click(window, find(window, "downloadAllButton"));
        QTRY_VERIFY(shown(window, "downloadAllProgress"));
        // Paper 23 cannot finish while its assets request hangs, so the two counted are 21, kept
        // already, and 22, which failed. left(6) cuts the text to "2 of 3", as a size follows it.
        QTRY_COMPARE(find(window, "downloadAllProgressText")->property("text").toString().left(6), QStringLiteral("2 of 3"));
        QVERIFY(find(window, "downloadAllProgressText")->property("text").toString().endsWith(QLatin1String("KB")));
        QCOMPARE(find(window, "downloadAllProgress")->property("value").toDouble(), 2.0 / 3.0);
        QVERIFY(!find(window, "downloadAllButton")->isEnabled());
        test::shoot(window, "paper-list-download-all");

        // Cancel waits for the request in flight; the paper it belongs to is not counted as kept.
        // On a busy machine "2 of 3" can show while paper 23 itself is still
        // being fetched: cancel only once its assets request hangs.
        QTRY_VERIFY(std::any_of(m_server->requests().cbegin(), m_server->requests().cend(),
                                [](const auto &r) { return r.path == "/api/paper/23/paper_assets"; }));
        click(window, find(window, "downloadAllCancel"));
        // The hanging request gets no answer, so the run stays in this state and the label can be
        // read without racing its end.
        QTRY_COMPARE(find(window, "downloadAllButton")->property("text").toString(), QStringLiteral("Cancelling…"));
    }

    void downloadAllResult()
    {
        QQuickWindow *window = openList();
        QVERIFY(window);
        // Takes the place of the reply init() set for this path. Of the three papers 21 is kept,
        // 22 fails and 23 arrives, hence "1 paper" below.
        m_server->onJson("GET", "/api/paper/22", 500, R"({"message":"Paper unavailable"})");
        QTRY_VERIFY(shown(window, "downloadAllButton"));
        click(window, find(window, "downloadAllButton"));
        QTRY_VERIFY(shown(window, "downloadAllResult"));
        QCOMPARE(find(window, "downloadAllResult")->property("text").toString(), QStringLiteral("1 paper could not be downloaded"));
        QVERIFY(shown(window, "downloadedMark_21"));
        QVERIFY(!shown(window, "downloadedMark_22"));
        QVERIFY(shown(window, "downloadedMark_23"));
        QVERIFY(find(window, "downloadAllButton")->isEnabled());
        test::shoot(window, "paper-list-download-all-result");
    }

    void offlineNeedsConnection()
    {
        QQuickWindow *window = openList();
        QVERIFY(window);
        QTRY_VERIFY(shown(window, "downloadAllButton"));
        ServiceLink::noteUnreachable();
        QQuickItem *button = find(window, "downloadAllButton");
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("Needs a connection"));
        QVERIFY(!button->isEnabled());
        // Drops the requests made while the list was loading, so that the count below covers the
        // click alone.
        m_server->clearRequests();
        click(window, button);
        // There is no event to wait for when nothing should happen; 200 ms gives a wrongly sent
        // request time to reach the server.
        QTest::qWait(200);
        QCOMPARE(m_server->requestCount(), 0);
    }

private:
    // Returns once the page has had 500 ms to move in, not when its rows have loaded, so tests
    // poll for the first item they need. Null means the window did not open.
    QQuickWindow *openList()
    {
        QQuickWindow *window = test::openAppWindow(m_engine);
        if (!window)
            return nullptr;
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("paperList"), {{"examBody", "UTME"}, {"subject", "Physics"}});
        // The stack takes no input while its page moves in.
        QTest::qWait(500);
        return window;
    }
    static QQuickItem *find(QQuickWindow *window, const QString &name) { return findItem(window->contentItem(), name); }
    // A missing item counts as not shown, so a negative check passes both for a hidden item and
    // for one that was never created.
    static bool shown(QQuickWindow *window, const QString &name)
    {
        QQuickItem *item = find(window, name);
        return item && item->isVisible();
    }
    static void click(QQuickWindow *window, QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstPaperDownloadsUi)
#include "tst_paper_downloads_ui.moc"
