// Every piece of text on the main screens, in both themes, against what is
// actually drawn behind it: the window is rendered, the ground under each
// text is read from the picture, and the text's own colour is measured
// against it. Body text needs 4.5:1; large text and icon glyphs 3:1.
#include "core/app/app_setup.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/theme/theme_controller.h"
#include "core/theme/zorvane_theme.h"
#include "features/exam/session/exam_screen_state.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/test_env.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;

namespace {

double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of a thin ring just outside the text's box is painted in:
// the ground, which an icon glyph may cover almost entirely inside its box.
QRgb groundIn(const QImage &image, QRect r)
{
    QHash<QRgb, int> counts;
    const QRect ring = r.adjusted(-3, -3, 3, 3);
    const auto count = [&](int x, int y) {
        if (image.rect().contains(x, y))
            ++counts[image.pixel(x, y) | 0xFF000000];
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        count(x, ring.top());
        count(x, ring.bottom());
    }
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        count(ring.left(), y);
        count(ring.right(), y);
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

qreal effectiveOpacity(QQuickItem *item)
{
    qreal o = 1;
    for (QQuickItem *i = item; i; i = i->parentItem())
        o *= i->opacity();
    return o;
}

bool enabledChain(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isEnabled())
            return false;
    return true;
}

// The part of the item's box that is drawn: clipping views around it cut it,
// so a row scrolled out of a list is not measured against the header above.
QRectF drawnBox(QQuickItem *item)
{
    QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *i = item->parentItem(); i; i = i->parentItem())
        if (i->clip())
            box &= i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    return box;
}

void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item || !item->isVisible() || item->opacity() <= 0.01)
        return;
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty())
        out << item;
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

struct Finding
{
    QString where;
    double ratio;
    double needed;
};

} // namespace

class TstContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void init()
    {
        test::failOnQmlWarnings();
        m_env = std::make_unique<test::TestEnv>();
        const QString signedIn = test::signInDemoAccount(true);
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine);
        m_env.reset();
    }
    void cleanupTestCase() { m_service.stop(); }

    void screens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Home, Practice, Analytics and Settings, then a paper in the exam with
    // its palette, calculator and summary, as a student meets them.
    void screens()
    {
        QFETCH(bool, dark);
        ThemeController::instance()->setMode(dark ? ThemeController::Dark : ThemeController::Light);
        m_window = test::openAppWindow(m_engine);
        QVERIFY(m_window);
        m_window->resize(1100, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(ZorvaneTheme::instance()->dark() == dark);
        QTest::qWait(800); // the palette's fade between modes
        QList<Finding> failures;

        QTRY_VERIFY_WITH_TIMEOUT(shown("dashboardFlick"), 15000);
        measure("home", failures);
        for (const char *tab : {"practice", "analytics", "settings"}) {
            ZORVANE_CLICK(m_window, shown(QString(tab) + "TabButton"));
            QTRY_VERIFY(shown(QString(tab) + "Tab"));
            QTest::qWait(1500); // its data in and the tab's fade over
            measure(tab, failures);
            if (QString(tab) == "practice") {
                // The post-UTME choice brings its own card, selector and hues.
                ZORVANE_CLICK(m_window, shown("examChoice_POST-UTME"));
                QTRY_VERIFY(shown("universitySelector"));
                QTest::qWait(1000);
                measure("practice post-UTME", failures);
            }
        }

        // A paper list's "Download all papers" on its card, and the Post-UTME
        // setup's guidance box: the panels alone, which follow the theme.
        Navigator::instance()->pushAndRemoveAll("paperList", {{"examBody", "UTME"}, {"subject", "Physics"}});
        QTRY_VERIFY_WITH_TIMEOUT(shown("downloadAllButton") && shown("downloadAllButton")->isEnabled(), 10000);
        QTest::qWait(800);
        measure("paper list", failures, shown("downloadAllPanel"));
        saveShot(dark ? "contrast-paper-list-dark" : "contrast-paper-list-light");
        Navigator::instance()->pushAndRemoveAll("postUtmeMockSetup", {{"university", "UNIZOR"}});
        QTRY_VERIFY_WITH_TIMEOUT(shown("guidanceCard"), 10000);
        QTest::qWait(1000);
        measure("post-UTME guidance", failures, shown("guidanceCard"));
        // Its start button cannot be pressed yet, so its label is not held to a
        // ratio; but the button keeps to the theme: a fill darker than its label
        // on the dark page, lighter on the light one, never a glaring patch.
        QQuickItem *start = shown("startMockButton");
        QVERIFY(start);
        QVERIFY(!start->isEnabled());
        test::bringIntoView(start);
        QTest::qWait(300);
        {
            const QImage image = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
            const qreal dpr = image.width() / qreal(m_window->width());
            saveShot(dark ? "contrast-post-utme-setup-dark" : "contrast-post-utme-setup-light", image);
            const QRgb fill = image.pixel((start->mapToScene(QPointF(start->width() / 2, 5)) * dpr).toPoint());
            auto *label = qvariant_cast<QQuickItem *>(start->property("contentItem"));
            QVERIFY(label);
            const QRgb ink = label->property("color").value<QColor>().rgb();
            QVERIFY2(dark ? luminance(fill) < luminance(ink) : luminance(fill) > luminance(ink),
                     qPrintable(QStringLiteral("disabled start button: %1 on %2").arg(QColor(ink).name(), QColor(fill).name())));
            // Panels and buttons take the page's side too: a dark fill on the dark page.
            QQuickItem *guidance = shown("guidanceCard");
            QVERIFY(guidance);
            for (const auto &[what, at] : {std::pair{"disabled start button", fill},
                                           {"guidance box", image.pixel((guidance->mapToScene(QPointF(guidance->width() / 2, 3)) * dpr).toPoint())}})
                QVERIFY2(dark ? luminance(at) < 0.2 : luminance(at) > 0.5,
                         qPrintable(QStringLiteral("%1 filled %2 on the %3 page").arg(what, QColor(at).name(), dark ? "dark" : "light")));
        }

        const PaperPtr paper = test::await(ApiService::fetchPaper(1104));
        QVERIFY(paper);
        Navigator::instance()->pushAndRemoveAll("examDashboard", {{"examBody", paper->examBody}});
        QTest::qWait(1200);
        measure("subject dashboard", failures);
        Navigator::instance()->push("exam", {{"paper", QVariant::fromValue(PaperRef(paper))}});
        QQuickItem *exam = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((exam = shown("examScreen")) && test::settled(exam), 10000);
        auto *state = exam->property("examState").value<ExamScreenState *>();
        QTRY_VERIFY(state->running());
        state->choose("A");
        state->toggleFlag();
        state->next();
        QTest::qWait(600);
        measure("exam", failures);
        // A popup is measured alone: what lies under its dim is not for reading.
        state->setCalculatorOpen(true);
        QTest::qWait(600);
        QQuickItem *calculator = popupItem(exam, "calculatorPanel");
        QVERIFY(calculator);
        measure("calculator", failures, calculator);
        state->setCalculatorOpen(false);
        state->reviewBeforeSubmitting();
        QTest::qWait(600);
        QQuickItem *summary = popupItem(exam, "summaryDialog");
        QVERIFY(summary);
        measure("review summary", failures, summary);
        state->closeDialog();

        // Each finding goes out on its own line as well: a failure message is
        // cut short after a few hundred characters, and the list can be long.
        QStringList lines;
        for (const Finding &f : failures) {
            lines << QStringLiteral("%1: %2:1, needs %3:1").arg(f.where).arg(f.ratio, 0, 'f', 2).arg(f.needed);
            qInfo().noquote() << lines.last();
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 texts below their contrast:\n").arg(failures.size())
                                                 + lines.join('\n')));
        QVERIFY2(m_measured > 60, qPrintable(QString("only %1 texts measured").arg(m_measured)));
    }

    // The shade a categorical hue is given to read on its ground: enough
    // contrast, the same hue, moved away from the ground, and no further than
    // needed (a step back towards the hue would fall short).
    void readableShade_data()
    {
        QTest::addColumn<QColor>("hue");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("ratio");
        QTest::newRow("orange glyph on its light tint") << QColor(QRgb(0xFF9800)) << QColor(QRgb(0xFFF4E5)) << 3.0;
        QTest::newRow("amber glyph on its light tint") << QColor(QRgb(0xFFC107)) << QColor(QRgb(0xFFF8E6)) << 3.0;
        QTest::newRow("grey glyph on its light tint") << QColor(QRgb(0x9E9E9E)) << QColor(QRgb(0xF5F5F5)) << 3.0;
        QTest::newRow("blue label on its light tint") << QColor(QRgb(0x2196F3)) << QColor(QRgb(0xE2EFFC)) << 4.5;
        QTest::newRow("purple label on its dark tint") << QColor(QRgb(0x9C27B0)) << QColor(QRgb(0x221428)) << 4.5;
        QTest::newRow("black glyph on a dark card") << QColor(QRgb(0x000000)) << QColor(QRgb(0x211F26)) << 3.0;
        QTest::newRow("ink already readable") << QColor(QRgb(0x2D3142)) << QColor(QRgb(0xFFFFFF)) << 4.5;
    }
    void readableShade()
    {
        QFETCH(QColor, hue);
        QFETCH(QColor, ground);
        QFETCH(double, ratio);
        const QColor shade = ZorvaneTheme::readableOn(hue, ground, ratio);
        QVERIFY2(contrast(shade.rgb(), ground.rgb()) >= ratio,
                 qPrintable(QStringLiteral("%1 on %2").arg(shade.name(), ground.name())));
        if (contrast(hue.rgb(), ground.rgb()) >= ratio * 1.01) {
            QCOMPARE(shade, hue);
            return;
        }
        if (hue.hslHue() >= 0)
            QVERIFY(std::abs(shade.hslHue() - hue.hslHue()) <= 2);
        const bool lightGround = luminance(ground.rgb()) > 0.18;
        QVERIFY(lightGround ? shade.lightnessF() < hue.lightnessF() : shade.lightnessF() > hue.lightnessF());
        const float back = shade.lightnessF() + (lightGround ? 0.01f : -0.01f);
        const QColor nearer = QColor::fromHslF(std::max(0.f, hue.hslHueF()), hue.hslSaturationF(), back);
        QVERIFY2(contrast(nearer.rgb(), ground.rgb()) < ratio * 1.01, qPrintable(shade.name() + " is shaded further than needed"));
    }

