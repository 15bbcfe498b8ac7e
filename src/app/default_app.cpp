// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/default_app.h"

#include "platform/app_paths.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/auth/local_auth_client.h"
#include "platform/devlog.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/embedded_schema.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/sqlite_database.h"
#include "platform/store/sqlite_document_store.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Builds the application from its deployment settings and keeps one instance in a static slot
// local to this function. create() prepares the data folder, brings up the embedded SQLite
// backends or the Firebase ones, and moves them into the constructor, which makes the services on
// them. initialize() puts that result in the slot through install(), and current() reads it back
// as a plain pointer that is null until then. Callers of create() alone own what they get, and the
// slot stays untouched.
std::unique_ptr<DefaultApp> &slot()
{
    static std::unique_ptr<DefaultApp> app;
    return app;
}

// One account id in two deployments is two vaults: the embedded store's file, or the hosted
// project.
QString deploymentScope(const DeploymentSettings &settings, const QString &dataDir)
{
    if (settings.firebase)
        return QStringLiteral("firebase:") + settings.firebase->projectId;
    // The path is made absolute and cleaned so that spelling does not split one vault in two: from
    // /home/u, both `data` and `/home/u/x/../data` give `embedded:/home/u/data/quillbox.sqlite3`.
    return QStringLiteral("embedded:")
        + QDir::cleanPath(QFileInfo(DefaultApp::embeddedDatabasePath(dataDir)).absoluteFilePath());
}
} // namespace

// auth and googleSignIn are dereferenced here and must not be null; store may be, as it is passed
// on as a pointer. The later initializers read the members, because the parameters have been moved
// from by then, so the declaration order in the header matters.
DefaultApp::DefaultApp(DeploymentSettings settings, QString dataDir, Backends backends)
    : m_settings(std::move(settings))
    , m_dataDir(std::move(dataDir))
    , m_backends(std::move(backends))
    , m_authService(*m_backends.auth, *m_backends.googleSignIn)
    , m_knownVaults(KnownVaults::defaultPath(), deploymentScope(m_settings, m_dataDir))
    , m_db(m_backends.store.get(), *m_backends.auth, &m_knownVaults)
{ }

DefaultApp::~DefaultApp()
{
    // The store asks the account client for tokens, and both may use the database while they go.
    m_backends.store.reset();
    m_backends.auth.reset();
}

QString DefaultApp::embeddedDatabasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("quillbox.sqlite3"));
}

QCoro::Task<std::unique_ptr<DefaultApp>> DefaultApp::create(DeploymentSettings settings, QString dataDir)
{
    if (auto problem = AppPaths::ensurePrivateDir(dataDir))
        throw InitializationError("data folder: " + problem->toStdString());

    Backends backends;
    if (!settings.firebase) { // the embedded default
        qCInfo(lcDev) << "embedded default, data folder" << dataDir;
        try {
            // The existing file is checked before it is opened for use, and the migration is
            // finished on this first connection before the store below gets its own.
            EmbeddedSchema::checkExisting(embeddedDatabasePath(dataDir));
            backends.database = std::make_shared<SqliteDatabase>(embeddedDatabasePath(dataDir));
            EmbeddedSchema::migrate(*backends.database);
            backends.auth = std::make_unique<LocalAuthClient>(backends.database, dataDir, settings.google);
            // The store works on a thread of its own, through a connection of its own.
            backends.store = std::make_unique<SqliteDocumentStore>(
                std::make_unique<SqliteDatabase>(embeddedDatabasePath(dataDir)));
        } catch (const std::exception &error) {
            throw InitializationError(
                "data file " + embeddedDatabasePath(dataDir).toStdString() + ": " + error.what());
        }
    } else {
        qCInfo(lcDev) << "Firebase project" << settings.firebase->projectId;
        auto auth = std::make_unique<FirebaseAuthClient>(*settings.firebase, SecretStore::system(dataDir));
        co_await auth->restoreSession();
        backends.store = std::make_unique<FirestoreDocumentStore>(*settings.firebase, *auth);
        // Moving the pointer leaves the client at the same address, so the reference just given to
        // the store still holds.
        backends.auth = std::move(auth);
    }
    co_return std::make_unique<DefaultApp>(std::move(settings), std::move(dataDir), std::move(backends));
}

QCoro::Task<> DefaultApp::initialize(DeploymentSettings settings, QString dataDir)
{
    // If create() throws, install() is not reached and the previous default application stays.
    install(co_await create(std::move(settings), std::move(dataDir)));
}

DocumentStore &DefaultApp::store() const
{
    if (!m_backends.store)
        throw Failure(
            ErrorCode::StoreUnavailable, QStringLiteral("this application has no document database"));
    return *m_backends.store;
}

void DefaultApp::install(std::unique_ptr<DefaultApp> app)
{
    // The old application is destroyed by this assignment, so pointers taken earlier from
    // current() dangle afterwards.
    slot() = std::move(app);
}

DefaultApp *DefaultApp::current()
{
    return slot().get();
}
