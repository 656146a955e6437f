// From the hub to the intro against the real stand-in service, then the same
// road again with the service stopped.
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "core/widgets/notices.h"
#include "features/exam/exam_intro_screen_state.h"
#include "features/exam/exam_loader_screen_state.h"
#include "features/exam/paper_list_screen_state.h"
#include "features/practice/practice_hub_screen_state.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>

using namespace zorvane;
using zorvane::test::await;

class TstCatalogueE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_service.start(QStringLiteral(ZORVANE_SERVICE_EXE),
                        {"--demo", "--port", "0", "--host", "127.0.0.1", "--content", ZORVANE_CONTENT_DIR});
        QVERIFY(m_service.waitForStarted());
        while (!m_service.canReadLine()) {
            QVERIFY2(m_service.state() == QProcess::Running, m_service.readAllStandardError().constData());
            m_service.waitForReadyRead(500);
        }
        const QString line = QString::fromUtf8(m_service.readLine()).trimmed();
        const auto m = QRegularExpression(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$")).match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        ApiService::setOrigin(m.captured(1));

        const QUrl url = ApiService::apiUrl({QStringLiteral("login")});
        const HttpResponse r = await(ApiService::send(HttpMethod::Post, url, ApiService::headers(),
                                                      QByteArray(R"({"email":"demo@zorvane.test","password":"demo-pass-2026"})")));
        QCOMPARE(r.statusCode, 200);
        await(TokenStore::save(QString::fromStdString(json::parse(r.body.toStdString())["token"].get<std::string>())));
    }
    void cleanupTestCase()
    {
        stopService();
    }

    void road()
    {
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll(QStringLiteral("shell"));

        // Online: hub, paper list, loader, intro, download for offline.
        const PaperRef online = walk(true);
        QVERIFY(online.valid());
        QVERIFY(online.questionCount() > 0);

        stopService();

        // Offline: the same road answers from the device.
        const PaperRef offline = walk(false);
        QCOMPARE(offline.id(), online.id());
        QCOMPARE(offline.questionCount(), online.questionCount());
    }

private:
    PaperRef walk(bool download)
    {
        Navigator *nav = Navigator::instance();
        PracticeHubScreenState hub;
        hub.start();
        [&] { QTRY_COMPARE(hub.subjectsStatus(), PracticeHubScreenState::SubjectsLoaded); }();
        if (!hub.visibleSubjects().contains(QStringLiteral("Physics"))) {
            qWarning() << "subjects:" << hub.visibleSubjects();
            return {};
        }
        hub.openSubject(QStringLiteral("Physics"));

        PaperListScreenState list;
        const QVariantMap listArgs = nav->entries().back().args;
        list.setExamBody(listArgs.value("examBody").toString());
        list.setSubject(listArgs.value("subject").toString());
        list.load();
        [&] { QTRY_COMPARE(list.status(), PaperListScreenState::Ready); }();
        if (list.status() != PaperListScreenState::Ready)
            return {};
        list.openPaper(list.papers().first().toMap().value("id").toLongLong());

        ExamLoaderScreenState loader;
        loader.setPaperId(nav->entries().back().args.value("paperId").toLongLong());
        loader.start();
        [&] { QTRY_COMPARE(nav->currentRoute(), QStringLiteral("examIntro")); }();
        const PaperRef paper = nav->entries().back().args.value("paper").value<PaperRef>();

        if (download) {
            ExamIntroScreenState intro;
            intro.setPaper(paper);
            QSignalSpy notices(Notices::instance(), &Notices::posted);
            intro.downloadForOffline();
            [&] { QTRY_VERIFY(!intro.downloading()); }();
            if (notices.value(0).value(0).toString() != QStringLiteral("Saved for offline use ✅")) {
                qWarning() << notices;
                return {};
            }
        }
        nav->pop();
        nav->pop();
        return paper;
    }

    void stopService()
    {
        if (m_service.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_service.processId()), SIGTERM);
        if (!m_service.waitForFinished(30000))
            m_service.kill();
    }

    test::TestEnv m_env;
    QProcess m_service;
};

QTEST_GUILESS_MAIN(TstCatalogueE2e)
#include "tst_catalogue_e2e.moc"
