/*
 * Loads the question card in a real window and checks what is drawn and how it answers to mouse,
 * keyboard, reload and report. A QML text defined here holds question 5 of paper 44, and a local
 * server supplies a picture for each image request. Each test calls load(), finds items by object
 * name and waits for typesetting and images, which finish later. The origin, the asset source and
 * the link opener are static, so init() and cleanup() set and clear them around each test. A
 * window must not be torn down while images are still loading, so cleanup() waits for them first.
 */
#include "core/app/app_setup.h"
#include "core/services/api_service.h"
#include "core/widgets/image_tile_state.h"
#include "core/widgets/question_card_state.h"
#include "core/services/url_opener.h"
#include "core/theme/theme_controller.h"
#include "support/qml_warnings.h"
#include "support/qml_find.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A statically linked QML plugin has to be named in the program, or the linker may drop it and
// "import Zorvane" would fail at run time.
Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using test::ScriptedServer;

namespace {

// A window holding one card, the way screens hold it.
const char *kCardWindow = R"(
import QtQuick
import QtQuick.Controls
import Zorvane

ApplicationWindow {
    width: 900; height: 1400; visible: true
    property string communityGroupUrl: "https:\/\/chat.example/invite/zorvane"
    property var chosen: []
    property alias card: card
    NoticeHost {}
    QuestionCard {
        id: card
        anchors.fill: parent
        paperId: 44
        onSelect: (key) => { chosen = chosen.concat([key]); selected = key }
        question: ({
            "number": 5,
            "shared_stimulus": "Read the passage: the value of $x$ is given.",
            "question": "Find $x$ if \\(x^2=4\\) and \\[a \\\\ b\\]",
            "options": [ { "key": "A", "value": "$2$" }, { "key": "B", "value": "two" },
                         { "key": "", "value": "skipped" }, { "key": "C", "value": "$\\frac{1}{2$" },
                         { "key": "D", "value": "" } ]
        })
    }
    Column {
        objectName: "latexColumn"
        width: 400
        LatexView { objectName: "latexSub"; width: 400; text: "  x_1 + y " }
        LatexView { objectName: "latexAlign"; width: 400; text: "\\begin{align} a &= b \\end{align}" }
        LatexView { objectName: "latexWord"; width: 400; text: "Photosynthesis" }
        LatexView { objectName: "latexEmpty"; width: 400; text: "   " }
    }
}
)";

} // namespace

class TstQuestionCardUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; a
        // later call has no effect.
        QQuickStyle::setStyle("Material");
        app::loadFonts();
        QVERIFY(m_server.listen());
        // Made tall on purpose: at 300 pixels it is higher than either limit checked in
        // drawsEveryPart(), so both limits come into play.
        QImage picture(60, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        ScriptedServer::Reply png;
        png.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        png.body = m_png;
        // One reply serves all the images: it is registered by path, and the different "?url="
        // parts do not matter to it.
        m_server.on("GET", "/image-proxy", png);
    }
    void init()
    {
        // Called before the window is loaded, so that warnings raised while loading count as well.
        test::failOnQmlWarnings();
        m_env = std::make_unique<test::TestEnv>();
        m_server.clearRequests();
        // Points the image addresses at the local server; the cards build them from this origin.
        ApiService::setOrigin(m_server.origin());
        // The id 44 must match the paperId in the window's QML. Two entries belong to question 5,
        // one adds its option E and one belongs to question 6, so question 5 causes three image
        // requests and question 6 one.
        QuestionCardState::setAssetSource([](qint64 paperId) {
            if (paperId != 44)
                return Json::array();
            return Json::parse(R"([
                {"scope":"question","question_number":5,"asset_url":"https:\/\/c.test/q.png"},
                {"scope":"question","question_number":"5","asset_url":"https:\/\/c.test/q2.png"},
                {"scope":"option","question_number":5,"option_key":"e","asset_url":"https:\/\/c.test/e.png"},
                {"scope":"question","question_number":6,"asset_url":"https:\/\/c.test/other.png"}])");
        });
    }
    void cleanup()
    {
        // An image still on its way when the window goes keeps its request
        // alive past the end of the test.
        if (m_engine && !m_engine->rootObjects().isEmpty()) {
            auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
            // findAll() returns visible items only, so an empty list means that no spinner is
            // showing any more.
            QTRY_VERIFY(findAll(window, "imageSpinner").isEmpty());
        }
        // The engine goes first because it owns the window and its cards, which should not outlive
        // the environment, the asset source or the link handler.
        m_engine.reset();
        m_env.reset();
        QuestionCardState::setAssetSource({});
        UrlOpener::setHandler({});
    }

    void drawsEveryPart()
    {
        QQuickWindow *window = load();
        QVERIFY(window);
        QCOMPARE(find(window, "questionNumber")->property("text").toString(), QString("Question 5"));
        QVERIFY(find(window, "passageBox")->isVisible());
        // The text reaches the item with its formula marks intact. The expected string looks like
        // the QML source because both languages use the same backslash escapes.
        QCOMPARE(find(window, "questionText")->property("text").toString(),
                 QString("Find $x$ if \\(x^2=4\\) and \\[a \\\\ b\\]"));
        QVERIFY(find(window, "card_5_0"));

        // Rows A-D from the list (the empty key skipped) and E from the option image.
        for (const QString key : {"A", "B", "C", "D", "E"})
            QVERIFY2(find(window, "option_" + key), qPrintable(key));
        QVERIFY(!find(window, "option_F"));
        QVERIFY(!find(window, "optionText_D")->isVisible()); // empty text: the key alone
        // The formula that does not parse is drawn as an error, the rest typeset.
        QTRY_COMPARE_WITH_TIMEOUT(find(window, "optionText_C")->property("errorCount").toInt(), 1, 30000);
        // Formulas are typeset later, so the counts below mean something only once nothing is
        // pending; before that, an error count of 0 would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(find(window, "questionText")->property("pendingCount").toInt(), 0, 30000);
        QCOMPARE(find(window, "questionText")->property("errorCount").toInt(), 0);
        // Three formulas, one for each way of marking them: dollar signs, round brackets and
        // square brackets.
        QCOMPARE(find(window, "questionText")->property("formulaCount").toInt(), 3);

        // Two question images and one option image, each loaded and at most its height.
        QTRY_COMPARE(m_server.requestCount(), 3);
        // The request count alone says only that the server was asked; this waits until the
        // pictures have been decoded and shown.
        QTRY_COMPARE(findAll(window, "imagePicture").size(), 3);
        const QList<QQuickItem *> pictures = findAll(window, "imagePicture");
        QList<qreal> heights;
        for (QQuickItem *p : pictures)
            heights << p->height();
        // Sorted because the items come in tree order, and the check concerns the heights and not
        // which picture has which.
        std::sort(heights.begin(), heights.end());
        // The 300 pixel picture is cut down to 200 for each of the two question images and to 100
        // for the option image.
        QCOMPARE(heights, (QList<qreal>{100, 200, 200}));
        QVERIFY(m_server.requests().at(0).target.startsWith("/image-proxy?url=https%3A%2F%2Fc.test%2F"));

        // The LatexView rules.
        QObject *sub = find(window, "latexSub");
        // Text with an underscore counts as a formula: it is trimmed and wrapped in inline marks,
        // so "  x_1 + y " becomes \(x_1 + y\).
        QCOMPARE(sub->findChild<QObject *>("latexDocument")->property("text").toString(), QString("\\(x_1 + y\\)"));
        QVERIFY(sub->findChild<QQuickItem *>("latexDocument")->isVisible());
        // An environment such as align gets display marks on lines of their own around it instead
        // of the inline ones.
        QCOMPARE(find(window, "latexAlign")->findChild<QObject *>("latexDocument")->property("text").toString(),
                 QString("\\[\n\\begin{align} a &= b \\end{align}\n\\]"));
        QQuickItem *word = find(window, "latexWord");
        // A plain word skips typesetting: both child items exist, but only the plain one is
        // visible.
        QVERIFY(word->findChild<QQuickItem *>("latexPlain")->isVisible());
        QVERIFY(!word->findChild<QQuickItem *>("latexDocument")->isVisible());
        QCOMPARE(word->findChild<QObject *>("latexPlain")->property("text").toString(), QString("Photosynthesis"));
        // Blank text must take up no room at all, or an empty option would leave a gap.
        QCOMPARE(find(window, "latexEmpty")->height(), 0.0);

        // The student's text size reaches the question, its formulas and the
        // options, and the card grows to hold them.
        QQuickItem *question = find(window, "questionText");
        // Taken only after the formulas have been typeset; an earlier height could still change
        // and spoil both comparisons below.
        const qreal normalHeight = question->height();
        ThemeController::instance()->setTextScale(150);
        QCOMPARE(question->property("pixelSize").toInt(), 26);
        QCOMPARE(find(window, "optionText_A")->property("pixelSize").toInt(), 24);
        QCOMPARE(find(window, "questionNumber")->property("font").value<QFont>().pixelSize(), 30);
        // The new height arrives after the formulas are typeset again, hence the wait. The check
        // asks for more than 1.3 times the old height and not exactly 1.5, as wrapping and
        // rounding affect the result.
        QTRY_VERIFY(question->height() > normalHeight * 1.3);
        QCOMPARE(question->property("errorCount").toInt(), 0);
        // The controller is shared by the whole process, so the scale is put back; the wait then
        // proves that the card shrinks to the height it had.
        ThemeController::instance()->setTextScale(100);
        QTRY_COMPARE(question->height(), normalHeight);
    }

    void optionsByMouseAndKeyboard()
    {
        QQuickWindow *window = load();
        QVERIFY(window);
        QQuickItem *a = find(window, "option_A");
        // Mouse events take window coordinates, so the point is mapped from the row to the scene.
        // It lies 30 pixels in from the left edge, halfway down the row.
        QTest::mouseClick(window, Qt::LeftButton, {}, a->mapToScene(QPointF(30, a->height() / 2)).toPoint());
        QCOMPARE(window->property("chosen").toStringList(), QStringList{"A"});
        QVERIFY(a->property("chosen").toBool());

        // Arrows move between rows, Space and Enter choose.
        a->forceActiveFocus(Qt::TabFocusReason);
        // Focus starts on A, so two presses lead over B to C.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QVERIFY(find(window, "option_C")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        // Space has chosen C; this goes up to B and Return chooses that. With the mouse click on A
        // before, the record reads A, C, B.
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(window->property("chosen").toStringList(), (QStringList{"A", "C", "B"}));
        // The window's handler copies each chosen key into the card's selection, which holds one
        // key, so choosing B must clear C.
        QVERIFY(find(window, "option_B")->property("chosen").toBool());
        QVERIFY(!find(window, "option_C")->property("chosen").toBool());

        // Read-only: no row answers.
        QObject *card = window->property("card").value<QObject *>();
        card->setProperty("readOnly", true);
        QQuickItem *d = find(window, "option_D");
        QTest::mouseClick(window, Qt::LeftButton, {}, d->mapToScene(QPointF(30, d->height() / 2)).toPoint());
        d->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Space);
        // Neither the click nor the key press on D may add an entry, so the three earlier answers
        // remain.
        QCOMPARE(window->property("chosen").toStringList().size(), 3);
    }

    void reloadRebuildsAndRefetches()
    {
        QQuickWindow *window = load();
        QVERIFY(window);
        // Waits for the first three images before any reload, so that each round adds exactly
        // three requests to a settled count.
        QTRY_COMPARE(m_server.requestCount(), 3);
        for (int round = 1; round <= 2; ++round) {
            click(window, find(window, "reloadButton"));
            QTRY_VERIFY(find(window, QString("card_5_%1").arg(round)));
            // The old card must be gone and not merely hidden behind the new one, as the identity
            // in its name changes with each reload.
            QVERIFY(!find(window, QString("card_5_%1").arg(round - 1)));
            // Each rebuilt card fetches its images again: 6 requests in all after the first round
            // and 9 after the second.
            QTRY_COMPARE(m_server.requestCount(), 3 * (round + 1));
            QQuickItem *notice = nullptr;
            // The lookup sits inside the waited condition, so it is repeated on each try; the
            // notice may not exist yet at the first one.
            QTRY_VERIFY((notice = find(window, "noticeText")) && notice->isVisible());
            QCOMPARE(notice->property("text").toString(), QString("Reloading question components..."));
        }
        // Another question starts its count again.
        QObject *card = window->property("card").value<QObject *>();
        // The record has nothing but a number, so its four rows are blank and the one picture
        // comes from the asset of question 6.
        card->setProperty("question", QVariantMap{{"number", 6}});
        QTRY_VERIFY(find(window, "card_6_0"));
        QTRY_COMPARE(findAll(window, "imagePicture").size(), 1);
    }

    void reportOpensCommunityLink()
    {
        QList<QUrl> opened;
        // The handler refers to a local list, so it must not be called after this test; cleanup()
        // removes it.
        UrlOpener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QQuickWindow *window = load();
        QVERIFY(window);
        click(window, find(window, "reportButton"));
        // The card is given no link of its own in the QML, so the address comes from the window's
        // communityGroupUrl property.
        QCOMPARE(opened, QList<QUrl>{QUrl("https://chat.example/invite/zorvane")});
    }

