// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signed-in user's vault: unprotected, locked or unlocked, for every process that opens it
// (the app, quillbox-cli). Holds the vault key in the account's DBService while unlocked,
// unlocks, recovers, protects, finishes a change of protection cut short, and locks: when asked,
// after an idle time (setIdleLimit; the app takes it from the settings and tells it of input),
// and on the platform's signals (watch: the system going to sleep, the screen locking). Locking
// drops the key and says why (locked); whoever shows the vault lets go of what it showed.
//
// A recovery code on the screen does not hold the lock back (only the idle time): when the
// vault locks before the user said the code is saved, whoever came by may have read it, so the
// next unlock replaces it and the home screen shows the new one.

#include "services/entry_sealing.h"
#include "services/vault_protection.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class AuthClient;
class DBService;
class KnownVaults;
class LockSignals;
class Settings;

class VaultSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultLockAfterMinutes = 5;

    enum class LockReason {
        Asked, // lock(): a key, a button, a command
        Idle,
        Sleep,
        ScreenLocked,
    };
    Q_ENUM(LockReason)

    // Never locks for idleness until setIdleLimit() says after how long.
    VaultSession(DBService &db, KnownVaults &known, AuthClient &auth, QObject *parent = nullptr);

    // The idle time the user chose (the setting "vault/lockAfterMinutes",
    // kDefaultLockAfterMinutes by default, 0 for never).
    static std::chrono::milliseconds configuredIdleLimit(const Settings &settings);

    // Whether the signed-in user's entries may be shown: their vault is known to be unprotected,
    // or it is unlocked.
    bool isOpen() const;
    bool isProtected() const { return m_isProtected; }
    bool hasNewRecoveryCode() const;

    // Asks the profile whether the signed-in user's vault is protected, and opens it when it is
    // not. Throws a Failure when the profile cannot be read, and ProtectionChanged when it
    // contradicts what this device knows of the vault.
    QCoro::Task<VaultProtection::Status> check();
    // Unlocks with the passphrase, or with the recovery code and a new passphrase; a change of
    // protection cut short is finished first (turning protection on; turning it off only when it
    // was begun here). False: the passphrase or code is wrong. Throws ProtectionChanged.
    QCoro::Task<bool> unlock(QString passphrase, VaultProtection::Progress progress = {});
    QCoro::Task<bool> recover(QString code, QString newPassphrase, VaultProtection::Progress progress = {});
    // The recovery code's part of recover(): the vault opens, under the passphrase it had.
    QCoro::Task<bool> unlockWithRecoveryCode(QString code, VaultProtection::Progress progress = {});

    // Turns protection on: answers the recovery code, to be shown once; the vault is unlocked
    // under the new key, and finishProtecting() then seals the entries. None when a lock came
    // before the code could be shown: the vault is locked, and its next unlock seals the entries
    // and makes the code to show.
    QCoro::Task<std::optional<QString>> protect(QString passphrase);
    QCoro::Task<> finishProtecting(VaultProtection::Progress progress = {});
    // False: the current passphrase is wrong.
    QCoro::Task<bool> changePassphrase(QString current, QString newPassphrase);
    QCoro::Task<bool> unprotect(QString passphrase, VaultProtection::Progress progress = {});
    // The same two on the vault as it is unlocked (for whoever asked for the passphrase just
    // before). Throw std::logic_error when it is not unlocked.
    QCoro::Task<> changeUnlockedPassphrase(QString newPassphrase);
    QCoro::Task<> unprotectUnlocked(VaultProtection::Progress progress = {});

    // The new recovery code, to the screen that shows it (once: later calls answer none). The
    // idle time does not lock while it is shown.
    std::optional<QString> takeNewRecoveryCode();
    // The user says the recovery code on the screen is saved: a lock no longer replaces it.
    void recoveryCodeSaved();

    // Locks a protected, unlocked vault (nothing otherwise). Asked during a rewrite of the
    // entries, it locks when the rewrite ends.
    void lock(LockReason reason = LockReason::Asked);

    // The idle time after which the vault locks; zero for never.
    void setIdleLimit(std::chrono::milliseconds limit);
    // The user did something: the idle time starts again.
    void activity();
    // Locks on the source's signals while both exist.
    void watch(LockSignals &source);

Q_SIGNALS:
    void changed();
    // The vault locked: the key is gone, and what was opened with it is to go too.
    void locked(VaultSession::LockReason reason);
    // An unlock tried to finish a change of protection cut short: what became of it.
    void changeFinished(const VaultProtection::Finished &finished);

private:
    // `stillUnsealed`: the entries a change of protection under way has yet to seal.
    void opened(VaultProtection::Key key, bool isProtected, VaultProtection::Unsealed stillUnsealed = {});
    // The profile contradicts what this device knows: the vault stays shut.
    void refused();
    // The user changed (signed out, or another signed in): nothing is known of the next one.
    void forget();
    // Finishes a change cut short and opens the vault as the profile then stands: true while
    // it is still protected.
    QCoro::Task<bool> finishAndOpen(
        QString user, VaultProtection::Key key, VaultProtection::Progress progress);
    // The key of the vault as it is unlocked now.
    VaultProtection::Key unlockedKey() const;
    QCoro::Task<> rewriteUnprotected(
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
    VaultProtection &protection() { return m_protection; }

    DBService &m_db;
    AuthClient &m_auth;
    VaultProtection m_protection;
    std::optional<QString> m_openFor; // the uid whose vault is open
    bool m_isProtected = false;
    VaultProtection::Key m_key;
    QTimer m_idle;
    bool m_idleHeld = false;
    bool m_rewriting = false;
    bool m_protecting = false; // the profile is being given its keys
    bool m_lockAsked = false; // meanwhile
    LockReason m_lockAskedFor = LockReason::Asked;
    // Whose recovery code was shown and is not yet said to be saved. In memory only: a restart
    // forgets it and the code shown then stands, which is fine, since the lock that leaves a
    // code to whoever comes by (the screen locking or sleep with it on the screen) comes within
    // one run.
    std::optional<QString> m_codeUnsavedFor;
    std::optional<QString> m_newCode; // made at the unlock, not yet shown
};
