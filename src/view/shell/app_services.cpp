#include "view/shell/app_services.h"

#include "view/shell/vault_session.h"

#include <QQmlEngine>

AppServices::AppServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_vault(new VaultSession(m_parts.db, m_parts.knownVaults, m_parts.auth, m_parts.clipboard, this))
{ }

AppServices *AppServices::create(QQmlEngine *engine, QJSEngine *)
{
    auto *services = engine->findChild<AppServices *>(QString(), Qt::FindDirectChildrenOnly);
    if (!services)
        qFatal("the QML engine was not given the app's services (AppShell::configureEngine)");
    QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
    return services;
}
