// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/app_services.h"

#include "platform/lock_signals.h"
#include "services/vault_session.h"
#include "view/shell/vault_session_state.h"

#include <QQmlEngine>

// Builds the vault session, the lock signals and the QML-facing vault state as its children, then
// sets the idle limit and has the session watch the signals. m_vault takes *m_session, so
// m_session has to stay declared before it. create() hands QML the instance already parented to
// the engine.
AppServices::AppServices(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_session(new VaultSession(m_parts.db, m_parts.knownVaults, m_parts.auth, this))
    , m_lockSignals(LockSignals::forThisSystem(this))
    , m_vault(new VaultSessionState(*m_session, m_parts.clipboard, this))
{
    m_session->setIdleLimit(VaultSession::configuredIdleLimit(m_parts.settings));
    m_session->watch(*m_lockSignals);
}

AppServices *AppServices::create(QQmlEngine *engine, QJSEngine *)
{
    auto *services = engine->findChild<AppServices *>(QString(), Qt::FindDirectChildrenOnly);
    if (!services)
        qFatal("the QML engine was not given the app's services (AppShell::configureEngine)");
    // The engine deletes it as its child; this keeps QML from claiming it too.
    QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
    return services;
}