private:
    // Returns the shown window, or null when the QML fails to load or the window is not exposed in
    // time; callers check for that first. The engine is kept in a member because it owns the
    // window, which would otherwise vanish when this function returns.
    QQuickWindow *load()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        app::prepareEngine(*m_engine);
        // The URL only gives the text a name and a base for relative addresses; no such file has
        // to exist.
        m_engine->loadData(kCardWindow, QUrl::fromLocalFile(QDir::temp().filePath("CardWindow.qml")));
        if (m_engine->rootObjects().isEmpty())
            return nullptr;
        auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }
    static void click(QQuickWindow *window, QQuickItem *item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Hidden items are found as well, which the checks for an invisible item depend on; findAll()
    // leaves them out.
    static QQuickItem *find(QQuickWindow *window, const QString &name) { return test::findItem(window->contentItem(), name); }
    // Walks the tree of visual children, where items made by a repeater are also found. The
    // function is held in a std::function so that it can call itself, and isVisible() is also
    // false for an item inside a hidden parent.
    static QList<QQuickItem *> findAll(QQuickWindow *window, const QString &name)
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name && item->isVisible())
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return out;
    }

    ScriptedServer m_server;
    QByteArray m_png;
    std::unique_ptr<test::TestEnv> m_env;
    // Declared last and therefore destroyed first, so a window that is still open goes before the
    // environment and the server it uses.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

QTEST_MAIN(TstQuestionCardUi)
#include "tst_question_card_ui.moc"
