// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/vault_session.h"

#include "platform/auth/auth_client.h"
#include "platform/devlog.h"
#include "platform/lock_signals.h"
#include "platform/settings.h"
#include "services/db_service.h"

#include <QPointer>

#include <climits>
#include <stdexcept>
#include <utility>

VaultSession::VaultSession(DBService &db, KnownVaults &known, AuthClient &auth, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_protection(db, known)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, [this] { lock(LockReason::Idle); });
    // A sign-out, a session the service ended, another user signing in: nothing is known of
    // the vault of whoever comes next.
    connect(&m_auth, &AuthClient::currentUserChanged, this, [this] {
        const std::optional<AuthUser> user = m_auth.currentUser();
        if (!user || m_openFor != user->uid)
            forget();
    });
}

std::chrono::milliseconds VaultSession::configuredIdleLimit(const Settings &settings)
{
    return std::chrono::minutes(settings.integer(QStringLiteral("vault/lockAfterMinutes"), 0, INT_MAX)
                                    .value_or(kDefaultLockAfterMinutes));
}

void VaultSession::watch(LockSignals &source)
{
    connect(&source, &LockSignals::sleepComing, this, [this] { lock(LockReason::Sleep); });
    connect(&source, &LockSignals::screenLocked, this, [this] { lock(LockReason::ScreenLocked); });
}

void VaultSession::activity()
{
    if (m_idle.isActive())
        m_idle.start();
}

void VaultSession::setIdleLimit(std::chrono::milliseconds limit)
{
    m_idle.setInterval(limit);
    if (limit.count() == 0)
        m_idle.stop();
    else if (m_key && !m_idleHeld)
        m_idle.start();
}

QString VaultSession::uid() const
{
    const std::optional<AuthUser> user = m_auth.currentUser();
    if (!user)
        throw std::logic_error("nobody is signed in");
    return user->uid;
}

bool VaultSession::isOpen() const
{
    const std::optional<AuthUser> user = m_auth.currentUser();
    return user && m_openFor == user->uid;
}

void VaultSession::opened(VaultProtection::Key key, bool isProtected, VaultProtection::Unsealed stillUnsealed)
{
    m_key = std::move(key);
    m_isProtected = isProtected;
    m_openFor = uid();
    if (m_key)
        m_db.setVaultKey(m_key, std::move(stillUnsealed));
    else
        m_db.setVaultUnprotected();
    if (m_key && m_idle.interval() > 0 && !m_idleHeld)
        m_idle.start();
    else
        m_idle.stop();
    Q_EMIT changed();
}

void VaultSession::holdIdle()
{
    m_idleHeld = true;
    m_idle.stop();
}

void VaultSession::releaseIdle()
{
    m_idleHeld = false;
    if (m_key && m_idle.interval() > 0)
        m_idle.start();
}

void VaultSession::beginRewrite()
{
    m_rewriting = true;
    m_lockAsked = false;
    holdIdle();
}

void VaultSession::endRewrite()
{
    m_rewriting = false;
    releaseIdle();
    if (std::exchange(m_lockAsked, false))
        lock(m_lockAskedFor);
}

bool VaultSession::hasNewRecoveryCode() const
{
    return m_newCode && isOpen();
}

std::optional<QString> VaultSession::takeNewRecoveryCode()
{
    if (!hasNewRecoveryCode())
        return std::nullopt;
    std::optional<QString> code = std::exchange(m_newCode, std::nullopt);
    holdIdle();
    Q_EMIT changed();
    return code;
}

void VaultSession::recoveryCodeSaved()
{
    m_codeUnsavedFor.reset();
    if (!m_rewriting)
        releaseIdle();
}

QCoro::Task<> VaultSession::replaceShownRecoveryCode(QString user, VaultProtection::Key key)
{
    if (m_codeUnsavedFor != user)
        co_return;
    QPointer self(this);
    try {
        QString code = co_await protection().replaceRecoveryCode(user, key);
        if (self && m_codeUnsavedFor == user)
            m_newCode = std::move(code);
    } catch (const ProtectionChanged &) {
        throw;
    } catch (const Failure &error) {
        qCWarning(lcDev).noquote()
            << QStringLiteral("The recovery code could not be replaced; the next unlock tries again: ")
                + error.message();
    }
}

