// Every control of the Settings tab and its Downloads page, pressed with the
// mouse on the shown window against the stand-in service, each checked by what
// the student then sees: the sheet or dialog, the page, the theme, the list.
#include "core/app/app_setup.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/paper_cache_store.h"
#include "core/services/preferences.h"
#include "core/services/service_link.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/theme/theme_controller.h"
#include "core/theme/zorvane_theme.h"
#include "features/settings/licences_screen_state.h"
#include "core/services/url_opener.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/demo_service.h"
#include "support/qml_find.h"
#include "support/qml_press.h"
#include "support/qml_warnings.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QScopeGuard>
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QFileInfo>
#include <QtTest>
#include <algorithm>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;
using zorvane::test::await;
using zorvane::test::findItem;

namespace {

constexpr qint64 kPaper = 1000;      // a UTME paper of the stand-in's catalogue
constexpr qint64 kOtherPaper = 1101; // UTME Biology 2020
const QString kGroupUrl = QStringLiteral("https://chat.example.test/invite/abc");
const QString kNoService = QStringLiteral("http://127.0.0.1:1");
const QColor kLightPage(0xF8, 0xF9, 0xFE);
const QColor kDarkPage(0x14, 0x12, 0x18);

} // namespace

class TstSettingsControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString started = test::startInterfaceTests(m_service);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_origin = ApiService::origin();
    }
    void init()
    {
        test::failOnQmlWarnings();
        m_env = std::make_unique<test::TestEnv>();
        ApiService::setOrigin(m_origin);
        ServiceLink::resetForTest();
        AppSession::reset();
        const QString signedIn = test::signInDemoAccount();
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        m_opened.clear();
        m_linksOpen = true;
        UrlOpener::setHandler([this](const QUrl &url) {
            m_opened << url;
            return m_linksOpen;
        });
    }
    void cleanup()
    {
        test::closeAppWindow(m_engine);
        ThemeController::instance()->setModeByName(QStringLiteral("light"));
        UrlOpener::setHandler(nullptr);
        ApiService::setOrigin(m_origin);
        ServiceLink::resetForTest();
        AppSession::reset();
        m_env.reset();
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    // The tiles that open something over the page or in place of it.
    void tiles_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("popup"); // the sheet or dialog it opens, if any
        QTest::addColumn<QString>("route"); // the page it opens, if any
        QTest::newRow("dark mode") << "themeTile" << "themeSheet" << "";
        QTest::newRow("logout") << "logoutTile" << "logoutSheet" << "";
        QTest::newRow("about") << "aboutTile" << "aboutDialog" << "";
        QTest::newRow("downloads") << "downloadsTile" << "" << "downloads";
    }
    void tiles()
    {
        QFETCH(QString, tile);
        QFETCH(QString, popup);
        QFETCH(QString, route);
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        const QString shellRoute = Navigator::instance()->currentRoute();
        // A closed sheet is not built with the page, only when it first opens.
        for (const char *other : {"themeSheet", "logoutSheet", "aboutDialog"})
            QVERIFY2(!settings->findChild<QObject *>(other), other);

        press(find(tile));
        if (!popup.isEmpty()) {
            QObject *opened = nullptr;
            QTRY_VERIFY((opened = settings->findChild<QObject *>(popup)) && opened->property("opened").toBool());
            QCOMPARE(Navigator::instance()->currentRoute(), shellRoute);
        }
        if (!route.isEmpty()) {
            QTRY_COMPARE(Navigator::instance()->currentRoute(), route);
            QTRY_VERIFY(shown("downloadsScreen"));
        }
    }

    // The group link goes to the desktop with the invitation mode; when
    // nothing takes it, the student is told instead of nothing happening.
    void communityTile_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("opened") << true;
        QTest::newRow("no application for it") << false;
    }
    void communityTile()
    {
        QFETCH(bool, accepted);
        m_linksOpen = accepted;
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        press(find("communityTile"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.constFirst(), QUrl(kGroupUrl + "?mode=gi_t"));
        if (accepted) {
            QTest::qWait(250);
            QVERIFY(!shown("noticeText"));
        } else {
            QTRY_VERIFY(shown("noticeText"));
            QCOMPARE(find("noticeText")->property("text").toString(), QStringLiteral("Could not open WhatsApp. Please ensure it is installed."));
        }
    }

    void themeOptions_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QColor>("page");
        QTest::newRow("light") << "dark" << "mode_light" << kLightPage;
        QTest::newRow("dark") << "light" << "mode_dark" << kDarkPage;
        // No desktop preference is published offscreen, so the system's is light.
        QTest::newRow("system") << "dark" << "mode_system" << kLightPage;
    }
    void themeOptions()
    {
        QFETCH(QString, before);
        QFETCH(QString, option);
        QFETCH(QColor, page);
        ThemeController::instance()->setModeByName(before);
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        press(find("themeTile"));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = settings->findChild<QObject *>("themeSheet")) && sheet->property("opened").toBool());
        QQuickItem *choice = findItem(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), option);
        QVERIFY(choice);
        QVERIFY(!choice->property("selected").toBool());

        press(choice);
        const QString mode = option.mid(5);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(ThemeController::instance()->currentModeName(), mode);
        QTRY_COMPARE(m_window->color(), page);
        QVERIFY(choice->property("selected").toBool());
        QCOMPARE(Preferences::getString("theme_mode").value_or(QString()), mode);
    }

    // The text size steps by ten between 90 % and 150 %: each press shows the
    // new size, draws the sample (a formula in it) at that size and is kept;
    // at either end its button gives way. A stored size out of range or
    // unreadable is brought back into it at the next start.
    void textSize()
    {
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        QCOMPARE(ThemeController::instance()->textScale(), 100);
        QQuickItem *sample = find("textSizeSample");
        QVERIFY(sample);
        QCOMPARE(sample->property("pixelSize").toInt(), 17);
        QTRY_COMPARE(sample->property("formulaCount").toInt(), 2);

        for (int expected : {110, 120, 130, 140, 150}) {
            press(find("textLargerButton"));
            QTRY_COMPARE(find("textScaleValue")->property("text").toString(), QString("%1%").arg(expected));
        }
        QVERIFY(!find("textLargerButton")->isEnabled());
        QCOMPARE(sample->property("pixelSize").toInt(), 26);
        QTRY_COMPARE(sample->property("pendingCount").toInt(), 0);
        QCOMPARE(sample->property("errorCount").toInt(), 0);
        QCOMPARE(Preferences::getString("question_text_scale").value_or(QString()), QString("150"));

        for (int i = 0; i < 6; ++i)
            press(find("textSmallerButton"));
        QTRY_COMPARE(find("textScaleValue")->property("text").toString(), QString("90%"));
        QVERIFY(!find("textSmallerButton")->isEnabled());
        QCOMPARE(sample->property("pixelSize").toInt(), 15);

        ThemeController *theme = ThemeController::instance();
        for (const auto &[stored, loaded] : {std::pair{"400", 150}, {"-5", 90}, {"125", 125}, {"large", 100}}) {
            Preferences::setString("question_text_scale", stored);
            theme->load();
            QCOMPARE(theme->textScale(), loaded);
        }
        theme->enlargeText(); // from 100: no size in between is skipped or repeated
        QCOMPARE(theme->textScale(), 110);
        theme->setTextScale(125);
        theme->shrinkText();
        QCOMPARE(theme->textScale(), 120);
        theme->setTextScale(100);
    }

    // Only the confirming button signs out; the others, Escape and a press
    // beside the sheet leave the student where they were.
    void logoutSheet_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("close") << "closeLogoutSheet" << false;
        QTest::newRow("cancel") << "cancelLogout" << false;
        QTest::newRow("Escape") << "" << false;
        QTest::newRow("press above the sheet") << "outside" << false;
        QTest::newRow("logout") << "confirmLogout" << true;
    }
    void logoutSheet()
    {
        QFETCH(QString, button);
        QFETCH(bool, signedOut);
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        const QString shellRoute = Navigator::instance()->currentRoute();
        press(find("logoutTile"));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = settings->findChild<QObject *>("logoutSheet")) && sheet->property("opened").toBool());

        if (button.isEmpty())
            QTest::keyClick(m_window, Qt::Key_Escape);
        else if (button == "outside")
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(m_window->width() / 2, 20));
        else
            press(findItem(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), button));
        if (signedOut) {
            QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("login"));
            QTRY_VERIFY(shown("loginScreen"));
            QCOMPARE(Navigator::instance()->depth(), 1);
            QCOMPARE(await(TokenStore::read()).value_or(QString()), QString());
        } else {
            QTRY_VERIFY(!sheet->property("visible").toBool());
            QCOMPARE(Navigator::instance()->currentRoute(), shellRoute);
            QVERIFY(settings->isVisible());
            QVERIFY(!await(TokenStore::read()).value_or(QString()).isEmpty());
        }
    }

    void aboutDialogCloses_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void aboutDialogCloses()
    {
        QFETCH(QString, mode);
        ThemeController::instance()->setModeByName(mode);
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        press(find("aboutTile"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = settings->findChild<QObject *>("aboutDialog")) && dialog->property("opened").toBool());
        // Drawn as a solid card, whatever the renderer: the page does not show
        // through beside the text.
        auto *card = qvariant_cast<QQuickItem *>(dialog->property("background"));
        QVERIFY(card);
        const QPoint inside = card->mapToScene(QPointF(8, card->height() / 2)).toPoint();
        const QImage shot = m_window->grabWindow();
        QVERIFY(test::samePaint(shot.pixelColor(inside), card->property("color").value<QColor>()));
        // The page around it is dimmed with the theme's scrim, never lightened.
        const QColor dimmed(test::over(ZorvaneTheme::instance()->scrim(), 1.0, ZorvaneTheme::instance()->pageBackground().rgb()));
        QVERIFY(test::samePaint(shot.pixelColor(4, m_window->height() / 2), dimmed));
        const QString version = findItem(qvariant_cast<QQuickItem *>(dialog->property("contentItem")), "aboutVersion")
                                    ->property("text").toString();
        QVERIFY2(version.size() > QStringLiteral("Version ").size(), qPrintable(version));
        // The service in use, as the requests see it.
        const QString service = findItem(qvariant_cast<QQuickItem *>(dialog->property("contentItem")), "aboutService")
                                    ->property("text").toString();
        QVERIFY2(!ApiService::origin().isEmpty(), "no service origin in use");
        QCOMPARE(service, QStringLiteral("Service: %1 (on this computer)").arg(ApiService::origin()));

        press(buttonWithText(qvariant_cast<QQuickItem *>(dialog->property("footer")), QStringLiteral("Close")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(settings->isVisible());
    }

    // About's "Open log folder" hands the data folder, where zorvane.log is
    // written, to the desktop; a folder that is not there is said, not ignored.
    void openLogFolder_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("opened") << true;
        QTest::newRow("folder missing") << false;
    }
    void openLogFolder()
    {
        QFETCH(bool, folderExists);
        const QString folder = QFileInfo(m_env->file(QStringLiteral("preferences.sqlite"))).absolutePath()
                               + (folderExists ? QString() : QStringLiteral("/gone"));
        qputenv("ZORVANE_DATA_DIR", folder.toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("ZORVANE_DATA_DIR"); });
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        press(find("aboutTile"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = settings->findChild<QObject *>("aboutDialog")) && dialog->property("opened").toBool());
        press(findItem(qvariant_cast<QQuickItem *>(dialog->property("contentItem")), "openLogFolderButton"));
        if (folderExists) {
            QTRY_COMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.constFirst(), QUrl::fromLocalFile(folder));
        } else {
            QTRY_VERIFY(shown("noticeText"));
            QCOMPARE(find("noticeText")->property("text").toString(),
                     QStringLiteral("The log folder could not be opened: %1").arg(folder));
            QVERIFY(m_opened.isEmpty());
        }
    }

    // About's "Open-source licences" opens a page with every component the app
    // ships or loads; each one opens to its licence in full, and the back arrow
    // returns to Settings.
    void licencesPage()
    {
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        const QString shellRoute = Navigator::instance()->currentRoute();
        press(find("aboutTile"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = settings->findChild<QObject *>("aboutDialog")) && dialog->property("opened").toBool());
        press(findItem(qvariant_cast<QQuickItem *>(dialog->property("contentItem")), "openLicencesButton"));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("licences"));
        QTRY_VERIFY(shown("licencesScreen"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        waitForStack();

        QList<QQuickItem *> entries;
        QStringList names;
        for (int i = 0; QQuickItem *entry = find("licence_" + QString::number(i)); ++i) {
            entries << entry;
            names << findItem(entry, "licenceComponent")->property("text").toString();
        }
        // What the app is built with and loads, whatever else the list grows to hold.
        const QStringList expected{"Zorvane CBT", "Zorvane CBT demo catalogue", "Qt", "QCoro", "QtKeychain",
                                   "nlohmann/json", "SQLite", "librsvg", "cpp-httplib", "libsodium", "ICU",
                                   "MathJax", "mhchemParser", "Inter", "Material Icons", "Noto Color Emoji"};
        for (const QString &want : expected) {
            const bool listed = std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
                return name == want || name.startsWith(want + ' ') || name.contains('(' + want + ')');
            });
            QVERIFY2(listed, qPrintable(want + " is not listed: " + names.join(", ")));
        }

        const QVariantList listed = LicencesScreenState::all();
        QCOMPARE(entries.size(), listed.size());
        for (int i = 0; i < entries.size(); ++i) {
            QQuickItem *entry = entries.at(i);
            const QString name = findItem(entry, "licenceComponent")->property("text").toString();
            QVERIFY2(!findItem(entry, "licenceName")->property("text").toString().isEmpty(), qPrintable(name));
            QVERIFY2(!findItem(entry, "licenceText"), qPrintable(name)); // laid out only when asked for
            press(findItem(entry, "licenceToggle"));
            QQuickItem *text = nullptr;
            QTRY_VERIFY2((text = findItem(entry, "licenceText")) && text->isVisible(), qPrintable(name));
            const QString licence = text->property("text").toString();
            // The licence in full, as the build listed it: no notice of a few words.
            QVERIFY2(licence.size() > 200, qPrintable(name + ": " + licence));
            QCOMPARE(licence, listed.at(i).toMap().value("text").toString());
            if (name == "Qt 6")
                test::shoot(m_window, QStringLiteral("settings-licences"));
            // A second click on the same spot at once would be taken for a double click.
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            press(findItem(entry, "licenceToggle"));
            QTRY_VERIFY2(!findItem(entry, "licenceText"), qPrintable(name));
        }

        press(find("licencesBack"));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), shellRoute);
        QTRY_VERIFY(shown("settingsTab"));
    }

    // The typesetting script compiled into the app keeps the licence notice of
    // each package the licence list says is bundled into it.
    void scriptNotices()
    {
        QFile script(QStringLiteral(":/zorvane/mathjax/mathjax_bundle.js"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray js = script.readAll();
        QStringList bundled;
        for (const QVariant &v : LicencesScreenState::all()) {
            const QVariantMap component = v.toMap();
            if (component.value("script").toString() != QStringLiteral("mathjax"))
                continue;
            bundled << component.value("name").toString();
            // "2009-2022 The MathJax Consortium": the holder, after the years.
            const QString holder = component.value("copyright").toString().section(' ', 1);
            QVERIFY2(js.contains(holder.toUtf8()), qPrintable(component.value("name").toString() + ": " + holder));
        }
        QVERIFY2(bundled.size() >= 2 && bundled.first().startsWith("MathJax"), qPrintable(bundled.join(", ")));
        QVERIFY(js.contains("Licensed under the Apache License, Version 2.0"));
    }

    // The toolbar's refresh asks the service again and shows what it got; the
    // failed card's Retry brings the account back once the service answers.
    void accountRequests_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answersAtStart");
        QTest::addColumn<bool>("answersAtPress");
        QTest::newRow("refresh, service gone") << "refreshButton" << true << false;
        QTest::newRow("refresh, service back") << "refreshButton" << false << true;
        QTest::newRow("retry, service back") << "retryButton" << false << true;
    }
    void accountRequests()
    {
        QFETCH(QString, button);
        QFETCH(bool, answersAtStart);
        QFETCH(bool, answersAtPress);
        // The device's copy of the profile would stand in for a silent service.
        AppSession::forgetLastKnownProfile();
        ApiService::setOrigin(answersAtStart ? m_origin : kNoService);
        QQuickItem *settings = openSettings();
        QVERIFY(settings);
        QQuickItem *card = find("accountCard");
        QTRY_COMPARE(card->isVisible(), !answersAtStart);
        QTRY_COMPARE(find("retryButton")->isVisible(), !answersAtStart);

        ApiService::setOrigin(answersAtPress ? m_origin : kNoService);
        AppSession::forgetLastKnownProfile();
        press(find(button));
        QTRY_COMPARE(card->isVisible(), !answersAtPress);
        QTRY_COMPARE(find("retryButton")->isVisible(), !answersAtPress);
        if (!answersAtPress)
            QCOMPARE(find("accountErrorText")->property("text").toString(),
                     QStringLiteral("Something went wrong - check internet connection"));
        QVERIFY(find("logoutTile")->isVisible());
    }

    // Downloads: a paper's removal takes it off the list and off the device;
    // the back arrow returns to Settings.
    void downloadsPage()
    {
        await(ApiService::fetchPaper(kPaper));
        await(ApiService::fetchPaper(kOtherPaper));
        QVERIFY(openSettings());
        const QString shellRoute = Navigator::instance()->currentRoute();
        press(find("downloadsTile"));
        QTRY_VERIFY(shown("downloadsScreen"));
        waitForStack();
        QTRY_VERIFY(shown("download_" + QString::number(kPaper)));
        QVERIFY(shown("download_" + QString::number(kOtherPaper)));
        QVERIFY(find("downloadsTotal")->property("text").toString().startsWith("2 papers · "));

        press(findItem(find("download_" + QString::number(kPaper)), "removeDownload"));
        QTRY_VERIFY(!shown("download_" + QString::number(kPaper)));
        QVERIFY(shown("download_" + QString::number(kOtherPaper)));
        QVERIFY(find("downloadsTotal")->property("text").toString().startsWith("1 paper · "));
        QVERIFY(!PaperCacheStore::readPaper(kPaper));
        QVERIFY(PaperCacheStore::readPaper(kOtherPaper));

        press(find("downloadsBack"));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), shellRoute);
        QTRY_VERIFY(shown("settingsTab"));
        QTRY_VERIFY(!shown("downloadsScreen"));
    }

    // A submission a service refused for good, parked, then sent again to the
    // stand-in (which takes it, or refuses it for its own reason) or discarded.
    void unsentSubmission_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("recorded"); // the stand-in has the attempt afterwards
        QTest::newRow("send again, taken") << "sendAgain0" << qint64(60) << true;
        QTest::newRow("send again, refused") << "sendAgain0" << qint64(8 * 86400) << false;
        QTest::newRow("discard") << "discard0" << qint64(60) << false;
    }
    void unsentSubmission()
    {
        QFETCH(QString, button);
        QFETCH(qint64, seconds);
        QFETCH(bool, recorded);
        await(AppSession::refreshMe());
        QVERIFY(AppSession::userId());
        SubmissionOutbox::Submission s;
        s.paperId = kPaper;
        s.attemptId = await(ApiService::startAttempt(kPaper));
        s.answers.set(1, "B");
        s.timeSpentSeconds = seconds;
        s.userId = AppSession::userId();
        s.subject = QStringLiteral("Mathematics");
        const int attemptsBefore = submittedCount();
        const QString refusal = QStringLiteral("Marking is closed for this paper");
        {
            test::ScriptedServer refusing;
            QVERIFY(refusing.listen());
            refusing.onJson("POST", "/api/attempts/" + QByteArray::number(*s.attemptId) + "/submit", 400,
                            "{\"message\":\"" + refusal.toUtf8() + "\"}");
            ApiService::setOrigin(refusing.origin());
            const QString id = SubmissionOutbox::add(s);
            QCOMPARE(await(SubmissionOutbox::deliver(id)).outcome, SubmissionOutbox::Outcome::Parked);
            ApiService::setOrigin(m_origin);
        }
        // As at a start with a stored token: the profile arrives after the tab is built.
        AppSession::reset();
        QVERIFY(openSettings());
        QTRY_VERIFY(shown("unsentSubmissions"));
        QQuickItem *list = find("unsentSubmissions");
        QVERIFY(textShown(list, refusal));
        QVERIFY(textShown(list, QStringLiteral("Mathematics - 1 answer")));

        press(findItem(list, button));
        const bool stays = button.startsWith("sendAgain") && !recorded;
        if (stays) {
            // Refused again: the entry stays with the stand-in's own reason.
            QTRY_VERIFY(!textShown(list, refusal));
            QVERIFY(list->isVisible());
            QVERIFY(findItem(list, "sendAgain0")->isEnabled());
            QCOMPARE(SubmissionOutbox::parked().size(), size_t(1));
            QVERIFY(!SubmissionOutbox::parked().front().message.isEmpty());
        } else {
            QTRY_VERIFY(!list->isVisible());
            QVERIFY(SubmissionOutbox::entries().empty());
        }
        QCOMPARE(submittedCount() - attemptsBefore, recorded ? 1 : 0);
    }

