// The whole journey by keyboard alone, on the shown window against the
// stand-in service: sign in, open Practice, pick a subject and a paper, start
// it, answer by the CBT keys, submit from the summary and reach the result.
// At every stop the control that has the focus carries the focus ring.
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "features/exam/session/exam_screen_state.h"
#include "support/app_window.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;

namespace {

QString describe(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    QStringList path;
    for (QQuickItem *i = item; i && path.size() < 4; i = i->parentItem())
        path << (i->objectName().isEmpty() ? QString::fromLatin1(i->metaObject()->className()) : i->objectName())
                    + (i->activeFocusOnTab() ? QStringLiteral(" (Tab stop)") : QString());
    return path.join(QStringLiteral(" < "));
}

// The item named NAME that holds the focus, itself or as an ancestor of it.
QQuickItem *focusedWithin(QQuickWindow *w, const QString &name)
{
    for (QQuickItem *i = w->activeFocusItem(); i; i = i->parentItem())
        if (i->objectName() == name)
            return i;
    return nullptr;
}

} // namespace

class TstKeyboardJourney : public QObject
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
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine, true);
        m_env.reset();
    }
    void cleanupTestCase() { m_service.stop(); }

    void signInToResult()
    {
        QVERIFY(openWindow(false, "loginScreen"));

        // Sign in.
        QVERIFY(tabTo("emailField"));
        test::typeText(m_window, "demo@zorvane.test");
        QVERIFY(tabTo("passwordField"));
        test::typeText(m_window, "demo-pass-2026");
        QVERIFY(press("loginButton", Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(visible("appShell"), 15000);
        test::waitForStack(m_window);

        // Practice, a subject, a paper.
        QVERIFY(press("practiceTabButton", Qt::Key_Return));
        QTRY_VERIFY(visible("practiceTab"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("subjectTile_Mathematics"), 15000);
        QVERIFY(press("subjectTile_Mathematics", Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(visible("paperListScreen"), 10000);
        test::waitForStack(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(visible("paperList"), 15000);
        QVERIFY(pressFirst("paperCard_", Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(visible("examIntroScreen"), 10000);
        test::waitForStack(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible("startButton") && findVisible("startButton")->isEnabled(), 15000);
        QVERIFY(press("startButton", Qt::Key_Space));

        // The exam by its keys: the first two answered, then the summary.
        QQuickItem *exam = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((exam = visible("examScreen")) && test::settled(exam), 15000);
        auto *state = exam->property("examState").value<ExamScreenState *>();
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->running(), 10000);
        QTest::keyClick(m_window, Qt::Key_A);
        QTRY_COMPARE(state->answeredCount(), 1);
        QTest::keyClick(m_window, Qt::Key_N);
        QTRY_COMPARE(state->currentIndex(), 1);
        QTest::keyClick(m_window, Qt::Key_B);
        QTRY_COMPARE(state->answeredCount(), 2);
        QTest::keyClick(m_window, Qt::Key_S);
        QTRY_VERIFY(visible("summaryDialogAccept"));
        QVERIFY(press("summaryDialogAccept", Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(visible("examResultScreen"), 20000);
    }

    // On the introduction Tab goes round its two buttons and nowhere else, each
    // time with the ring around it; Space on NEXT turns the page, and on the
    // last page leads to sign-in.
    void introductionTabStops()
    {
        QVERIFY(openWindow(true, "onboardingScreen"));
        QStringList stops;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            QTest::qWait(10);
            QQuickItem *f = m_window->activeFocusItem();
            const QString name = f ? f->objectName() : QString();
            QVERIFY2(name == "skipButton" || name == "mainButton", qPrintable("Tab stopped on " + describe(f)));
            QVERIFY(ringAround(f));
            stops << name;
        }
        QCOMPARE(stops.count("skipButton"), 3);
        QCOMPARE(stops.count("mainButton"), 3);
        QVERIFY(press("mainButton", Qt::Key_Space));
        QTRY_COMPARE(findVisible("pager")->property("currentIndex").toInt(), 1);
        QVERIFY(press("mainButton", Qt::Key_Space));
        QTRY_COMPARE(findVisible("pager")->property("currentIndex").toInt(), 2);
        QVERIFY(press("mainButton", Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(visible("loginScreen"), 10000);
    }

private:
    // The shown, active window at its first screen FIRST, with the introduction or without.
    bool openWindow(bool introduction, const QString &first)
    {
        m_window = test::openAppWindow(m_engine, {{QStringLiteral("showOnboarding"), introduction}});
        if (!m_window)
            return false;
        m_window->resize(1100, 760);
        if (!QTest::qWaitForWindowExposed(m_window))
            return false;
        m_window->requestActivate();
        if (!QTest::qWaitFor([&] { return visible(first) != nullptr; }))
            return false;
        test::waitForStack(m_window);
        return true;
    }
    // Pages, sheets and dialogs alike: the overlay lies under the content item too.
    QQuickItem *visible(const QString &name) const { return findVisible(name); }
    QQuickItem *findVisible(const QString &name) const { return zorvane::test::findVisible(m_window->contentItem(), name); }

    // Tab, as a student would, until the focus is on NAME; the focus ring
    // must then stand around it, inside the window.
    bool tabTo(const QString &name)
    {
        for (int i = 0; i < 120 && !focusedWithin(m_window, name); ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            QTest::qWait(10);
        }
        QQuickItem *target = focusedWithin(m_window, name);
        if (!target) {
            qWarning("Tab never reached %s; the focus is on %s", qPrintable(name), qPrintable(describe(m_window->activeFocusItem())));
            return false;
        }
        return ringAround(m_window->activeFocusItem());
    }
    bool press(const QString &name, Qt::Key key)
    {
        if (!tabTo(name))
            return false;
        QTest::keyClick(m_window, key);
        return true;
    }
    // The first item whose name starts with PREFIX that Tab reaches.
    bool pressFirst(const QString &prefix, Qt::Key key)
    {
        for (int i = 0; i < 120; ++i) {
            for (QQuickItem *f = m_window->activeFocusItem(); f; f = f->parentItem())
                if (f->objectName().startsWith(prefix)) {
                    if (!ringAround(m_window->activeFocusItem()))
                        return false;
                    QTest::keyClick(m_window, key);
                    return true;
                }
            QTest::keyClick(m_window, Qt::Key_Tab);
            QTest::qWait(10);
        }
        qWarning("Tab never reached a %s item; the focus is on %s", qPrintable(prefix), qPrintable(describe(m_window->activeFocusItem())));
        return false;
    }
    bool ringAround(QQuickItem *focused)
    {
        QObject *ring = m_window->findChild<QObject *>(QStringLiteral("focusRing"));
        auto *ringItem = qobject_cast<QQuickItem *>(ring);
        if (!ringItem) {
            qWarning("no focus ring in the window");
            return false;
        }
        const QPointF centre = focused->mapToScene(QPointF(focused->width() / 2, focused->height() / 2));
        const bool ok = QTest::qWaitFor([&] {
            const QRectF box = ringItem->mapRectToScene(QRectF(0, 0, ringItem->width(), ringItem->height()));
            return ringItem->isVisible() && box.contains(centre);
        }, 2000);
        if (!ok)
            qWarning("no focus ring around %s", qPrintable(describe(focused)));
        // A control the keyboard reached out of sight cannot be seen either.
        if (ok && !QRectF(0, 0, m_window->width(), m_window->height()).contains(centre)) {
            qWarning("%s has the focus outside the window", qPrintable(describe(focused)));
            return false;
        }
        return ok;
    }

    test::DemoService m_service;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(TstKeyboardJourney)
#include "tst_keyboard_journey.moc"