QCoro::Task<VaultProtection::Status> VaultSession::check()
{
    const QString user = uid();
    QPointer self(this);
    VaultProtection::Status status;
    try {
        status = co_await protection().status(user);
    } catch (const ProtectionChanged &) {
        // Nothing is read or written on the word of a profile this device knows to be false.
        if (self)
            refused();
        throw;
    }
    if (!self)
        co_return status;
    if (const std::optional<AuthUser> now = m_auth.currentUser(); !now || now->uid != user)
        co_return status;
    if (status.isProtected) {
        if (m_openFor != user || !m_key) {
            m_key.reset();
            m_openFor.reset();
            m_isProtected = true;
            m_db.lockVault();
            Q_EMIT changed();
        }
    } else {
        opened(nullptr, false);
    }
    co_return status;
}

QCoro::Task<bool> VaultSession::finishAndOpen(
    QString user, VaultProtection::Key key, VaultProtection::Progress progress)
{
    QPointer self(this);
    const VaultProtection::Finished finished = co_await protection().finish(user, key, progress);
    if (!self)
        co_return finished.isProtected;
    if (finished.isProtected)
        co_await replaceShownRecoveryCode(user, key);
    Q_EMIT changeFinished(finished);
    if (!self)
        co_return finished.isProtected;
    if (finished.failure)
        qCWarning(lcDev).noquote() << QStringLiteral("The change of protection could not be finished: ")
                + *finished.failure;
    if (finished.resumed.unprotectingElsewhere)
        qCWarning(lcDev) << "Turning protection off was begun on another device; it finishes only when it "
                            "is turned off here";
    // While sealing is still under way, the entries it has not reached yet read as they are.
    if (self)
        opened(finished.isProtected ? key : nullptr, finished.isProtected,
            finished.resumed.protecting ? finished.resumed.stillUnsealed : nullptr);
    co_return finished.isProtected;
}

QCoro::Task<bool> VaultSession::unlock(QString passphrase, VaultProtection::Progress progress)
{
    const QString user = uid();
    QPointer self(this);
    try {
        const VaultProtection::Key key = co_await protection().unlock(user, passphrase);
        if (!self)
            co_return false;
        if (!key) {
            // Not protected (any more: turned off by this device's command-line tool, or the
            // first check failed): it opens.
            const VaultProtection::Status status = co_await protection().status(user);
            if (!self || status.isProtected)
                co_return false;
            opened(nullptr, false);
            co_return true;
        }
        co_await finishAndOpen(user, key, progress);
    } catch (const ProtectionChanged &) {
        if (self)
            refused();
        throw;
    }
    co_return true;
}

void VaultSession::refused()
{
    m_key.reset();
    m_openFor.reset();
    m_isProtected = true;
    m_idle.stop();
    m_db.lockVault();
    Q_EMIT changed();
}

QCoro::Task<bool> VaultSession::recover(
    QString code, QString newPassphrase, VaultProtection::Progress progress)
{
    const QString user = uid();
    QPointer self(this);
    if (!co_await unlockWithRecoveryCode(code, progress) || !self)
        co_return false;
    // (Finishing a change cut short may have turned protection off: then there is no key.)
    const VaultProtection::Key key = m_key;
    if (!key)
        co_return true;
    try {
        co_await protection().changePassphrase(user, key, newPassphrase);
    } catch (const ProtectionChanged &) {
        if (self)
            refused();
        throw;
    }
    co_return true;
}

QCoro::Task<bool> VaultSession::unlockWithRecoveryCode(QString code, VaultProtection::Progress progress)
{
    const QString user = uid();
    QPointer self(this);
    try {
        const VaultProtection::Key key = co_await protection().unlockWithRecoveryCode(user, code);
        if (!key || !self)
            co_return false;
        co_await finishAndOpen(user, key, progress);
    } catch (const ProtectionChanged &) {
        if (self)
            refused();
        throw;
    }
    co_return true;
}

VaultProtection::Key VaultSession::unlockedKey() const
{
    if (!m_key || !isOpen())
        throw std::logic_error("the vault is not unlocked");
    return m_key;
}

QCoro::Task<> VaultSession::changeUnlockedPassphrase(QString newPassphrase)
{
    const VaultProtection::Key key = unlockedKey();
    co_await protection().changePassphrase(uid(), key, newPassphrase);
}

