/*
 * Checks what the app settles before its first screen: theme, onboarding flag, sign-in gate,
 * service settings, fonts, brand pictures and renderer. Most tests follow one pattern: put a value
 * into the store, settings file or environment, call the startup code that reads it, then compare
 * the outcome. Preferences, the token file and the theme objects are reached through static
 * functions, so they are shared by the tests, and init() renews the test environment before each
 * one. Table tests pair a _data() function with a function of the same name, which runs once for
 * each row.
 */
#include "support/await.h"
#include "core/app/app_setup.h"
#include "core/config/app_config.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/theme/theme_controller.h"
#include "core/theme/zorvane_theme.h"
#include "core/widgets/brand_image.h"
#include "features/auth/auth_gate_state.h"
#include "features/onboarding/onboarding_screen.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>

using namespace zorvane;

class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so a
    // token or preference stored by one row is not meant to reach the next.
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void themeLoad_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" for nothing stored
        QTest::addColumn<int>("mode");
        // Nothing stored, an unknown word and an empty string lead to Light; the known names are
        // matched whatever their letter case.
        QTest::newRow("nothing") << "<none>" << int(ThemeController::Light);
        QTest::newRow("DARK") << "DARK" << int(ThemeController::Dark);
        QTest::newRow("System") << "System" << int(ThemeController::System);
        QTest::newRow("light") << "light" << int(ThemeController::Light);
        QTest::newRow("bogus") << "bogus" << int(ThemeController::Light);
        QTest::newRow("empty") << "" << int(ThemeController::Light);
    }
    void themeLoad()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        ThemeController *c = ThemeController::instance();
        // This has to come before the preference is written, because setMode() stores its own mode
        // name and would overwrite the row's value. Starting from Dark also means that a load()
        // which did nothing would fail the rows expecting Light.
        c->setMode(ThemeController::Dark); // start from something else
        // Removal is a real step here: the setMode() call above has just stored a mode, so the key
        // exists even in the row for nothing stored.
        if (stored == "<none>")
            Preferences::remove("theme_mode");
        else
            Preferences::setString("theme_mode", stored);
        c->load();
        QCOMPARE(int(c->currentMode()), mode);
    }

    void setModeStoresAndSwitchesFirst()
    {
        ThemeController *c = ThemeController::instance();
        // The controller is one shared instance, so the desktop preference and the mode are both
        // fixed first; otherwise isDark() under System would depend on whichever test ran before.
        c->setSystemPrefersDark(false);
        c->setMode(ThemeController::Light);
        QSignalSpy modeSpy(c, &ThemeController::currentModeChanged);
        // The spy was attached after the switch to Light, so it counts this change alone. The
        // stored text is the lower-case name, one of the spellings load() accepts.
        c->setMode(ThemeController::System);
        QCOMPARE(Preferences::getString("theme_mode"), std::optional<QString>("system"));
        QCOMPARE(modeSpy.count(), 1);
        // Under System the desktop decides: first light, then dark after the next call, with the
        // mode itself left at System.
        QVERIFY(!c->isDark());
        c->setSystemPrefersDark(true); // the desktop turns dark
        QVERIFY(c->isDark());
        c->setMode(ThemeController::Dark);
        QCOMPARE(Preferences::getString("theme_mode"), std::optional<QString>("dark"));
        // The palette blends to dark and ends exactly on the dark theme.
        QTRY_COMPARE(ZorvaneTheme::instance()->pageBackground(), ZorvaneTheme::darkTheme().pageBackground);
        c->setMode(ThemeController::Light);
        // Only this comparison waits for the blend. The primary colour is compared straight after
        // it, so it must have arrived by the time the page background has.
        QTRY_COMPARE(ZorvaneTheme::instance()->pageBackground(), QColor(0xFFF8F9FEu));
        QCOMPARE(ZorvaneTheme::instance()->primary(), QColor(0xFF6A11CBu));
    }

    void onboardingFlag()
    {
        // Relies on the fresh environment from init(): a flag left in the preferences would fail
        // this line before markDone() is reached.
        QVERIFY(!OnboardingScreen::isDone());
        OnboardingScreen::markDone();
        QVERIFY(OnboardingScreen::isDone());
        QCOMPARE(Preferences::getBool("onboarding_done_v1"), std::optional<bool>(true));
    }

    void gate_data()
    {
        QTest::addColumn<QString>("token"); // "<none>": nothing stored, "<broken>": the store cannot be read
        QTest::addColumn<int>("expected");
        QTest::newRow("no token") << "<none>" << int(AuthGateState::SignIn);
        // An empty token is saved for this row, so the store does hold something, yet the gate
        // must treat it like no token.
        QTest::newRow("empty token") << "" << int(AuthGateState::SignIn);
        QTest::newRow("token") << "abc" << int(AuthGateState::Shell);
        // A read that throws must still end in SignIn; if the exception escaped the task, the
        // await in gate() would not reach the status check.
        QTest::newRow("failed read") << "<broken>" << int(AuthGateState::SignIn);
    }
    void gate()
    {
        QFETCH(QString, token);
        QFETCH(int, expected);
        if (token == "<broken>") {
            // A directory where the token file should be makes every read fail.
            QVERIFY(QDir().mkpath(TokenStore::filePath()));
            // Proves the premise of the row: the read really throws, rather than reporting that no
            // token is stored, which is a different case with the same outcome.
            QVERIFY_THROWS_EXCEPTION(std::exception, test::await(TokenStore::read()));
        } else if (token != "<none>") {
            test::await(TokenStore::save(token));
        }
        // The state is Pending until its task has run, so the first comparison must come before
        // startTask() is awaited.
        AuthGateState state;
        QCOMPARE(state.status(), AuthGateState::Pending);
        test::await(state.startTask());
        QCOMPARE(int(state.status()), expected);
    }

    void tokenFileIsPrivate()
    {
        test::await(TokenStore::save("secret-token"));
        QFile f(TokenStore::filePath());
        // Masks out the owner's bits and compares the rest with the empty set, so one read or
        // write bit for group or others is enough to fail.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(test::await(TokenStore::read()), std::optional<QString>("secret-token"));
        test::await(TokenStore::clear());
        // After clear() a missing token is an ordinary empty result and not an exception. The
        // check below it makes sure no copy went into the preferences.
        QCOMPARE(test::await(TokenStore::read()), std::nullopt);
        QVERIFY(!Preferences::contains("auth_token"));
    }

    void origin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.zorvane.ng" << true;
        QTest::newRow("https with port") << "https://api.zorvane.ng:8443" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << true;
        QTest::newRow("loopback range") << "http://127.4.5.6" << true;
        QTest::newRow("localhost") << "http://localhost:3000" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:9000" << true;
        QTest::newRow("plain http elsewhere") << "http://api.zorvane.ng" << false;
        QTest::newRow("private address over http") << "http://192.168.1.5" << false;
        // The host merely begins with "localhost", so a prefix test would let it through; the host
        // has to be compared as a whole.
        QTest::newRow("localhost lookalike") << "http://localhost.evil.ng" << false;
        QTest::newRow("other scheme") << "ftp://api.zorvane.ng" << false;
        QTest::newRow("with a path") << "https://api.zorvane.ng/api" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void origin()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        // checkOrigin() returns the complaint as text, so an empty result means the origin is
        // accepted.
        QCOMPARE(AppConfig::checkOrigin(origin).isEmpty(), accepted);
    }

    void configPrecedence()
    {
        const QString file = m_env->file("zorvane-cbt.ini");
        {
            // The inner block ends the life of the QSettings object, whose destructor writes
            // pending values to disk. Without it, resolve() could read the file before the values
            // are there.
            QSettings s(file, QSettings::IniFormat);
            s.setValue("service_origin", "https://from-file.ng");
            s.setValue("community_url", "https://chat.example/file");
        }
        QProcessEnvironment env;
        AppConfig c = AppConfig::resolve({"zorvane-cbt"}, env, file);
        QCOMPARE(c.serviceOrigin, QString("https://from-file.ng"));
        QCOMPARE(c.communityGroupUrl, QString("https://chat.example/file"));
        env.insert("ZORVANE_SERVICE_ORIGIN", "https://from-env.ng/");
        c = AppConfig::resolve({"zorvane-cbt"}, env, file);
        QCOMPARE(c.serviceOrigin, QString("https://from-env.ng"));
        // The command line wins over both. A refused origin does not fall back to the
        // environment's value: it stays in serviceOrigin, and error carries the reason.
        c = AppConfig::resolve({"zorvane-cbt", "--service-origin", "http://example.ng"}, env, file);
        QCOMPARE(c.serviceOrigin, QString("http://example.ng"));
        QVERIFY(c.error.contains("https"));
        // With no source at all, an empty origin is not an error, while the community link still
        // has a built-in value.
        c = AppConfig::resolve({"zorvane-cbt"}, QProcessEnvironment(), QString());
        QVERIFY(c.serviceOrigin.isEmpty());
        QVERIFY(c.error.isEmpty());
        QVERIFY(!c.communityGroupUrl.isEmpty());
    }

    // The fonts are files the app finds beside itself (here: the build tree's);
    // one that is missing would leave the app drawing in a fallback face.
    void fontsRegisterFromTheirFolder()
    {
        QVERIFY(QFileInfo::exists(app::fontDirectory() + "/NotoColorEmoji.ttf"));
        QVERIFY(app::loadFonts());
        QCOMPARE(QGuiApplication::font().family(), QString("Inter"));
        QVERIFY(app::loadDeferredFonts());
        // The variable replaces the folder as given, even if it does not exist. It belongs to the
        // whole process, so it is unset again for the tests that follow.
        qputenv("ZORVANE_FONT_DIR", "/elsewhere/fonts");
        QCOMPARE(app::fontDirectory(), QString("/elsewhere/fonts"));
        qunsetenv("ZORVANE_FONT_DIR");
    }

    // The logo is decoded at the size it is drawn, in proportion; a picture that
    // failed to decode would leave the headers without their mark.
    void brandPicturesDecodeAtTheirDrawnSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("watermark") << "mark" << QSize(160, 160) << QSize(160, 160);
        // The square logo is fitted inside the box by its shorter side: 64 by 40 gives 40 by 40.
        QTest::newRow("kept square in a wide box") << "logo" << QSize(64, 40) << QSize(40, 40);
        // A default QSize is invalid (-1 by -1) and stands for no request, so the picture keeps
        // its own 512 by 512.
        QTest::newRow("own size") << "mark" << QSize() << QSize(512, 512);
        // An unknown name yields a null image, whose size is 0 by 0; the pixel count is then
        // skipped by the early return.
        QTest::newRow("unknown name") << "nothing" << QSize(32, 32) << QSize(0, 0);
    }
    void brandPicturesDecodeAtTheirDrawnSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        const QImage image = BrandImage::picture(name, asked);
        QCOMPARE(image.size(), expected);
        if (expected.isEmpty())
            return;
        // Something is drawn, not an empty square.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        // More than a twentieth of the pixels must have some opacity: for 160 by 160 that is more
        // than 1280 of 25600.
        QVERIFY(drawn > image.width() * image.height() / 20);
    }

    // OpenGL emulated on the processor (no render node, or Mesa told to draw in
    // software) gives way to Qt's software renderer on a desktop; a machine with
    // a GPU, a headless platform and the toolkit's own settings keep theirs.
    void rendererChoice_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("toolkitChoice");
        QTest::addColumn<bool>("softwareForced");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<bool>("software");
        QTest::newRow("X without a GPU") << "xcb" << false << false << false << true;
        QTest::newRow("X with a GPU") << "xcb" << false << false << true << false;
        // The forced setting outweighs the render node, since Mesa would not use the GPU anyway.
        QTest::newRow("X with a GPU, Mesa told to draw in software") << "xcb" << false << true << true << true;
        QTest::newRow("Wayland without a GPU") << "wayland-egl" << false << false << false << true;
        QTest::newRow("Wayland with a GPU") << "wayland" << false << false << true << false;
        // Without the toolkit flag this row would equal the first one and ask for software, so it
        // shows that the flag is decisive.
        QTest::newRow("the toolkit's setting decides") << "xcb" << true << false << false << false;
        QTest::newRow("offscreen draws in software already") << "offscreen" << false << false << false << false;
    }
    void rendererChoice()
    {
        QFETCH(QString, platform);
        QFETCH(bool, toolkitChoice);
        QFETCH(bool, softwareForced);
        QFETCH(bool, renderNode);
        QFETCH(bool, software);
        // The facts are passed in as plain values, so the decision can be tested without the
        // display or GPU of the machine running it.
        app::RendererFacts facts;
        facts.platform = platform;
        facts.toolkitChoice = toolkitChoice;
        facts.softwareForced = softwareForced;
        facts.renderNodeReachable = renderNode;
        QCOMPARE(app::wantsSoftwareRenderer(facts), software);
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
