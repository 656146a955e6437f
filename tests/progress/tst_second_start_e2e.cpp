// Two runs of the app on the bundled demo service, as a student meets them:
// the first run registers, signs in on the sign-in screen and sits a paper;
// the app quits (service stopped, store closed); the second run starts a new
// service process on the same data folder and opens straight into the shell,
// signed in, with the attempt in Analytics and at the service.
#include "support/app_window.h"
#include "support/qml_warnings.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/config/app_config.h"
#include "core/config/embedded_service.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "support/qml_find.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;

// One test plays both runs, so the members stand for what a running app holds: service process,
// engine, window. startService() must come before openWindow(), which passes on the origin it
// stored, and quit() must come between the runs. m_env is never replaced; its folder is what the
// second run inherits.
class TstSecondStartE2e : public QObject
{
    Q_OBJECT

private slots:
    void init() { test::failOnQmlWarnings(); }
    void initTestCase()
    {
        // Qt Quick Controls takes its style when first loaded, so this must precede the first
        // window.
        QQuickStyle::setStyle("Material");
        app::loadFonts();
        qputenv("ZORVANE_SERVICE_BINARY", ZORVANE_SERVICE_EXE);
        // Set once for both runs. The test later looks for the service's database under this same
        // path.
        qputenv("ZORVANE_DATA_DIR", m_env.path().toUtf8());
    }
    void cleanup()
    {
        // Also runs when the test stops half way, with a window and a service still up. After
        // quit() the pointers are already null and the resets do nothing.
        m_engine.reset();
        m_service.reset();
    }