private:
    // The signed-in shell with its Settings tab shown, after a press on the tab.
    QQuickItem *openSettings()
    {
        m_window = test::openAppWindow(m_engine, {{"showOnboarding", false}, {"communityGroupUrl", kGroupUrl}});
        if (!m_window || !QTest::qWaitForWindowExposed(m_window))
            return nullptr;
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window))
            return nullptr;
        if (!QTest::qWaitFor([&] { return shown("appShell"); }, 10000))
            return nullptr;
        waitForStack();
        press(find("settingsTabButton"));
        if (!QTest::qWaitFor([&] { return shown("settingsTab"); }, 5000))
            return nullptr;
        return find("settingsTab");
    }
    QQuickItem *find(const QString &name) const { return findItem(m_window->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void waitForStack() { test::waitForStack(m_window); }
    // Waits until the item can be pressed, then clicks it by the mouse, brought into view.
    void press(QQuickItem *item) { ZORVANE_PRESS(m_window, item); }
    static QQuickItem *buttonWithText(QQuickItem *root, const QString &text)
    {
        if (!root)
            return nullptr;
        if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = buttonWithText(child, text))
                return found;
        return nullptr;
    }
    static bool textShown(QQuickItem *root, const QString &text)
    {
        if (!root || !root->isVisible())
            return false;
        if (root->property("text").toString() == text)
            return true;
        for (QQuickItem *child : root->childItems())
            if (textShown(child, text))
                return true;
        return false;
    }
    static int submittedCount() { return int(await(ApiService::studentAttempts()).size()); }

    test::DemoService m_service;
    QString m_origin;
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QList<QUrl> m_opened;
    bool m_linksOpen = true;
};

QTEST_MAIN(TstSettingsControls)
#include "tst_settings_controls.moc"
