// Loads the real interface offscreen and walks hub -> paper list -> loader ->
// intro -> exam, failing on any QML warning along the way.
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "support/qml_warnings.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// The QML module is linked in statically, and nothing in the C++ refers to its plugin class. This
// macro makes that reference; without it the linker may drop the plugin and the engine could not
// import the module.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::findItem;
using zorvane::test::ScriptedServer;

// Each slot starts from a fresh environment, scripted server and engine, so no test leans on
// another's routes or replies. A test scripts its replies first, then opens the window with
// load(), moves by pushing routes on the Navigator singleton and polls the item tree until the
// expected page shows.
class TstCatalogueUi : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class. The style has to be chosen before any QML that imports Qt
    // Quick Controls is loaded, since it cannot be changed afterwards.
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        app::loadFonts();
    }
    void init()
    {
        test::failOnQmlWarnings();
        QVERIFY(test::startScriptedService(m_env, m_server));
        // Stored before any window opens, so that the interface finds a session token when it
        // starts.
        test::await(TokenStore::save(QStringLiteral("tok")));
        // Baseline replies for the practice hub. Two tests script one of these paths again with a
        // different reply and count on the later one taking effect.
        m_server->onJson("GET", "/api/subjects/UTME", 200, R"(["Physics","Mathematics"])");
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"UNIZOR":{}})");
    }
    void cleanup()
    {
        // The engine goes first because its live QML objects may still be using the server and the
        // environment. The order is the reverse of the one in which they were built.
        m_engine.reset();
        m_server.reset();
        m_env.reset();
    }

    void road()
    {
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", 200, R"([{"id":21,"year":2020,"duration_minutes":25}])");
        m_server->onJson("GET", "/api/paper/21", 200,
                         R"({"meta":{"id":21,"exam_body":"UTME","subject":"Physics","year":2020},"sections":[{"questions":[{"number":1}]}]})");
        m_server->onJson("GET", "/api/paper/21/paper_assets", 200, R"({"assets":[]})");
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll(QStringLiteral("practice"));
        // Page changes are asynchronous, so the checks after a navigation poll with QTRY macros
        // instead of testing once.
        QTRY_VERIFY(find(window, "practiceHubScreen"));
        // Two tiles plus the repeater itself.
        QTRY_COMPARE(find(window, "subjectGrid")->childItems().size(), 3);

        nav->push(QStringLiteral("paperList"), {{"examBody", "UTME"}, {"subject", "Physics"}});
        QTRY_VERIFY(visible(window, "paperListBar"));
        nav->push(QStringLiteral("examLoader"), {{"paperId", 21}});
        QTRY_VERIFY(visible(window, "examIntroTitle"));
        QCOMPARE(find(window, "examIntroTitle")->property("text").toString(), QStringLiteral("Physics • UTME • 2020"));
        QVERIFY(!find(window, "cannotStart")->property("visible").toBool());
        // Three routes were pushed, yet the loader is not among them: examIntro took the place of
        // examLoader, so going back from the intro leads to the list and not to a second load.
        QCOMPARE(nav->routes(), (QStringList{"practice", "paperList", "examIntro"}));

        // The mock-mode switch turns on under a click, and its knob is drawn in
        // the accent where it now sits, by any renderer.
        QTRY_VERIFY(test::settled(find(window, "examIntroScreen")));
        QQuickItem *mockSwitch = find(window, "mockSwitch");
        QVERIFY(!mockSwitch->property("checked").toBool());
        ZORVANE_CLICK(window, mockSwitch);
        QTRY_VERIFY(mockSwitch->property("checked").toBool());
        QQuickItem *knob = find(window, "mockSwitchKnob");
        // The knob slides, so its end position is awaited before a pixel is sampled. On a track 52
        // wide with a knob 28 wide it would come to rest at x = 24.
        QTRY_COMPARE(knob->x(), knob->parentItem()->width() - knob->width());
        const QPoint centre = knob->mapToScene(QPointF(knob->width() / 2, knob->height() / 2)).toPoint();
        QVERIFY(test::samePaint(window->grabWindow().pixelColor(centre), knob->property("color").value<QColor>()));

        // Emits the signal directly instead of sending a mouse event, so this step does not depend
        // on where the button is or whether it is covered.
        QMetaObject::invokeMethod(find(window, "startButton"), "clicked");
        QTRY_VERIFY(find(window, "examScreen"));
        QCOMPARE(nav->routes(), (QStringList{"practice", "paperList", "exam"}));
    }

    // Both rows ask for the same list and differ in the reply: an empty array is a success with
    // its own page, while a 500 shows the message taken from the reply body.
    void listPages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 200 << QByteArray("[]") << "paperListEmptyText"
                               << "We haven't uploaded any past papers for Physics yet. Please check back later!";
        QTest::newRow("error") << 500 << QByteArray(R"({"message":"Server exploded"})") << "paperListErrorText" << "Server exploded";
    }
    void listPages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, page);
        m_server->onJson("GET", "/api/papers/subject/Physics/WAEC", status, body);
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("paperList"), {{"examBody", "WAEC"}, {"subject", "Physics"}});
        QTRY_VERIFY(visible(window, page));
        QTEST(find(window, page)->property("text").toString(), "text");
    }

    // The reply has neither sections nor questions. The intro still opens for such a paper, but
    // shows the cannotStart item and keeps the start button disabled.
    void paperWithoutQuestionsCannotStart()
    {
        m_server->onJson("GET", "/api/paper/5", 200, R"({"id":5,"subject":"Art","year":2015})");
        m_server->onJson("GET", "/api/paper/5/paper_assets", 200, R"({"assets":[]})");
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("examLoader"), {{"paperId", 5}});
        QTRY_VERIFY(visible(window, "cannotStart"));
        QVERIFY(!find(window, "startButton")->property("enabled").toBool());
    }

    void loaderFailureNoticeOnList()
    {
        m_server->onJson("GET", "/api/papers/subject/Physics/UTME", 200, R"([{"id":404,"year":2020}])");
        m_server->onJson("GET", "/api/paper/404", 404, R"({"message":"Paper not found"})");
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("paperList"), {{"examBody", "UTME"}, {"subject", "Physics"}});
        QTRY_VERIFY(visible(window, "paperListBar"));
        // An item can count as visible while its page is still sliding in, so the list gets a
        // fixed pause before the next push.
        QTest::qWait(500);
        Navigator::instance()->push(QStringLiteral("examLoader"), {{"paperId", 404}});
        // The failed load takes the loader off the stack by itself, leaving the list as the only
        // route.
        QTRY_COMPARE(Navigator::instance()->routes(), QStringList{"paperList"});
        QQuickItem *notice = nullptr;
        // The lookup is part of the polled condition, so each retry searches again; a single
        // earlier lookup could return null for a notice that has not been created yet.
        QTRY_VERIFY((notice = findItem(window->contentItem(), QStringLiteral("noticeText"))) && notice->isVisible());
        // The notice carries a fixed text, not the "Paper not found" sent by the server.
        QCOMPARE(notice->property("text").toString(), QStringLiteral("Failed to load exam paper"));
    }

    // The sheet closes once a university is chosen, and a drag up from the
    // bottom edge of a later screen does not pull it back over that screen.
    void universitySheetClosesAndStaysWithItsButton()
    {
        // Markup in a name from the service is shown as written, not obeyed.
        m_server->onJson("GET", "/api/post-utme/patterns", 200, R"({"<font size=7>UNIZOR</font>":{}})");
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll(QStringLiteral("practice"));
        // The page the window opened on stays until its exit transition ends;
        // the hub takes clicks once it has slid in. The gate it replaced builds
        // no shell (and no practice hub of its own) on its way out.
        QTRY_VERIFY(test::settled(find(window, "practiceHubScreen")));
        QVERIFY(!find(window, "appShell"));
        QTRY_VERIFY(visible(window, "examChoice_POST-UTME"));
        click(window, find(window, "examChoice_POST-UTME"));
        QTRY_VERIFY(visible(window, "universityPicker"));
        click(window, find(window, "universityPicker"));
        QObject *sheet = nullptr;
        // The sheet is held as a QObject and found through the hub's object children, because a Qt
        // Quick Controls popup is not itself a QQuickItem.
        QTRY_VERIFY((sheet = find(window, "practiceHubScreen")->findChild<QObject *>(QStringLiteral("universitySheet")))
                    && sheet->property("opened").toBool());
        QQuickItem *choice = nullptr;
        QTRY_VERIFY((choice = find(window, "university_0")) && choice->isVisible());
        QQuickItem *name = findItem(choice, QStringLiteral("universityName"));
        QVERIFY(name);
        // One line of text is lower than twice the font's pixel size, for example under 32 for a
        // 16 pixel font. Enlarged or wrapped text would exceed that. The width check below
        // complements it: the name with its tags written out is long.
        QVERIFY2(name->property("contentHeight").toReal() < 2 * name->property("font").value<QFont>().pixelSize(),
                 qPrintable(QString::number(name->property("contentHeight").toReal())));
        QVERIFY(name->property("contentWidth").toReal() > 150);
        test::shoot(window, QStringLiteral("practice-hub-sheet-open"), false);
        click(window, choice);
        QTRY_COMPARE(nav->routes(), (QStringList{"practice", "postUtmeMockSetup"}));
        // The hub is still on the stack beneath the new screen, so the sheet pointer taken earlier
        // is still used here.
        QTRY_VERIFY(!sheet->property("visible").toBool());
        test::shoot(window, QStringLiteral("practice-hub-sheet-closed-after-choice"));

        const int x = window->width() / 2;
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(x, window->height() - 2));
        // With a window 900 high the pointer moves from y = 890 to 310 in 30 steps of 20, each
        // after 10 ms, so it reads as a drag and not as a jump.
        for (int y = window->height() - 10; y > window->height() / 3; y -= 20)
            QTest::mouseMove(window, QPoint(x, y), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(x, window->height() / 3));
        // The next checks expect that nothing happens. A polling check would pass at once, so the
        // sheet is first given time to appear.
        QTest::qWait(400);
        QVERIFY(!sheet->property("visible").toBool());
        // Position runs from 0 for closed to 1 for open, so this also catches a sheet that was
        // pulled out only part of the way.
        QCOMPARE(sheet->property("position").toReal(), 0.0);
    }

    void mockSetupCanBeLeftWhileSubjectsLoad()
    {
        ScriptedServer::Reply hang;
        // The subjects request never gets its answer, which holds the setup screen in its loading
        // state long enough to press the back button there.
        hang.hang = true;
        m_server->on("GET", "/api/subjects/UTME", hang);
        QQuickWindow *window = load();
        QVERIFY(window);
        Navigator *nav = Navigator::instance();
        nav->pushAndRemoveAll(QStringLiteral("practice"));
        nav->push(QStringLiteral("utmeMockSetup"));
        QVERIFY(test::waitForScreen(window, QStringLiteral("setupLoadingBack")));
        click(window, find(window, "setupLoadingBack"));
        QTRY_COMPARE(nav->routes(), QStringList{"practice"});
    }

private:
    // Clicks the middle of the item in window coordinates. A null item fails the test here, but
    // QVERIFY returns only from this helper, so the caller carries on with its next line.
    static void click(QQuickWindow *window, QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QQuickWindow *load()
    {
        return test::openAppWindow(m_engine);
    }
    static QQuickItem *find(QQuickWindow *window, const char *name) { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    static QQuickItem *find(QQuickWindow *window, const QString &name) { return findItem(window->contentItem(), name); }
    // A missing item counts as not visible, which lets callers poll for pages that are still being
    // built. isVisible() also takes hidden parents into account, but not opacity or position on
    // the screen.
    static bool visible(QQuickWindow *window, const QString &name)
    {
        QQuickItem *item = find(window, name);
        return item && item->isVisible();
    }

    // Members are destroyed in reverse order of declaration, so the engine still goes before the
    // server and the environment if cleanup() has not reset them.
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstCatalogueUi)
#include "tst_catalogue_ui.moc"
