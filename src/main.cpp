// Quillbox: start-up. Reads the deployment settings, brings the chosen backend up, then shows
// the shell.

#include "platform/app_paths.h"
#include "platform/default_app.h"
#include "platform/deployment_settings.h"
#include "view/shell/app_shell.h"
#include "view/shell/frame_trace.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace {

void failStartUp(const QString &what)
{
    std::fprintf(stderr, "quillbox: %s\n", qPrintable(what));
    QCoreApplication::exit(1);
}

QCoro::Task<> startUp(QQmlApplicationEngine *engine, DeploymentSettings settings)
{
    try {
        co_await DefaultApp::initialize(std::move(settings), AppPaths::dataDir());
    } catch (const InitializationError &error) {
        failStartUp(QString::fromStdString(error.what()));
        co_return;
    }
    engine->load(AppShell::mainQml());
    if (engine->rootObjects().isEmpty())
        failStartUp(QStringLiteral("the user interface could not be loaded"));
}

} // namespace

int main(int argc, char *argv[])
{
    FrameTrace::startClock();
    QGuiApplication app(argc, argv);
    AppShell::prepareToolkit();

    auto loaded = DeploymentSettings::load();
    if (auto *error = std::get_if<DeploymentError>(&loaded)) {
        std::fprintf(stderr, "quillbox: deployment settings %s\n", qPrintable(error->toString()));
        return 1;
    }

    QQmlApplicationEngine engine;
    AppShell::configureEngine(engine);
    // Started from inside the event loop, so that a failure can end the loop it runs in.
    QMetaObject::invokeMethod(
        &app,
        [&engine, settings = std::get<DeploymentSettings>(std::move(loaded))] { startUp(&engine, settings); },
        Qt::QueuedConnection);
    return app.exec();
}
