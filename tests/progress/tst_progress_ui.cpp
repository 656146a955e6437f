// The Home and Analytics tabs and the subject mastery dashboard in the real
// interface, offscreen, against a scripted service. With ZORVANE_SHOT_DIR set
// it also saves pictures of each in light and dark.
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "support/qml_find.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Runs the shell in a QQmlApplicationEngine and checks what its pages show. Before each test, init
// starts a scripted server, registers replies for user 42, saves a token and puts five attempts in
// the local history; cleanup takes it all down again. A test opens the shell through openShell,
// finds items by object name, drives them with invoked signals, Navigator or synthetic input, and
// polls until the expected text or count appears. Home figures come from the scripted replies,
// while the analytics figures follow from the seeded attempts, so changing either set changes the
// expected values.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;
using zorvane::test::ScriptedServer;

namespace {

// Only the score, time, subject and topic scores vary between attempts; the exam body and year are
// fixed, and attempt_id is null because these attempts were never started on the service.
Json entry(double percent, const QString &ts, const char *subject, Json topics)
{
    return Json{{"attempt_id", nullptr}, {"percent", percent}, {"subject", subject}, {"exam_body", "UTME"},
                {"year", "2021"}, {"ts", ts.toStdString()}, {"topic_scores", std::move(topics)}};
}

// Local time at a quarter past the hour, in a fixed-width form whose text order is also time
// order: daysAgo(4, 9) is four days back at 09:15:00.000.
QString daysAgo(int days, int hour)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 15)).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

} // namespace

class TstProgressUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    void init()
    {
        // Comes before anything is loaded, so that warnings from the whole test count.
        test::failOnQmlWarnings();
        QVERIFY(test::startScriptedService(m_env, m_server));
        // The session is reached through static calls and outlives the engine, so what the
        // previous test left in it has to go before this one signs in with its own token.
        AppSession::reset();
        test::await(TokenStore::save(QStringLiteral("token-1")));
        // The id must match the 42 the attempts below are stored under, or the pages would look up
        // another student's history.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Chidinma Okafor", "email": "c@example.ng"})");
        m_server->onJson("GET", "/api/student/analytics/summary", 200, R"({"avg": 64.4, "points": 1250, "rank": 7})");
        m_server->onJson("GET", "/api/subjects/UTME", 200,
                         R"(["Mathematics","English","Physics","Chemistry","Biology","Economics","Government","Commerce","Literature in English","Agricultural Science"])");
        m_server->onJson("GET", "/api/student/analytics/mastery", 200, R"({"overall_mastery": 67.9, "attempts_count": 3})");
        const char *subjects[] = {"Physics", "Mathematics", "Chemistry", "English", "Biology"};
        const double percents[] = {40, 55, 62.5, 78, 85};
        // One attempt a day from four days ago at 09:15 to today at 13:15, which makes the five
        // day streak. The percents average 320.5 / 5 = 64.1. Algebra runs 30, 40, 50, 60, 70 and
        // averages 50, so Waves at a steady 45 is the weakest topic.
        for (int i = 0; i < 5; ++i)
            AttemptHistoryStore::add(entry(percents[i], daysAgo(4 - i, 9 + i), subjects[i],
                                           {{"Algebra", 30 + 10 * i}, {"Waves", 45}, {"Optics", 70}}),
                                     42);
    }
    void cleanup()
    {
        // The window goes first, while the server its pages talk to is still there; the
        // environment goes last.
        test::closeAppWindow(m_engine);
        m_server.reset();
        m_env.reset();
    }

    void homeTab()
    {
        QQuickWindow *w = openShell();
        QVERIFY(w);
        // Waiting for the greeting, built from the first word of the name, means the profile has
        // arrived; the checks after it compare at once without polling.
        QTRY_COMPARE(text(w, "greeting"), QString("Hi, Chidinma! 👋"));
        QCOMPARE(text(w, "streakText"), QString("5 Day Streak!"));
        // The stat tiles all name their figure statValue, so each search starts inside its own
        // tile. The average 64.4 is shown rounded to 64%.
        QCOMPARE(findItem(findItem(w->contentItem(), "avgStat"), "statValue")->property("text").toString(), QString("64%"));
        QCOMPARE(findItem(findItem(w->contentItem(), "rankStat"), "statValue")->property("text").toString(), QString("#7"));
        QCOMPARE(findItem(findItem(w->contentItem(), "pointsStat"), "statValue")->property("text").toString(), QString("1250"));
        QCOMPARE(findItem(w->contentItem(), "practiceArena")->childItems().size(), 8);  // seven cards and their repeater
        shoot(w, "home");

        // The POST-UTME card opens the university list, the UTME card its mastery dashboard.
        QMetaObject::invokeMethod(findItem(w->contentItem(), "examCard1"), "tapped");
        QTRY_VERIFY(findItem(w->contentItem(), "postUtmeUniversityScreen"));
        // Goes back to the home tab before the next card is tapped, so the second page opens from
        // the same place as the first.
        Navigator::instance()->pop();
        QMetaObject::invokeMethod(findItem(w->contentItem(), "examCard0"), "tapped");
        QTRY_VERIFY(findItem(w->contentItem(), "examDashboardScreen"));
        QCOMPARE(Navigator::instance()->currentRoute(), QString("examDashboard"));
    }

    void homeTabFailure()
    {
        // Takes the place of the good reply from init and must be set before the shell opens, as
        // the home tab loads on start.
        m_server->onJson("GET", "/api/me", 503, R"({"message":"maintenance"})");
        QQuickWindow *w = openShell();
        QVERIFY(w);
        QTRY_VERIFY(findItem(w->contentItem(), "dashboardError")->isVisible());
        shoot(w, "home-failure", false);
        // The good reply has to be in place before the retry is clicked, since the retry asks for
        // the profile again.
        m_server->onJson("GET", "/api/me", 200, R"({"id": 42, "name": "Chidinma"})");
        QMetaObject::invokeMethod(findItem(w->contentItem(), "dashboardRetry"), "clicked");
        QTRY_COMPARE(text(w, "greeting"), QString("Hi, Chidinma! 👋"));
    }

    void analyticsTab()
    {
        QQuickWindow *w = openShell();
        QVERIFY(w);
        QMetaObject::invokeMethod(findItem(w->contentItem(), "analyticsTabButton"), "clicked");
        // The seeded mean of 64.1, rounded; it comes from the history and only happens to match
        // the 64% on the home tab.
        QTRY_COMPARE(text(w, "masteryPercent"), QString("64%"));
        QCOMPARE(text(w, "weakestTopic"), QString("Waves"));
        QCOMPARE(countItems(w->contentItem(), "attemptTile"), 5);
        QCOMPARE(findItem(w->contentItem(), "sparkline")->property("series").toList().size(), 5);
        shoot(w, "analytics");

        // An attempt finished meanwhile shows after pulling the page down.
        AttemptHistoryStore::add(entry(12, daysAgo(0, 20), "Government", {{"Constitution", 12}}), 42);
        QQuickItem *flick = findItem(w->contentItem(), "analyticsFlick");
        pullDown(w, flick);
        QTRY_COMPARE(countItems(w->contentItem(), "attemptTile"), 6);
        // Constitution has a single score of 12, below the 45 of Waves, so it takes over as
        // weakest.
        QTRY_COMPARE(text(w, "weakestTopic"), QString("Constitution"));

        QMetaObject::invokeMethod(findItem(w->contentItem(), "clearHistoryButton"), "clicked");
        // The item is looked up before its visibility is read because it may not exist yet while
        // this polls.
        QTRY_VERIFY(findItem(w->contentItem(), "analyticsEmptyText") && findItem(w->contentItem(), "analyticsEmptyText")->isVisible());
        QCOMPARE(text(w, "masteryPercent"), QString("0%"));
        QCOMPARE(countItems(w->contentItem(), "attemptTile"), 0);
        shoot(w, "analytics-empty");
    }

    void masteryDashboard()
    {
        QQuickWindow *w = openShell();
        QVERIFY(w);
        Navigator::instance()->push("examDashboard", {{"examBody", "UTME"}});
        QTRY_VERIFY(findItem(w->contentItem(), "examDashboardScreen"));
        QTRY_COMPARE(countItems(w->contentItem(), "masteryCard"), 10);
        // 67.9 rounded. The mastery reply is the same whatever the subject, so looking at the
        // first card is enough.
        QTRY_COMPARE(firstText(w->contentItem(), "masteryText"), QString("68% Mastery"));
        QCOMPARE(text(w, "examDashboardTitle"), QString("UTME"));
        shoot(w, "mastery");

        // The search narrows the cards as the student types.
        QQuickItem *search = findItem(findItem(w->contentItem(), "examDashboardScreen"), "masterySearch");
        QVERIFY(search);
        // An item gains active focus only in an active window, and the key clicks go to whichever
        // item holds it, so the order is activate, focus, then type.
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        search->forceActiveFocus();
        QTRY_VERIFY(search->hasActiveFocus());
        for (char c : QByteArray("eng"))
            QTest::keyClick(w, c);
        QTRY_COMPARE(search->property("text").toString(), QString("eng"));
        // "eng" matches English and Literature in English, so the search ignores case and looks
        // inside the title as well as at its start.
        QTRY_COMPARE(countItems(w->contentItem(), "masteryCard"), 2);
        shoot(w, "mastery-search", false);
    }

