/*
 * Keeps one process-wide application object in a function-local static and builds it at start-up.
 * initialize() checks the data folder and then the settings before it makes anything, so a failure
 * leaves the installed object as it was. current() hands out a bare pointer, which dangles once
 * install() replaces the object.
 */
#include "platform/default_app.h"

#include "platform/app_paths.h"
#include "platform/auth/local_auth_client.h"
#include "platform/devlog.h"

namespace {
std::unique_ptr<DefaultApp> &slot()
{
    static std::unique_ptr<DefaultApp> app;
    return app;
}
} // namespace

DefaultApp::DefaultApp(DeploymentSettings settings, QString dataDir, std::unique_ptr<AuthClient> auth)
    : m_settings(std::move(settings))
    , m_dataDir(std::move(dataDir))
    , m_auth(std::move(auth))
{ }

DefaultApp::~DefaultApp() = default;

QCoro::Task<> DefaultApp::initialize(DeploymentSettings settings, QString dataDir)
{
    if (auto problem = AppPaths::ensurePrivateDir(dataDir))
        throw InitializationError("data folder: " + problem->toStdString());

    if (!settings.usesEmbeddedDefault())
        throw InitializationError("this build cannot reach a Firebase project yet; remove the "
                                  "Firebase settings to use the embedded default");

    qCInfo(lcDev) << "embedded default, data folder" << dataDir;
    // Must come before the next statement, which moves dataDir away.
    auto auth = std::make_unique<LocalAuthClient>(dataDir);
    install(std::make_unique<DefaultApp>(std::move(settings), std::move(dataDir), std::move(auth)));
    // Makes this function a coroutine, so its exceptions reach whoever awaits the task.
    co_return;
}

void DefaultApp::install(std::unique_ptr<DefaultApp> app)
{
    slot() = std::move(app);
}

DefaultApp *DefaultApp::current()
{
    return slot().get();
}