    void stillSignedInAfterRestart()
    {
        // ---- First run ----
        QVERIFY(startService());
        // Registering goes straight to the service and signs nobody in here: the window opened
        // next must still show the sign-in screen.
        await(ApiService::registerAccount("second.start@example.ng", "Chidi Nwosu", "a-long-pass-2026", "08031111111"));
        QVERIFY(openWindow());
        QTRY_VERIFY(find("loginScreen"));
        typeInto("emailField", "second.start@example.ng");
        typeInto("passwordField", "a-long-pass-2026");
        click(find("loginButton"));
        // Signing in and loading the shell wait on the service, hence 15 seconds in place of
        // QTRY_VERIFY's usual five.
        QTRY_VERIFY_WITH_TIMEOUT(find("appShell"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("greeting"), QString("Hi, Chidi! 👋"), 15000);
        // userId() is an optional and is dereferenced here, so this line must stay behind the wait
        // for the greeting, which shows that the account has arrived.
        const qint64 userId = *AppSession::userId();
        const qint64 attemptId = sitPhysics(userId);
        // sitPhysics() returns 0 when the service has no such paper.
        QVERIFY(attemptId > 0);

        // ---- Quit ----
        quit();
        const QString database = EmbeddedService::databasePathIn(m_env.path());
        // The file has to outlast the stopped service, or the second run would begin with no
        // account and no attempt.
        QVERIFY2(QFileInfo::exists(database), qPrintable(database));

        // ---- Second run: a new service process, the same folder ----
        Preferences::open(m_env.file("preferences.sqlite"));
        QVERIFY(startService());
        QVERIFY(openWindow());
        QTRY_VERIFY_WITH_TIMEOUT(find("appShell"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf("greeting"), QString("Hi, Chidi! 👋"), 15000);
        QVERIFY(!find("loginScreen"));
        // Compared as an optional, so a missing id fails the comparison instead of being
        // dereferenced.
        QCOMPARE(AppSession::userId(), std::optional<qint64>(userId));

        // Analytics shows the attempt sat in the first run.
        click(find("analyticsTabButton"));
        QQuickItem *tab = find("analyticsTab");
        QVERIFY(tab);
        QObject *analytics = tab->property("analyticsState").value<QObject *>();
        // The count below means nothing until loading has ended.
        QTRY_VERIFY(!analytics->property("loading").toBool());
        QCOMPARE(analytics->property("entryCount").toInt(), 1);
        QTRY_VERIFY(find("attemptTile") && find("attemptTile")->isVisible());

        // The service still knows it: its records and its figures.
        const std::vector<Json> rows = await(ApiService::studentAttempts());
        QCOMPARE(rows.size(), size_t(1));
        // The fallback of 0 can't equal attemptId, which was checked to be positive, so a record
        // without an id fails.
        QCOMPARE(json::readInt(json::at(rows.front(), "attempt_id"), 0), attemptId);
        const Json summary = await(ApiService::analyticsSummary());
        QCOMPARE(json::at(summary, "attempts_count").get<int>(), 1);
    }

private:
    bool startService()
    {
        m_service = std::make_unique<EmbeddedService>();
        // As main() does.
        m_service->setDatabasePath(EmbeddedService::databasePathIn(AppConfig::dataDirectory()));
        // An empty origin is the sign of failure; the reason is then logged from error(). On
        // success both ApiService and m_origin take the new value, since the second process need
        // not have the first one's address.
        const QString origin = m_service->start();
        if (origin.isEmpty()) {
            qWarning("%s", qPrintable(m_service->error()));
            return false;
        }
        ApiService::setOrigin(origin);
        m_origin = origin;
        return true;
    }
    bool openWindow()
    {
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"serviceOrigin", m_origin}});
        // The window is asked to become active because typeInto() waits for a field to hold the
        // active focus.
        if (m_window)
            m_window->requestActivate();
        return m_window != nullptr;
    }
    // What the process keeps in memory goes with it.
    void quit()
    {
        // The QML goes first, while the service it talks to is still running, and m_window is
        // cleared at once because it points into what the engine held.
        m_engine.reset();
        m_window = nullptr;
        m_service->stop();
        m_service.reset();
        // With the session cleared in memory, the second run can only know the user from what was
        // stored. The preferences closed next are opened again from the same folder before that
        // run.
        AppSession::reset();
        Preferences::close();
    }

    // Physics' first UTME paper, three right and one wrong, recorded in the
    // history the way the result screen records it.
    qint64 sitPhysics(qint64 userId)
    {
        const std::vector<PaperPtr> papers = await(ApiService::fetchSubPapers("Physics", "UTME"));
        if (papers.empty())
            return 0;
        const PaperPtr paper = await(ApiService::fetchPaper(papers.front()->id));
        const qint64 attemptId = await(ApiService::startAttempt(paper->id));
        AnswerMap answers;
        Json topics = Json::object();
        // A paper of fewer than four questions ends the loop early.
        for (int i = 0; i < 4 && i < int(paper->questions.size()); ++i) {
            const Json &q = paper->questions[size_t(i)];
            const QString key = QString::fromStdString(json::readText(q, "answer"));
            // The wrong choice is "B" when the key is "A" and "A" for any other key, so it never
            // matches the key. A question without a number takes its position plus one.
            answers.set(json::readInt(json::at(q, "number"), i + 1), i < 3 ? key : (key == "A" ? "B" : "A"));
            // A later question overwrites an earlier score of the same topic: if the third and
            // fourth share one, it ends at 0.
            topics[questionTopic(q).toStdString()] = i < 3 ? 100 : 0;
        }
        await(ApiService::submitAttempt(answers, attemptId, 120));
        // The divisor is the whole paper, not the four answered: three right out of 40 gives 7.5.
        const double percent = double(paper->calculateScore(answers)) / double(paper->questions.size()) * 100.0;
        const Json entry{{"attempt_id", std::to_string(attemptId)}, {"percent", percent},
                         {"subject", paper->subject.toStdString()}, {"exam_body", paper->examBody.toStdString()},
                         {"year", std::to_string(paper->year)}, {"ts", AttemptHistoryStore::timestampNow().toStdString()},
                         {"topic_scores", topics}};
        AttemptHistoryStore::add(entry, userId);
        return attemptId;
    }

    // Null while no window is open, so callers meet a failed check rather than a dead window.
    QQuickItem *find(const QString &name) { return m_window ? findItem(m_window->contentItem(), name) : nullptr; }
    // A missing item reads as an empty text, which lets QTRY_COMPARE poll before the shell exists.
    QString textOf(const QString &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    void typeInto(const QString &field, const char *text)
    {
        QQuickItem *f = find(field);
        QVERIFY(f);
        QQuickItem *input = qvariant_cast<QQuickItem *>(f->property("input"));
        QVERIFY(input);
        click(input);
        // Key events go to the window and from there to the focused item, so typing before this
        // would lose the first letters.
        QTRY_VERIFY(input->hasActiveFocus());
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window, *c);
    }
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        // mouseClick() wants a position in the window, hence the mapping from the item's own
        // coordinates.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    test::TestEnv m_env;
    std::unique_ptr<EmbeddedService> m_service;
    QString m_origin;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstSecondStartE2e)
#include "tst_second_start_e2e.moc"
