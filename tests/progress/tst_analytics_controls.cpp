// Every control of the Analytics tab, the Home tab and an exam body's subject
// dashboard, pressed with the mouse or the keyboard on the shown window against
// the stand-in service, each checked by what the student then sees.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/service_link.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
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

namespace {

const QString kEmail = QStringLiteral("analytics.controls@example.ng");
const QString kPassword = QStringLiteral("a-long-pass-2026");
const QString kNoService = QStringLiteral("http://127.0.0.1:1");

QString stamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json entry(double percent, const QDateTime &when, const char *subject, const char *topic, int topicScore)
{
    return Json{{"attempt_id", nullptr}, {"percent", percent}, {"subject", subject}, {"exam_body", "UTME"},
                {"year", "2021"}, {"ts", stamp(when).toStdString()}, {"topic_scores", {{topic, topicScore}}}};
}

} // namespace

class TstAnalyticsControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_origin = ApiService::origin();
        // An account of its own, so every subject's mastery starts at nothing.
        const test::TestEnv env;
        await(ApiService::registerAccount(kEmail, "Kelechi Nwosu", kPassword, "08030000001"));
    }
    void init()
    {
        test::failOnQmlWarnings();
        m_env = std::make_unique<test::TestEnv>();
        ApiService::setOrigin(m_origin);
        ServiceLink::resetForTest();
        AppSession::reset();
        await(ApiService::login(kEmail, kPassword));
        await(AppSession::refreshMe());
        QVERIFY(AppSession::userId());
        m_user = *AppSession::userId();
        // Weeks old, so the streak is nothing until an attempt of today.
        const QDateTime old = QDateTime::currentDateTime().addDays(-20);
        AttemptHistoryStore::add(entry(40, old, "Physics", "Waves", 40), m_user);
        AttemptHistoryStore::add(entry(70, old.addDays(1), "Chemistry", "Acids", 70), m_user);
        AttemptHistoryStore::add(entry(85, old.addDays(2), "Biology", "Cells", 85), m_user);
        // As at a start with a stored token: the profile arrives after the tabs are built.
        AppSession::reset();
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine);
        ApiService::setOrigin(m_origin);
        ServiceLink::resetForTest();
        AppSession::reset();
        m_env.reset();
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    // An attempt finished meanwhile shows once the page is pulled down or F5 pressed.
    void analyticsRefresh_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pull down") << "pull";
        QTest::newRow("F5") << "key";
    }
    void analyticsRefresh()
    {
        QFETCH(QString, how);
        QVERIFY(openTab("analyticsTab"));
        QTRY_COMPARE(count("attemptTile"), 3);
        QCOMPARE(text("weakestTopic"), QStringLiteral("Waves"));
        QCOMPARE(text("masteryPercent"), QStringLiteral("65%"));

        AttemptHistoryStore::add(entry(10, QDateTime::currentDateTime(), "Government", "Constitution", 10), m_user);
        refreshBy(how, find("analyticsFlick"));
        QTRY_COMPARE(count("attemptTile"), 4);
        QTRY_COMPARE(text("weakestTopic"), QStringLiteral("Constitution"));
        QCOMPARE(text("masteryPercent"), QStringLiteral("51%"));
    }

    void clearHistory()
    {
        QVERIFY(openTab("analyticsTab"));
        QTRY_COMPARE(count("attemptTile"), 3);
        press(find("clearHistoryButton"));
        QTRY_VERIFY(shown("analyticsEmptyText"));
        QCOMPARE(text("analyticsEmptyText"), QStringLiteral("No data yet!"));
        QCOMPARE(count("attemptTile"), 0);
        QCOMPARE(text("masteryPercent"), QStringLiteral("0%"));
        QVERIFY(AttemptHistoryStore::readAll(m_user).empty());
    }

    // Each card of the practice arena opens its exam body's dashboard, the
    // Post-UTME one the university list.
    void practiceArena_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("examBody"); // empty: the university list
        QTest::newRow("UTME") << 0 << "UTME";
        QTest::newRow("POST-UTME") << 1 << "";
        QTest::newRow("WAEC") << 2 << "WAEC";
        QTest::newRow("NECO") << 3 << "NECO";
        QTest::newRow("JUPEB") << 4 << "JUPEB";
        QTest::newRow("IJMB") << 5 << "IJMB";
        QTest::newRow("NABTEB") << 6 << "NABTEB";
    }
    void practiceArena()
    {
        QFETCH(int, card);
        QFETCH(QString, examBody);
        QVERIFY(openTab("homeTab"));
        QTRY_VERIFY(shown("practiceArena"));
        press(find("examCard" + QString::number(card)));
        if (examBody.isEmpty()) {
            QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("postUtmeUniversities"));
            QTRY_VERIFY(shown("postUtmeUniversityScreen"));
        } else {
            QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("examDashboard"));
            QTRY_VERIFY(shown("examDashboardTitle"));
            QCOMPARE(text("examDashboardTitle"), examBody);
        }
    }

    // The Home tab after a failed load (Retry) or an attempt of today (pull, F5).
    void homeRefresh_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("retry after a failure") << "retry";
        QTest::newRow("pull down") << "pull";
        QTest::newRow("F5") << "key";
    }
    void homeRefresh()
    {
        QFETCH(QString, how);
        if (how == "retry") {
            AppSession::forgetLastKnownProfile();
            ApiService::setOrigin(kNoService);
        }
        QVERIFY(openTab("homeTab"));
        if (how == "retry") {
            QTRY_VERIFY(shown("dashboardError"));
            QVERIFY(!shown("greeting"));
            ApiService::setOrigin(m_origin);
            press(find("dashboardRetry"));
            QTRY_VERIFY(shown("greeting"));
            QCOMPARE(text("greeting"), QStringLiteral("Hi, Kelechi! 👋"));
            QVERIFY(!shown("dashboardError"));
            return;
        }
        QTRY_VERIFY(shown("greeting"));
        QCOMPARE(text("streakText"), QStringLiteral("0 Day Streak!"));
        AttemptHistoryStore::add(entry(55, QDateTime::currentDateTime(), "English", "Lexis", 55), m_user);
        refreshBy(how, find("dashboardFlick"));
        QTRY_COMPARE(text("streakText"), QStringLiteral("1 Day Streak!"));
    }

    // The subject dashboard: the search narrows the cards as the student types.
    void subjectSearch()
    {
        const QStringList subjects = await(ApiService::fetchSubjects("UTME"));
        QVERIFY(openSubjects());
        QTRY_COMPARE(count("masteryCard"), int(subjects.size()));
        pressWhenStill(find("masterySearch"));
        QTRY_VERIFY(find("masterySearch")->hasActiveFocus());
        for (char c : QByteArray("eng"))
            QTest::keyClick(m_window, c);
        QTRY_COMPARE(find("masterySearch")->property("text").toString(), QStringLiteral("eng"));
        const QStringList matching = subjects.filter(QStringLiteral("eng"), Qt::CaseInsensitive);
        QVERIFY(!matching.isEmpty() && matching.size() < subjects.size());
        QTRY_COMPARE(count("masteryCard"), int(matching.size()));
        QCOMPARE(cardTitles(), matching);
    }

    void subjectCardOpensItsPapers()
    {
        QVERIFY(openSubjects());
        QTRY_VERIFY(count("masteryCard") > 1);
        QQuickItem *second = cards().at(1);
        const QString subject = second->property("modelData").toMap().value("title").toString();
        pressWhenStill(second);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("paperList"));
        const QVariantMap args = Navigator::instance()->entries().back().args;
        QCOMPARE(args.value("examBody").toString(), QStringLiteral("UTME"));
        QCOMPARE(args.value("subject").toString(), subject);
        QTRY_VERIFY(shown("paperListScreen"));
    }

    void subjectDashboardBack()
    {
        QVERIFY(openSubjects());
        const int depth = Navigator::instance()->depth();
        press(find("examDashboardBack"));
        QTRY_COMPARE(Navigator::instance()->depth(), depth - 1);
        QTRY_VERIFY(shown("homeTab"));
        QTRY_VERIFY(!shown("examDashboardScreen"));
    }

    // An attempt the service has marked meanwhile shows in its subject's
    // mastery once the page is pulled down or F5 pressed.
    void subjectRefresh_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("paperId");
        QTest::addColumn<QString>("subject");
        QTest::newRow("pull down") << "pull" << qint64(1000) << "Mathematics";
        QTest::newRow("F5") << "key" << qint64(1101) << "Biology";
    }
    void subjectRefresh()
    {
        QFETCH(QString, how);
        QFETCH(qint64, paperId);
        QFETCH(QString, subject);
        QVERIFY(openSubjects());
        QTRY_COMPARE(masteryOf(subject), QStringLiteral("0% Mastery"));

        const PaperPtr paper = await(ApiService::fetchPaper(paperId));
        AnswerMap right;
        for (const Json &q : paper->questions)
            right.set(*questionNumber(q), QString::fromStdString(q["answer"].get<std::string>()));
        await(ApiService::submitAttempt(right, await(ApiService::startAttempt(paperId)), 120));
        refreshBy(how, find("examDashboardFlick"));
        QTRY_COMPARE(masteryOf(subject), QStringLiteral("100% Mastery"));
    }

