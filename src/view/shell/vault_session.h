#pragma once

// The signed-in user's vault as the screens see it: unprotected, locked or unlocked. Holds the
// vault key in the account's DBService while unlocked, and locks again after an idle time
// ("vault/lockAfterMinutes" in the configuration folder's settings.ini, 5 by default, 0 for
// never), when the system goes to sleep or the screen locks (the session's D-Bus signals), and
// when asked (Ctrl+Shift+L, the drawer). Locking drops the key, clears a password we copied and
// tells the shell, which replaces every screen with the unlock screen: the decrypted records go
// with the vault screen that held them.
//
// A recovery code on the screen does not hold the lock back (only the idle time): when the
// vault locks before the user said the code is saved, whoever came by may have read it, so the
// next unlock replaces it and the home screen shows the new one.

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
    // A new recovery code waits to be shown: the one shown before the last lock was replaced.
    Q_PROPERTY(bool hasNewRecoveryCode READ hasNewRecoveryCode NOTIFY changed)
public:
    static constexpr int kDefaultLockAfterMinutes = 5;

    VaultSession(DBService &db, KnownVaults &known, AuthClient &auth, SecretClipboard &clipboard,
        QObject *parent = nullptr);

    // Whether the signed-in user's entries may be shown: their vault is known to be unprotected,
    // or it is unlocked.
    bool isOpen() const;
    bool isProtected() const { return m_isProtected; }
    bool hasNewRecoveryCode() const;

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
    // under the new key, and finishProtecting() then seals the entries. None when a lock came
    // before the code could be shown: the vault is locked, and its next unlock seals the entries
    // and makes the code to show.
    QCoro::Task<std::optional<QString>> protect(QString passphrase);
    QCoro::Task<> finishProtecting(VaultProtection::Progress progress = {});
    // False: the current passphrase is wrong.
    QCoro::Task<bool> changePassphrase(QString current, QString newPassphrase);
    QCoro::Task<bool> unprotect(QString passphrase, VaultProtection::Progress progress = {});

    // The new recovery code, to the screen that shows it (once: later calls answer none). The
    // idle time does not lock while it is shown.
    std::optional<QString> takeNewRecoveryCode();
    // The user says the recovery code on the screen is saved: a lock no longer replaces it.
    void recoveryCodeSaved();

    // Locks a protected, unlocked vault (nothing otherwise). Asked during a rewrite of the
    // entries, it locks when the rewrite ends.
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
    // `stillUnsealed`: the entries a change of protection under way has yet to seal.
    void opened(VaultProtection::Key key, bool isProtected, VaultProtection::Unsealed stillUnsealed = {});
    void watchSession();
    // The profile contradicts what this device knows: the vault stays shut.
    void refused();
    // The user changed (signed out, or another signed in): nothing is known of the next one.
    void forget();
    // Finishes a change cut short and opens the vault as the profile then stands: true while
    // it is still protected.
    QCoro::Task<bool> finishAndOpen(
        QString user, VaultProtection::Key key, VaultProtection::Progress progress);
    // No idle lock while the user has something to do on the screen: the recovery code to
    // write down, a rewrite to wait for.
    void holdIdle();
    void releaseIdle();
    // A rewrite of the entries is under way, or just ended: no lock cuts it off from the screen
    // that shows its progress; one asked for meanwhile comes at its end (so does one asked for
    // while protect() writes the profile).
    void beginRewrite();
    void endRewrite();
    // The recovery code just shown is to be replaced, when this unlock is of the user it was
    // shown to. A store that fails leaves it to the next unlock. Throws ProtectionChanged.
    QCoro::Task<> replaceShownRecoveryCode(QString user, VaultProtection::Key key);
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
    bool m_rewriting = false;
    bool m_protecting = false; // the profile is being given its keys
    bool m_lockAsked = false; // meanwhile
    // Whose recovery code was shown and is not yet said to be saved. In memory only: a restart
    // forgets it and the code shown then stands, which is fine, since the lock that leaves a
    // code to whoever comes by (the screen locking or sleep with it on the screen) comes within
    // one run.
    std::optional<QString> m_codeUnsavedFor;
    std::optional<QString> m_newCode; // made at the unlock, not yet shown
};
