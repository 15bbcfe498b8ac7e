#pragma once

// The signed-in user's vault as the screens see it: unprotected, locked or unlocked. Holds the
// vault key in the account's DBService while unlocked, and locks again after an idle time
// ("vault/lockAfterMinutes" in the configuration folder's settings.ini, 5 by default, 0 for
// never), when the system goes to sleep or the screen locks (the session's D-Bus signals), and
// when asked (Ctrl+Shift+L, the drawer). Locking drops the key, clears a password we copied and
// tells the shell, which replaces every screen with the unlock screen: the decrypted records go
// with the vault screen that held them.

#include "services/entry_sealing.h"
#include "services/vault_protection.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class AuthClient;
class DBService;
class KnownVaults;
class SecretClipboard;

class VaultSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's services make the one vault session")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(bool isProtected READ isProtected NOTIFY changed)
public:
    static constexpr int kDefaultLockAfterMinutes = 5;

    VaultSession(DBService &db, KnownVaults &known, AuthClient &auth, SecretClipboard &clipboard,
        QObject *parent = nullptr);

    // Whether the signed-in user's entries may be shown: their vault is known to be unprotected,
    // or it is unlocked.
    bool isOpen() const;
    bool isProtected() const { return m_isProtected; }

    // Asks the profile whether the signed-in user's vault is protected, and opens it when it is
    // not. Throws StoreError when the profile cannot be read, and ProtectionChanged when it
    // contradicts what this device knows of the vault.
    QCoro::Task<VaultProtection::Status> check();
    // Unlocks with the passphrase, or with the recovery code and a new passphrase; a change of
    // protection cut short is finished first (turning protection on; turning it off only when it
    // was begun here). False: the passphrase or code is wrong. Throws ProtectionChanged.
    QCoro::Task<bool> unlock(QString passphrase, VaultProtection::Progress progress = {});
    QCoro::Task<bool> recover(QString code, QString newPassphrase, VaultProtection::Progress progress = {});

    // Turns protection on: answers the recovery code, to be shown once; the vault is unlocked
    // under the new key, and finishProtecting() then seals the entries.
    QCoro::Task<QString> protect(QString passphrase);
    QCoro::Task<> finishProtecting(VaultProtection::Progress progress = {});
    // False: the current passphrase is wrong.
    QCoro::Task<bool> changePassphrase(QString current, QString newPassphrase);
    QCoro::Task<bool> unprotect(QString passphrase, VaultProtection::Progress progress = {});

    // Locks a protected, unlocked vault (nothing otherwise).
    Q_INVOKABLE void lock();

    // The idle time after which the vault locks; zero for never.
    void setIdleLimit(std::chrono::milliseconds limit);

Q_SIGNALS:
    void changed();
    // The vault locked: the unlock screen replaces every other.
    void locked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void sleepComing(bool starting);
    void screenSaverActive(bool active);
    void sessionLocked() { lock(); }

private:
    void opened(VaultProtection::Key key, bool isProtected,
        EntrySealing::Unsealed unsealed = EntrySealing::Unsealed::Refused);
    void watchSession();
    // The profile contradicts what this device knows: the vault stays shut.
    void refused();
    // The user changed (signed out, or another signed in): nothing is known of the next one.
    void forget();
    // Finishes a change cut short and opens the vault as the profile then stands: true while
    // it is still protected.
    QCoro::Task<bool> finishAndOpen(
        QString user, VaultProtection::Key key, VaultProtection::Progress progress);
    // No lock while a change of protection is under way (the recovery code on the screen, a
    // rewrite): the change would be cut off from the screen that shows it.
    void holdIdle();
    void releaseIdle();
    QString uid() const;
    VaultProtection &protection();

    DBService &m_db;
    AuthClient &m_auth;
    SecretClipboard &m_clipboard;
    std::optional<VaultProtection> m_protection; // none without a document database
    std::optional<QString> m_openFor; // the uid whose vault is open
    bool m_isProtected = false;
    VaultProtection::Key m_key;
    QTimer m_idle;
    bool m_idleHeld = false;
};