private:
    // The signed-in shell with one of its tabs shown, after a press on the tab.
    QQuickItem *openTab(const QString &tab)
    {
        m_window = test::openAppWindow(m_engine);
        if (!m_window || !QTest::qWaitForWindowExposed(m_window))
            return nullptr;
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window))
            return nullptr;
        // The shell replaces the gate with a transition; a press before it has
        // come to rest lands on the page leaving.
        QQuickItem *button = test::waitForScreen(m_window, tab + "Button");
        if (!button)
            return nullptr;
        press(button);
        if (!QTest::qWaitFor([&] { return shown(tab); }, 5000))
            return nullptr;
        return find(tab);
    }
    // UTME's subject dashboard, reached by its card on the Home tab.
    QQuickItem *openSubjects()
    {
        if (!openTab("homeTab") || !QTest::qWaitFor([&] { return shown("examCard0"); }, 10000))
            return nullptr;
        press(find("examCard0"));
        if (!QTest::qWaitFor([&] { return shown("examDashboardScreen"); }, 5000))
            return nullptr;
        waitForStack();
        // The cards are built again as each subject's mastery arrives: a press
        // aimed at one before then may land on another.
        QQuickItem *page = find("examDashboardScreen");
        QObject *state = page->property("dashboardState").value<QObject *>();
        if (!state || !QTest::qWaitFor([&] { return !state->property("refreshing").toBool(); }, 10000))
            return nullptr;
        return page;
    }
    QQuickItem *find(const QString &name) const { return findItem(m_window->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    int count(const QString &name) const { return int(visibleNamed(m_window->contentItem(), name).size()); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name)
    {
        QList<QQuickItem *> out;
        if (!item || !item->isVisible())
            return out;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            out << visibleNamed(child, name);
        return out;
    }
    QList<QQuickItem *> cards() const
    {
        QList<QQuickItem *> out = visibleNamed(m_window->contentItem(), "masteryCard");
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return out;
    }
    QStringList cardTitles() const
    {
        QStringList out;
        for (QQuickItem *card : cards())
            out << card->property("modelData").toMap().value("title").toString();
        return out;
    }
    QString masteryOf(const QString &subject) const
    {
        for (QQuickItem *card : cards())
            if (card->property("modelData").toMap().value("title").toString() == subject)
                return findItem(card, "masteryText")->property("text").toString();
        return {};
    }
    void waitForStack() { test::waitForStack(m_window); }
    // Waits until the item can be pressed, then clicks it by the mouse, brought into view.
    void press(QQuickItem *item) { ZORVANE_PRESS(m_window, item); }
    // Pressed once ITEM has stopped moving: the subject dashboard's banner
    // shrinks as the page scrolls, and the cards are laid out again after it.
    void pressWhenStill(QQuickItem *item)
    {
        QVERIFY(item);
        test::bringIntoView(item);
        QPointF last(-1, -1);
        QTRY_VERIFY([&] {
            const QPointF at = item->mapToScene(QPointF(0, 0));
            const bool still = at == last;
            last = at;
            return still;
        }());
        press(item);
    }
    // Pull-to-refresh by dragging the page down past its top, or its F5 key.
    void refreshBy(const QString &how, QQuickItem *flick)
    {
        QVERIFY(flick);
        if (how == "key") {
            QTest::keyClick(m_window, Qt::Key_F5);
            return;
        }
        flick->setProperty("contentY", 0);
        const QPoint start = flick->mapToScene(QPointF(flick->width() / 2, 40)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(m_window, start + QPoint(0, dy), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(0, 300), 10);
    }

    test::DemoService m_service;
    QString m_origin;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    qint64 m_user = 0;
};

QTEST_MAIN(TstAnalyticsControls)
#include "tst_analytics_controls.moc"