private:
    static QQuickItem *popupItem(QQuickItem *screen, const char *name)
    {
        QObject *popup = screen->findChild<QObject *>(name);
        auto *content = popup ? qvariant_cast<QQuickItem *>(popup->property("contentItem")) : nullptr;
        return content ? content->parentItem() : nullptr;
    }
    void measure(const QString &screen, QList<Finding> &failures, QQuickItem *root = nullptr)
    {
        const QImage image = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.width() / qreal(m_window->width());
        QList<QQuickItem *> texts;
        collectTexts(root ? root : m_window->contentItem(), texts);
        for (QQuickItem *t : texts) {
            const QColor colour = t->property("color").value<QColor>();
            const qreal opacity = effectiveOpacity(t);
            // Faint marks behind a title are decoration, and a control that
            // cannot be used need not stand out.
            if (colour.alphaF() * opacity < 0.35 || !enabledChain(t))
                continue;
            const QRectF box = drawnBox(t);
            const QRect px = QRectF(box.x() * dpr, box.y() * dpr, box.width() * dpr, box.height() * dpr).toAlignedRect();
            if (px.width() < 2 || px.height() < 2 || !image.rect().intersects(px))
                continue;
            const QRgb ground = groundIn(image, px);
            const QRgb ink = test::over(colour, opacity, ground);
            const QFont font = t->property("font").value<QFont>();
            const bool glyph = font.family() == ZorvaneTheme::instance()->iconFontFamily();
            const int size = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 4 / 3);
            const bool large = size >= 24 || (size >= 19 && font.weight() >= QFont::DemiBold);
            const double needed = glyph || large ? 3.0 : 4.5;
            const double ratio = contrast(ink, ground);
            ++m_measured;
            if (ratio + 0.005 < needed) {
                const QString name = t->objectName().isEmpty() ? t->property("text").toString().left(40) : t->objectName();
                failures << Finding{QStringLiteral("%1 (%2) \"%3\" %4 on %5")
                                        .arg(screen, ZorvaneTheme::instance()->dark() ? "dark" : "light", name,
                                             QColor(ink).name(), QColor(ground).name()),
                                    ratio, needed};
            }
        }
    }
    QQuickItem *shown(const QString &name) const { return test::findVisible(m_window->contentItem(), name); }
    // With ZORVANE_SHOT_DIR set, the window as measured is kept there to look at.
    void saveShot(const QString &name, QImage image = {}) const
    {
        const QString dir = qEnvironmentVariable("ZORVANE_SHOT_DIR");
        if (dir.isEmpty())
            return;
        (image.isNull() ? m_window->grabWindow() : image).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    test::DemoService m_service;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    int m_measured = 0;
};

QTEST_MAIN(TstContrast)
#include "tst_contrast.moc"
