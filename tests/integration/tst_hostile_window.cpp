// The whole app, signed in, in a shown window against a service that answers
// every request with one kind of broken or hostile reply: each tab and each
// list screen must end showing something a student can read within its
// deadline, no QML warning may appear, nothing may crash, and the app's
// heap must not grow with the size of what the service sends.
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/analytics/analytics_screen_state.h"
#include "features/practice/practice_hub_screen_state.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/hostile_replies.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <malloc.h>

// The sanitizers' allocator counts what is in use; a build without them has
// no such function and reads glibc's counters instead.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findVisible;
using zorvane::test::stateOf;

namespace {

// Short, so a trickling answer ends each screen in seconds rather than a minute.
constexpr int kDeadlineMs = 3000;
// A screen may make two requests in a row (the answer, then its cache) and a
// tab may wait for the profile first.
constexpr int kSettleMs = 4 * kDeadlineMs;
// Far below the 64 MB a hostile answer sends: what is above the size caps
// must be dropped as it arrives, not held.
constexpr qint64 kMaxGrowthForHugeBody = 48LL * 1024 * 1024;
// The other kinds send little; a second window and its screens hold what they
// hold, so the bound only catches a runaway.
constexpr qint64 kMaxGrowth = 160LL * 1024 * 1024;

// What the program's allocations hold now. The resident size would say when
// the allocator hands freed pages back, which is not what a case kept: under
// load it moved by more than the bound either way between two runs of one case.
qint64 heapInUseBytes()
{
    if (__sanitizer_get_current_allocated_bytes)
        return qint64(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
}

// What is in use once the heap has stopped shrinking: requests let go of
// what they read some time after their screens are done with them, so both
// ends of a measurement wait for that and compare what is kept.
qint64 settledHeapBytes()
{
    // Steady for a whole second: a request still reading a large body under a
    // loaded machine can pause for a fifth of one.
    qint64 last = heapInUseBytes();
    int steady = 0;
    for (int i = 0; i < 100 && steady < 5; ++i) {
        QTest::qWait(200);
        const qint64 now = heapInUseBytes();
        steady = qAbs(now - last) < 1024 * 1024 ? steady + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

class TstHostileWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
        ApiService::setDefaultDeadline(kDeadlineMs);
    }
    void cleanupTestCase() { ApiService::setDefaultDeadline(ApiService::kDefaultDeadlineMs); }
    void init()
    {
        test::failOnQmlWarnings();
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save("tok-123"));
        AppSession::reset();
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine, true);
        m_server.reset();
        m_env.reset();
    }

    void everyScreenEndsReadable_data()
    {
        QTest::addColumn<QByteArray>("kind");
        for (const auto &[kind, unused] : test::hostileKinds())
            QTest::newRow(kind.constData()) << kind;
    }
    void everyScreenEndsReadable()
    {
        QFETCH(QByteArray, kind);
        test::HostileKind k;
        for (const auto &[name, each] : test::hostileKinds())
            if (name == kind)
                k = each;
        m_server->setFallback(k.reply);
        QStringList outcomes;

        // A first window warms the engine, the fonts and the caches, so what
        // is measured below is what the hostile answers leave behind.
        QVERIFY(openShell());
        test::closeAppWindow(m_engine, true);
        const qint64 before = settledHeapBytes();

        QVERIFY(openShell());

        // Home: an error with Retry, or the device's own figures.
        QTRY_VERIFY_WITH_TIMEOUT(shown("dashboardError") || shown("dashboardFlick"), kSettleMs);
        outcomes << (shown("dashboardError") ? "home: error" : "home: device figures");

        // Practice: the subject list ends loading with a message or subjects.
        ZORVANE_CLICK(m_window, shown("practiceTabButton"));
        auto *hub = stateOf<PracticeHubScreenState>(shown("practiceTab"), "hubState");
        QVERIFY(hub);
        QTRY_VERIFY_WITH_TIMEOUT(hub->subjectsStatus() != LoadStatus::Loading, kSettleMs);
        outcomes << "practice: " + (hub->subjectsMessage().isEmpty() ? QStringLiteral("%1 subjects").arg(hub->visibleSubjects().size())
                                                                     : hub->subjectsMessage());

        // Analytics: loading ends.
        ZORVANE_CLICK(m_window, shown("analyticsTabButton"));
        auto *analytics = stateOf<AnalyticsScreenState>(shown("analyticsTab"), "analyticsState");
        QVERIFY(analytics);
        QTRY_VERIFY_WITH_TIMEOUT(!analytics->loading(), kSettleMs);
        QVERIFY(!shown("analyticsLoading"));
        outcomes << "analytics: shown";

        // Settings: the account card says what went wrong or shows the account.
        ZORVANE_CLICK(m_window, shown("settingsTabButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("accountErrorText") || shown("logoutTile"), kSettleMs);
        outcomes << (shown("accountErrorText") ? "settings: " + find("accountErrorText")->property("text").toString()
                                               : QStringLiteral("settings: account"));

        // A paper list: a broken answer is an error or nothing listed, never rows.
        Navigator::instance()->push("paperList", {{"examBody", "UTME"}, {"subject", "Physics"}});
        QTRY_VERIFY_WITH_TIMEOUT(shown("paperListError") || shown("paperListEmpty") || rowsOf("paperList") > 0, kSettleMs);
        const QString papers = shown("paperListError") ? "error: " + find("paperListErrorText")->property("text").toString()
                               : shown("paperListEmpty")  ? QStringLiteral("empty")
                                                          : QStringLiteral("%1 rows").arg(rowsOf("paperList"));
        outcomes << "paper list: " + papers;
        if (!k.mayShow)
            QVERIFY2(!papers.endsWith(" rows"), qPrintable(papers));
        if (!k.says.isEmpty())
            QVERIFY2(papers.contains(k.says), qPrintable(papers));
        QVERIFY(Navigator::instance()->pop());

        // The university list: an error with Try Again, or a plain list.
        Navigator::instance()->push("postUtmeUniversities");
        QTRY_VERIFY_WITH_TIMEOUT(shown("universityError") || shown("universityList"), kSettleMs);
        outcomes << (shown("universityError") ? QStringLiteral("universities: error") : QStringLiteral("universities: list"));
        if (!k.mayShow)
            QVERIFY(shown("universityError"));

        const qint64 grown = settledHeapBytes() - before;
        qInfo().noquote() << kind << "->" << outcomes.join(QStringLiteral("; "))
                          << QStringLiteral("; heap grew %1 MB").arg(grown / (1024 * 1024));
        const qint64 bound = kind == "64 MB body" ? kMaxGrowthForHugeBody : kMaxGrowth;
        QVERIFY2(grown < bound, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
    }

private:
    bool openShell()
    {
        m_window = test::openAppWindow(m_engine);
        if (!m_window || !QTest::qWaitForWindowExposed(m_window))
            return false;
        // The gate finds the stored token and opens the tabs.
        return QTest::qWaitFor([this] { return test::settled(shown("appShell")); }, kSettleMs);
    }
    QQuickItem *find(const QString &name) const { return test::findItem(m_window->contentItem(), name); }
    QQuickItem *shown(const QString &name) const { return findVisible(m_window->contentItem(), name); }
    int rowsOf(const QString &name) const
    {
        QQuickItem *list = shown(name);
        return list ? list->property("count").toInt() : 0;
    }

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstHostileWindow)
#include "tst_hostile_window.moc"
