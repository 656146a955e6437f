// The offline day against the real stand-in service on a fixed port: the
// student signed in and downloaded a paper with its figures; the service goes
// away; the figures still show; the app
// starts on the last known profile with the offline banner and the count of
// waiting submissions; the service comes back, the banner goes and the
// waiting submission reaches the service.
#include "support/app_window.h"
#include "support/qml_warnings.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/paper_cache_store.h"
#include "core/services/paper_image_store.h"
#include "core/widgets/image_tile_state.h"
#include "core/widgets/question_card_state.h"
#include "core/services/preferences.h"
#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/test_env.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;

class TstOfflineStart : public QObject
{
    Q_OBJECT

private slots:
    void init() { test::failOnQmlWarnings(); }
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        ApiService::setOrigin(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        stopService();
    }

    void offlineStartThenDelivered()
    {
        // Signed in, a paper and its assets on the device, an attempt started.
        QVERIFY(startService());
        await(ApiService::registerAccount("offline.day@example.ng", "Bola Ade", "a-long-pass-2026", "08032222222"));
        await(AppSession::signIn("offline.day@example.ng", "a-long-pass-2026"));
        const qint64 userId = *AppSession::userId();
        const std::vector<PaperPtr> papers = await(ApiService::fetchSubPapers("Physics", "UTME"));
        QVERIFY(!papers.empty());
        // A paper with figures.
        PaperPtr paper;
        std::vector<Json> assets;
        for (const PaperPtr &row : papers) {
            assets = await(ApiService::fetchPaperAssets(row->id));
            if (!assets.empty()) {
                paper = await(ApiService::fetchPaper(row->id));
                break;
            }
        }
        QVERIFY(paper);
        const PaperImageStore::Progress images = await(PaperImageStore::download(paper->id, assets));
        QVERIFY(images.done > 0);
        QCOMPARE(images.done, images.total);
        QCOMPARE(PaperImageStore::storedBytes(paper->id), images.bytes);
        const qint64 attemptId = await(ApiService::startAttempt(paper->id));
        const QString token = *await(TokenStore::read());

        // The service goes; the app process ends.
        stopService();
        AppSession::reset();

        // Sat offline: the finished exam waits in the outbox.
        const Json &q = paper->questions.front();
        AnswerMap answers;
        answers.set(json::readInt(json::at(q, "number"), 1), QString::fromStdString(json::readText(q, "answer")));
        SubmissionOutbox::Submission waiting;
        waiting.paperId = paper->id;
        waiting.attemptId = attemptId;
        waiting.answers = answers;
        waiting.timeSpentSeconds = 300;
        waiting.userId = userId;
        waiting.tokenDigest = SubmissionOutbox::tokenDigest(token);
        waiting.subject = paper->subject;
        SubmissionOutbox::add(waiting);

        // The next start: the shell on the kept profile, offline, one waiting.
        app::watchServiceLink(300);
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"serviceOrigin", ApiService::origin()}});
        QVERIFY(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(find("appShell"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("greeting"), QString("Hi, Bola! 👋"), 10000);
        QTRY_VERIFY(find("offlineBanner") && find("offlineBanner")->isVisible());
        QTRY_COMPARE(textOf("waitingText"), QString("1 submission waiting to be sent"));
        QVERIFY(!find("loginScreen"));
        // The downloaded catalogue still answers.
        QCOMPARE(await(ApiService::fetchPaper(paper->id))->id, paper->id);
        QCOMPARE(await(TokenStore::read()), std::optional<QString>(token));
        // Every figure shows from the device, under whatever origin the app now has.
        for (const Json &asset : assets) {
            ImageTileState tile;
            tile.setUrl(QuestionCardState::imageAddress(asset));
            tile.start();
            QTRY_VERIFY(tile.status() != ImageTileState::Loading);
            QCOMPARE(tile.status(), ImageTileState::Loaded);
            QVERIFY(tile.imageWidth() > 0);
        }
        test::shoot(m_window, "offline-banner", true, 500);

        // The service answers again: the banner goes, the submission is delivered.
        QVERIFY(startService());
        QTRY_VERIFY_WITH_TIMEOUT(!find("offlineBanner")->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(SubmissionOutbox::entries().size(), size_t(0), 10000);
        bool delivered = false;
        for (const Json &row : await(ApiService::studentAttempts()))
            delivered |= json::readInt(json::at(row, "attempt_id"), 0) == attemptId;
        QVERIFY(delivered);
        m_paperId = paper->id;
    }

    // Settings > Downloads lists the paper with its size; removing it takes
    // its document and figures off the device.
    void downloadsPageListsAndRemoves()
    {
        QVERIFY(m_window && m_paperId);
        const qint64 figures = PaperImageStore::storedBytes(m_paperId);
        QVERIFY(figures > 0);
        click(find("settingsTabButton"));
        QTRY_VERIFY(find("downloadsTile") && find("downloadsTile")->isVisible());
        click(find("downloadsTile"));
        QTRY_VERIFY(find("downloadsScreen"));
        QTRY_VERIFY(find("download_" + QString::number(m_paperId)));
        QVERIFY(textOf("downloadsTotal").startsWith("1 paper · "));
        QQuickItem *row = test::waitForScreen(m_window, "download_" + QString::number(m_paperId));
        QVERIFY(row);
        test::shoot(m_window, "downloads", true, 500);
        click(findItem(row, "removeDownload"));
        QTRY_COMPARE(textOf("downloadsTotal"), QString("No papers are downloaded yet."));
        QCOMPARE(PaperCacheStore::readPaper(m_paperId), std::optional<Json>());
        QVERIFY(PaperImageStore::imagesOf(m_paperId).isEmpty());
        QCOMPARE(PaperImageStore::storedBytes(m_paperId), qint64(0));
    }

private:
    bool startService()
    {
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start(QStringLiteral(ZORVANE_SERVICE_EXE),
                        {"--demo", "--host", "127.0.0.1", "--port", QString::number(m_port), "--content",
                         QStringLiteral(ZORVANE_CONTENT_DIR), "--db", m_env.file("service.sqlite")});
        if (!m_service.waitForReadyRead(15000))
            return false;
        return m_service.readLine().startsWith("listening on ");
    }
    void stopService()
    {
        if (m_service.state() == QProcess::NotRunning)
            return;
        m_service.terminate();
        if (!m_service.waitForFinished(5000)) {
            m_service.kill();
            m_service.waitForFinished(2000);
        }
    }
    QQuickItem *find(const QString &name) { return m_window ? findItem(m_window->contentItem(), name) : nullptr; }
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }
    QString textOf(const QString &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    test::TestEnv m_env;
    QProcess m_service;
    quint16 m_port = 0;
    qint64 m_paperId = 0;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstOfflineStart)
#include "tst_offline_start.moc"
