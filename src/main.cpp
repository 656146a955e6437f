#include "core/app/app_setup.h"
#include "core/app/single_instance.h"
#include "core/config/app_config.h"
#include "core/config/command_line.h"
#include "core/config/embedded_service.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/services/preferences.h"
#include "core/session/submission_outbox.h"
#include "core/widgets/question_card_state.h"
#include "core/services/token_store.h"
#include "core/app/log_file.h"
#include "core/errors/log.h"
#include "core/theme/theme_controller.h"
#include "features/auth/session_end.h"
#include "features/onboarding/onboarding_screen.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;

namespace {

// ZORVANE_DATA_DIR keeps a run's preferences and token apart (tests, benchmarks,
// screenshots); otherwise the app's data directory is used.
void openStores()
{
    const QString dataDir = qEnvironmentVariable("ZORVANE_DATA_DIR");
    if (dataDir.isEmpty()) {
        Preferences::openDefault();
        return;
    }
    Preferences::open(dataDir + QStringLiteral("/preferences.sqlite"));
    TokenStore::setFilePath(dataDir + QStringLiteral("/auth_token"));
    TokenStore::setBackend(TokenStore::Backend::File);
}

// The signed-in shell, once it has been created.
bool holdsShell(const QQuickItem *item)
{
    if (item->objectName() == QLatin1String("appShell"))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), holdsShell);
}

