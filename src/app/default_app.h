// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application put together: the backends chosen once at start-up from the deployment
// settings (the embedded default or a hosted project) and the services made on them. Only the
// entry points (the app's main, the command-line tool, the tools and the tests) make one and
// hand its parts to what uses them; `current()` is theirs alone.

#include "platform/auth/auth_client.h"
#include "platform/auth/google_sign_in_client.h"
#include "platform/deployment_settings.h"
#include "platform/store/document_store.h"
#include "services/auth_service.h"
#include "services/db_service.h"
#include "services/known_vaults.h"

#include <QCoroTask>

#include <memory>
#include <stdexcept>

class SqliteDatabase;

// Start-up could not bring the chosen backend up; what() is one line for the user.
class InitializationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DefaultApp
{
public:
    struct Backends {
        std::unique_ptr<AuthClient> auth = nullptr;
        std::unique_ptr<GoogleSignInClient> googleSignIn = std::make_unique<GoogleSignInClient>();
        std::shared_ptr<SqliteDatabase> database = nullptr; // the embedded default's file, else null
        std::unique_ptr<DocumentStore> store = nullptr; // may use `auth`, so it goes first
    };

    DefaultApp(DeploymentSettings settings, QString dataDir, Backends backends);
    ~DefaultApp();
    DefaultApp(const DefaultApp &) = delete;
    DefaultApp &operator=(const DefaultApp &) = delete;

    // The file of the embedded default inside a data folder.
    static QString embeddedDatabasePath(const QString &dataDir);

    // Builds the backends the settings choose. Throws InitializationError.
    static QCoro::Task<std::unique_ptr<DefaultApp>> create(DeploymentSettings settings, QString dataDir);
    // create(), then makes the result the default application.
    static QCoro::Task<> initialize(DeploymentSettings settings, QString dataDir);

    // Replaces the default application (nullptr removes it). For start-up and tests.
    static void install(std::unique_ptr<DefaultApp> app);
    // The default application, or nullptr before start-up has initialised one.
    static DefaultApp *current();

    const DeploymentSettings &settings() const { return m_settings; }
    const QString &dataDir() const { return m_dataDir; }
    AuthClient &auth() const { return *m_backends.auth; }
    GoogleSignInClient &googleSignIn() const { return *m_backends.googleSignIn; }
    const std::shared_ptr<SqliteDatabase> &database() const { return m_backends.database; }
    // The document database; throws a Failure when this application has none.
    DocumentStore &store() const;
    // The services on these backends.
    AuthService &authService() { return m_authService; }
    DBService &db() { return m_db; }
    // What this device knows of the protected vaults of this deployment.
    KnownVaults &knownVaults() { return m_knownVaults; }

private:
    DeploymentSettings m_settings;
    QString m_dataDir;
    Backends m_backends;
    AuthService m_authService;
    KnownVaults m_knownVaults; // (before the service that asks it)
    DBService m_db;
};