QCoro::Task<std::optional<QString>> VaultSession::protect(QString passphrase)
{
    const QString user = uid();
    QPointer self(this);
    m_protecting = true;
    m_lockAsked = false;
    VaultProtection::Protection on;
    try {
        on = co_await protection().protect(user, passphrase);
    } catch (...) {
        if (self) // still unprotected: nothing to lock
            m_protecting = m_lockAsked = false;
        throw;
    }
    if (!self)
        co_return std::nullopt;
    m_protecting = false;
    // No idle lock while the recovery code is on the screen (a lock that does come takes it
    // away, and the next unlock replaces it).
    holdIdle();
    m_codeUnsavedFor = user;
    m_newCode.reset();
    // What is saved from here on is sealed; what is not sealed yet still reads.
    opened(on.key, true, on.stillUnsealed);
    if (std::exchange(m_lockAsked, false)) {
        lock(m_lockAskedFor);
        co_return std::nullopt;
    }
    co_return on.recoveryCode;
}

QCoro::Task<> VaultSession::finishProtecting(VaultProtection::Progress progress)
{
    if (!m_key)
        throw std::logic_error("the vault is not unlocked");
    const VaultProtection::Key key = m_key;
    QPointer self(this);
    beginRewrite();
    try {
        co_await protection().resume(uid(), key, progress);
    } catch (...) {
        if (self)
            endRewrite();
        throw;
    }
    if (self) {
        if (m_key == key)
            m_db.setVaultKey(key); // every entry is sealed now: one that is not was not ours
        endRewrite();
    }
}

QCoro::Task<bool> VaultSession::changePassphrase(QString current, QString newPassphrase)
{
    const QString user = uid();
    QPointer self(this);
    const VaultProtection::Key key = co_await protection().unlock(user, current);
    if (!key || !self)
        co_return false;
    co_await protection().changePassphrase(user, key, newPassphrase);
    co_return true;
}

QCoro::Task<bool> VaultSession::unprotect(QString passphrase, VaultProtection::Progress progress)
{
    const QString user = uid();
    QPointer self(this);
    const VaultProtection::Key key = co_await protection().unlock(user, passphrase);
    if (!key || !self)
        co_return false;
    co_await rewriteUnprotected(user, key, progress);
    co_return true;
}

QCoro::Task<> VaultSession::unprotectUnlocked(VaultProtection::Progress progress)
{
    const VaultProtection::Key key = unlockedKey();
    co_await rewriteUnprotected(uid(), key, progress);
}

QCoro::Task<> VaultSession::rewriteUnprotected(
    QString user, VaultProtection::Key key, VaultProtection::Progress progress)
{
    QPointer self(this);
    // No save may seal an entry behind the rewrite, and a lock waits for its end: the vault
    // stays shut to the screens until the rewrite is done.
    m_db.lockVault();
    beginRewrite();
    try {
        co_await protection().unprotect(user, key, progress);
    } catch (...) {
        if (self) {
            m_db.setVaultKey(m_key);
            endRewrite();
        }
        throw;
    }
    if (self) {
        opened(nullptr, false);
        endRewrite(); // nothing is left to lock
    }
}

void VaultSession::lock(LockReason reason)
{
    // A rewrite is quick and its screen shows only its progress; cut off, it would be left to
    // the next unlock. The lock waits for its end, and for protect() to have a key to drop.
    if (m_rewriting || m_protecting) {
        m_lockAsked = true;
        m_lockAskedFor = reason;
        return;
    }
    if (!m_key)
        return;
    m_key.reset();
    m_openFor.reset();
    m_idleHeld = false; // what held it (the recovery code) goes with the screens
    m_newCode.reset(); // not shown: the next unlock makes another
    m_idle.stop();
    m_db.lockVault();
    qCInfo(lcDev) << "The vault is locked";
    Q_EMIT changed();
    Q_EMIT locked(reason);
}

void VaultSession::forget()
{
    m_idleHeld = false;
    m_newCode.reset(); // m_codeUnsavedFor stays: that user's next unlock still replaces it
    m_key.reset();
    m_openFor.reset();
    m_isProtected = false;
    m_idle.stop();
    m_db.setVaultUnprotected();
    Q_EMIT changed();
}
