// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the screens use, handed to them by the entry point that put the application together:
// one per QML engine (AppShell::configureEngine gives it), read in QML as the singleton
// `AppServices` and passed to each screen's state as its `services`.

#include "platform/deployment_settings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AuthClient;
class AuthService;
class DBService;
class KnownVaults;
class IconCache;
class LockSignals;
class QJSEngine;
class QQmlEngine;
class SecretClipboard;
class Settings;
class VaultSession;
class VaultSessionState;
Q_MOC_INCLUDE("view/shell/vault_session_state.h")

class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The signed-in user's vault: unprotected, locked or unlocked.
    Q_PROPERTY(VaultSessionState *vault READ vault CONSTANT)
public:
    struct Parts {
        AuthService &authService;
        DBService &db;
        KnownVaults &knownVaults;
        AuthClient &auth;
        SecretClipboard &clipboard;
        Settings &settings; // settings.ini
        // The sign-in server's port: the setting "signIn/port", or 0 for any free one.
        quint16 signInPort;
        GoogleSignInOptions google;
        std::shared_ptr<const IconCache> icons; // the list's site icons
    };

    explicit AppServices(Parts parts, QObject *parent = nullptr);

    // The instance AppShell::configureEngine gave this engine.
    static AppServices *create(QQmlEngine *engine, QJSEngine *);

    AuthService &authService() const { return m_parts.authService; }
    DBService &db() const { return m_parts.db; }
    AuthClient &auth() const { return m_parts.auth; }
    SecretClipboard &clipboard() const { return m_parts.clipboard; }
    Settings &settings() const { return m_parts.settings; }
    quint16 signInPort() const { return m_parts.signInPort; }
    const GoogleSignInOptions &google() const { return m_parts.google; }
    VaultSessionState *vault() const { return m_vault; }
    // The session itself, for the screens' states.
    VaultSession &session() const { return *m_session; }
    // What locks the vault from outside the app (the system's sleep and screen lock).
    LockSignals &lockSignals() const { return *m_lockSignals; }

private:
    Parts m_parts;
    // Children.
    VaultSession *m_session;
    LockSignals *m_lockSignals;
    VaultSessionState *m_vault;
};
