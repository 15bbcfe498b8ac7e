#pragma once

// The default application: the backends chosen once at start-up from the deployment settings
// (the embedded default or a hosted project), which every later service call uses without
// naming them. Tests install one of their own.

#include "platform/auth/auth_client.h"
#include "platform/deployment_settings.h"

#include <QCoroTask>

#include <memory>
#include <stdexcept>

// Start-up could not bring the chosen backend up; what() is one line for the user.
class InitializationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DefaultApp
{
public:
    DefaultApp(DeploymentSettings settings, QString dataDir, std::unique_ptr<AuthClient> auth);
    ~DefaultApp();
    DefaultApp(const DefaultApp &) = delete;
    DefaultApp &operator=(const DefaultApp &) = delete;

    // Builds the backends the settings choose and makes them the default application.
    // Throws InitializationError.
    static QCoro::Task<> initialize(DeploymentSettings settings, QString dataDir);

    // Replaces the default application (nullptr removes it). For start-up and tests.
    static void install(std::unique_ptr<DefaultApp> app);
    // The default application, or nullptr before start-up has initialised one.
    static DefaultApp *current();

    const DeploymentSettings &settings() const { return m_settings; }
    const QString &dataDir() const { return m_dataDir; }
    AuthClient &auth() const { return *m_auth; }

private:
    DeploymentSettings m_settings;
    QString m_dataDir;
    std::unique_ptr<AuthClient> m_auth;
};