// The benchmarks time the start by these lines on standard output: a
// handshake with the program that started this one, not a log message.
void reportMoment(const char *moment)
{
    std::fputs(moment, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // --help, --version and a mistyped option answer before the toolkit
    // starts, so they work without a display.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const CommandLine commandLine = CommandLine::read(arguments);
        if (commandLine.action != CommandLine::Action::Run) {
            const QByteArray text = commandLine.output().toLocal8Bit();
            fputs(text.constData(), commandLine.exitStatus() == 0 ? stdout : stderr);
            return commandLine.exitStatus();
        }
    }

    // 1. The toolkit first, so the stores and the secure store can be used.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zorvane-cbt"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvane"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zorvane CBT"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZORVANE_VERSION));
    // Ties the window to its desktop entry (the Wayland app id), so the dock shows
    // the entry's name and icon rather than a generic one.
    QGuiApplication::setDesktopFileName(QStringLiteral("ng.zorvane.cbt"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    app::chooseRenderer();
    // QML faults are printed and carried past; kept in the data folder too, a
    // student can send them with a report.
    app::installLogFile(AppConfig::dataDirectory() + QStringLiteral("/zorvane.log"));
    app::startLoadingFonts();

    // One app per data folder: a second start brings the first one's window forward.
    SingleInstance instance(AppConfig::dataDirectory());
    if (instance.claim() == SingleInstance::Claim::AlreadyRunning) {
        app::loadFonts(); // the worker registering them must not outlive the toolkit
        qCInfo(log::app, "Zorvane CBT is already open; its window was brought to the front.");
        return 0;
    }

    AppConfig config = AppConfig::resolve(app.arguments(), QProcessEnvironment::systemEnvironment(), AppConfig::defaultConfigFile());
    QString startupError = config.error;
    EmbeddedService demoService;
    // The demo service keeps its accounts and attempts beside the app's own
    // store, so a student stays signed in from one start to the next.
    demoService.setDatabasePath(EmbeddedService::databasePathIn(AppConfig::dataDirectory()));
    // The bundled service starts once the first frame is up; until it listens,
    // requests wait for it within their deadlines.
    const bool useDemoService = startupError.isEmpty() && config.serviceOrigin.isEmpty();
    if (!startupError.isEmpty())
        qCWarning(log::app, "%s", qPrintable(startupError));
    if (useDemoService)
        ApiService::setOriginPending();
    else // a refused origin is never used, not even by the outbox in the background
        ApiService::setOrigin(startupError.isEmpty() ? config.serviceOrigin : QString());

    openStores();
    // 2. The stored theme, so the first frame already has it.
    ThemeController::instance()->load();
    // 3. Introduction or gate, decided once.
    const bool showOnboarding = !OnboardingScreen::isDone();

    // Before the first request: a refused token, wherever it is sent, ends the session.
    installSessionEnd();

    QuestionCardState::setAssetSource([](qint64 paperId) {
        Json assets = Json::array();
        for (Json &a : PaperAssetStore::getAssets(paperId))
            assets.push_back(std::move(a));
        return assets;
    });

    // 4. The interface, with its fonts.
    QQmlApplicationEngine engine;
    app::prepareEngine(engine);
    app::loadFonts();
    engine.setInitialProperties({{QStringLiteral("showOnboarding"), showOnboarding},
                                 {QStringLiteral("startupError"), startupError},
                                 {QStringLiteral("serviceOrigin"), config.serviceOrigin},
                                 {QStringLiteral("communityGroupUrl"), config.communityGroupUrl}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(app::rootQmlUrl()));
    if (engine.rootObjects().isEmpty())
        return 1;

    QObject *root = engine.rootObjects().constFirst();
    QObject::connect(&demoService, &EmbeddedService::listening, &app, [root](const QString &origin) {
        ApiService::setOrigin(origin);
        root->setProperty("serviceOrigin", origin);
    });
    QObject::connect(&demoService, &EmbeddedService::failed, &app, [root](const QString &error) {
        qCWarning(log::service, "%s", qPrintable(error));
        ApiService::failOrigin(error);
        root->setProperty("startupError", error);
    });
    // What the first frame need not wait for: the bundled service, the window's
    // icon (decoding it loads the image plugins) and the emoji font. Done after
    // the first frame; should no frame come (a hidden or minimised start), a
    // little later anyway.
    auto afterFirstFrame = [&demoService, useDemoService, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        if (useDemoService)
            demoService.launch();
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zorvane/images/zorvane_cbt_icon.png")));
        app::loadDeferredFonts();
    };
    QTimer::singleShot(1500, &app, afterFirstFrame);

    if (auto *window = qobject_cast<QQuickWindow *>(root)) {
        QObject::connect(&instance, &SingleInstance::activationRequested, window, [window] {
            if (window->visibility() == QWindow::Minimized || !window->isVisible())
                window->showNormal();
            window->raise();
            window->requestActivate();
        });
        const bool report = qEnvironmentVariableIsSet("ZORVANE_REPORT_FIRST_FRAME");
        auto conn = std::make_shared<QMetaObject::Connection>();
        // The render thread can swap a second frame before the first queued
        // call runs, so the call itself remembers that it has fired.
        auto fired = std::make_shared<bool>(false);
        *conn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [conn, fired, report, afterFirstFrame] {
            QObject::disconnect(*conn);
            if (std::exchange(*fired, true))
                return;
            if (report)
                reportMoment("first-frame");
            QMetaObject::invokeMethod(qApp, afterFirstFrame, Qt::QueuedConnection);
        });
        // Benchmarks also time a signed-in start to the first frame that shows the
        // shell: the first swap after a scene taken while the shell existed. Both
        // run on the render thread, in order; the scene is taken with the
        // interface thread held, so the item tree can be read then.
        if (report) {
            auto shellSynced = std::make_shared<std::atomic<bool>>(false);
            auto reported = std::make_shared<std::atomic<bool>>(false);
            QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [window, shellSynced] {
                if (!shellSynced->load() && holdsShell(window->contentItem()))
                    shellSynced->store(true);
            }, Qt::DirectConnection);
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [shellSynced, reported] {
                if (shellSynced->load() && !reported->exchange(true))
                    reportMoment("shell-frame");
            }, Qt::DirectConnection);
        }
    }
    // Submissions the service missed go out once it answers again.
    SubmissionOutbox::instance()->startRetrying();
    app::watchServiceLink();
    return app.exec();
}
