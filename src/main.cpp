// SPDX-License-Identifier: GPL-3.0-or-later
// Quillbox: start-up. Reads the deployment settings, brings the chosen backend up, puts the
// application together, then shows the shell.

#include "app/default_app.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "platform/deployment_settings.h"
#include "platform/detached.h"
#include "platform/process_hardening.h"
#include "platform/settings.h"
#include "providers/icons/icon_cache.h"
#include "services/local_server.h"
#include "view/shell/app_shell.h"
#include "view/shell/frame_trace.h"
#include "view/shell/window_state.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Keeps the long-lived objects on main's stack and hands pointers to them to a start-up coroutine,
// queued so that it runs once the event loop does. The coroutine initialises the application,
// gives its services to the QML engine, loads the main window and attaches the saved window state.
// Unreadable deployment settings make main return 1 before the loop starts; the failures handled
// later print to stderr and end the loop with exit code 1.
Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace {

void failStartUp(const QString &what)
{
    std::fprintf(stderr, "quillbox: %s\n", qPrintable(what));
    // exit() asks the loop to stop and then returns, so the caller still has to leave its
    // coroutine with co_return.
    QCoreApplication::exit(1);
}

QCoro::Task<> startUp(QQmlApplicationEngine *engine, SecretClipboard *clipboard, Settings *userSettings,
    DeploymentSettings settings)
{
    try {
        co_await DefaultApp::initialize(std::move(settings), AppPaths::dataDir());
    } catch (const InitializationError &error) {
        failStartUp(QString::fromStdString(error.what()));
        co_return;
    }
    // current() is dereferenced unchecked, which is why this comes after initialize() has finished
    // without throwing.
    DefaultApp &app = *DefaultApp::current();
    AppShell::configureEngine(*engine,
        {app.authService(), app.db(), app.knownVaults(), app.auth(), *clipboard, *userSettings,
            LocalServer::configuredPort(*userSettings), app.settings().google,
            std::make_shared<const IconCache>(
                IconCache::Options {QDir(AppPaths::cacheDir()).filePath(QStringLiteral("icons"))})});
    engine->load(AppShell::mainQml());
    // QML that fails to load leaves no root object, and a root that is not a QQuickWindow casts to
    // null; both end in the same failure below.
    auto *window = engine->rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    if (!window) {
        failStartUp(QCoreApplication::translate("Quillbox", "the user interface could not be loaded"));
        co_return;
    }
    new WindowState(window, AppPaths::windowStateFile(), window); // the window's size and place
}

} // namespace

int main(int argc, char *argv[])
{
    ProcessHardening::keepMemoryOutOfDumps(); // the vault is in memory in the clear
    FrameTrace::startClock();
    QGuiApplication app(argc, argv);
    AppShell::prepareToolkit();

    auto loaded = DeploymentSettings::load();
    if (auto *error = std::get_if<DeploymentError>(&loaded)) {
        std::fprintf(stderr, "quillbox: %s\n",
            qPrintable(
                QCoreApplication::translate("Quillbox", "deployment settings %1").arg(error->toString())));
        return 1;
    }

    Settings userSettings(AppPaths::settingsFile());
    SecretClipboard clipboard(userSettings);
    // Declared last so that it is destroyed first, while the clipboard and settings it was
    // configured with still exist.
    QQmlApplicationEngine engine;
    // Started from inside the event loop, so that a failure can end the loop it runs in.
    QMetaObject::invokeMethod(
        &app,
        [&engine, &clipboard, &userSettings, settings = std::get<DeploymentSettings>(std::move(loaded))] {
            // The coroutine takes its own copy of the settings, because the lambda may be gone
            // while the coroutine is still suspended.
            Detached::start(startUp(&engine, &clipboard, &userSettings, settings));
        },
        Qt::QueuedConnection);
    return app.exec();
}