private:
    // Gives null when the window does not open or the shell is not there within ten seconds;
    // callers check with QVERIFY, which cannot be used here because it returns without a value.
    QQuickWindow *openShell()
    {
        auto *w = test::openAppWindow(m_engine);
        if (!w)
            return nullptr;
        w->resize(1100, 760);
        if (!QTest::qWaitFor([&] { return findItem(w->contentItem(), "appShell") != nullptr; }, 10000))
            return nullptr;
        return w;
    }
    // A missing item reads as an empty string, so a QTRY_COMPARE keeps polling until the item
    // appears instead of dereferencing null.
    static QString text(QQuickWindow *w, const QString &name)
    {
        QQuickItem *item = findItem(w->contentItem(), name);
        return item ? item->property("text").toString() : QString();
    }
    static QString firstText(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = findItem(root, name);
        return item ? item->property("text").toString() : QString();
    }
    // Counts matches in the whole subtree, the root included. A hidden item ends the descent, so
    // tiles on a hidden page or cards filtered out by hiding do not count; a null root gives 0.
    static int countItems(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible())
            return 0;
        int n = item->objectName() == name ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            n += countItems(child, name);
        return n;
    }
    // Drags from 40 pixels below the top of the page down by 300, in thirty moves of 10 pixels
    // with a short delay before each, because a Flickable follows a series of moves and a single
    // jump would not act like a finger.
    static void pullDown(QQuickWindow *w, QQuickItem *flick)
    {
        const QPoint start = flick->mapToScene(QPointF(flick->width() / 2, 40)).toPoint();
        QTest::mousePress(w, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10) {
            QTest::mouseMove(w, start + QPoint(0, dy), 10);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(0, 300), 10);
    }
    void shoot(QQuickWindow *w, const QString &name, bool bothThemes = true) { test::shoot(w, name, bothThemes, 700); }

    // Held by pointer so that each test can have fresh ones. Members are destroyed in reverse
    // order, which gives engine, server, environment, the same order cleanup uses.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstProgressUi)
#include "tst_progress_ui.moc"
