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
#include "support/demo_service.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;
using zorvane::test::await;

class TstCatalogueE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both helpers return an empty text on success and the reason otherwise. The service has
        // to be up before signing in.
        const QString started = m_service.start(QStringLiteral(ZORVANE_SERVICE_EXE), ZORVANE_CONTENT_DIR);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString signedIn = test::signInDemoAccount();
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    void cleanupTestCase()
    {
        // After a full run the service is already stopped by road, so this matters when road gives
        // up early.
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
    // Plays the part of the screens: each state takes its arguments from the newest navigator
    // entry, as left by the step before. A default PaperRef means that the walk broke off, which
    // road notices through valid() or the compared ids.
    PaperRef walk(bool download)
    {
        Navigator *nav = Navigator::instance();
        PracticeHubScreenState hub;
        hub.start();
        // On failure the QTRY macros do a bare return, which does not compile in a function
        // returning PaperRef, hence the lambda without a result. The return only leaves the
        // lambda, so the walk goes on and has to check for itself where the next step depends on
        // the outcome.
        [&] { QTRY_COMPARE(hub.subjectsStatus(), LoadStatus::Ready); }();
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
        [&] { QTRY_COMPARE(list.status(), LoadStatus::Ready); }();
        if (list.status() != LoadStatus::Ready)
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
            // value() gives an empty entry when no notice was posted, so a missing notice ends in
            // the warning instead of an index out of range.
            if (notices.value(0).value(0).toString() != QStringLiteral("Saved for offline use ✅")) {
                qWarning() << notices;
                return {};
            }
        }
        // The intro took the loader's place on the stack, so two pops, intro and paper list, lead
        // back to "shell" for the next walk.
        nav->pop();
        nav->pop();
        return paper;
    }

    void stopService()
    {
        m_service.stop();
    }

    // Declared before the service, so the environment is destroyed after it.
    test::TestEnv m_env;
    test::DemoService m_service;
};

QTEST_GUILESS_MAIN(TstCatalogueE2e)
#include "tst_catalogue_e2e.moc"
