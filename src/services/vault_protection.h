// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opt-in protection of an account's vault with a passphrase that never leaves the device
// (stored format 2). The profile document carries the vault key sealed under the passphrase's
// Argon2id key and under the recovery code; entries are sealed under the vault key.
//
// Turning protection on or off writes the profile first, marked with the change under way
// ("vault_migration", sealed under the vault key so that only a holder of the key can start or
// end a change), then rewrites the entries one by one, then drops the mark. A change that was
// cut short is finished by resume().
//
// Whoever can write the store is not trusted with the vault's protection: this device keeps its
// own record of the vaults it has seen protected (KnownVaults), and a profile that contradicts
// it (unprotected, without its keys, with keys that open another vault key) is refused with
// ProtectionChanged before anything is written. Protection is turned off only by a call of
// unprotect() on this device; a change of protection begun elsewhere is finished only in the
// direction of protection.

#include "platform/crypto/cipher.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/store/document_store.h"
#include "records/value_map.h"
#include "services/known_vaults.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The profile says something about the vault's protection that this device knows to be false,
// or that no version of this app writes: nothing is read or written on its word.
class ProtectionChanged : public Failure
{
public:
    ProtectionChanged();
};

class DBService;

class VaultProtection
{
public:
    using Key = std::shared_ptr<const Crypto::GuardedBytes>;
    // Entries rewritten so far, of how many.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    static constexpr qsizetype kMinimumPassphraseLength = 10;

    enum class Migration {
        None,
        Sealed, // a change under way, sealed under the vault key: its direction shows on unlock
        Protect, // unsealed marks of earlier versions
        Unprotect,
        // No mark in the store, but a change this device began and has not finished (cut short
        // before its mark was written, or after it went): the next unlock finishes it all the same.
        BegunHere,
    };

    struct Status {
        bool isProtected = false;
        Migration migration = Migration::None;
    };

    // Reads and writes the store through `db`, as it stores them.
    VaultProtection(DBService &db, KnownVaults &known, VaultCrypto::KdfLimits limits = {});

    // What the profile says (no profile: not protected), and a change under way that this
    // device's record holds though the profile shows none. Throws ProtectionChanged when it
    // contradicts this device's record or holds vault keys that no version writes, and
    // a Failure when it cannot be read.
    QCoro::Task<Status> status(QString uid);

    // Protection just turned on: the recovery code's text, to be shown once, and the vault key.
    // Ids of the entries that may still be read unsealed while protection is being turned on:
    // those there were when it began.
    using Unsealed = std::shared_ptr<const QSet<QString>>;

    struct Protection {
        QString recoveryCode;
        Key key;
        Unsealed stillUnsealed;
    };

    // Protects the vault: a new vault key and recovery code, written into the profile with the
    // change marked under way. Answers as soon as the profile is written, so that the code
    // reaches the user even if what follows fails; resume() with the key then seals the
    // entries. Throws std::invalid_argument for a passphrase under kMinimumPassphraseLength
    // characters or a vault already protected, and a Failure when the store fails.
    QCoro::Task<Protection> protect(QString uid, QString passphrase);

    // The vault key, by the passphrase or by the recovery code; null when it does not open the
    // profile's (or the vault is not protected). Throws ProtectionChanged when the key it opens
    // is not the one this device knows. Argon2id runs on a worker thread.
    QCoro::Task<Key> unlock(QString uid, QString passphrase);
    QCoro::Task<Key> unlockWithRecoveryCode(QString uid, QString recoveryCode);

    // What resume() found and did.
    struct Resumed {
        // An authenticated change of protection is still under way, sealing the entries: until
        // it is done, the entries there were to seal (and only those) read unsealed.
        bool protecting = false;
        Unsealed stillUnsealed;
        // Turning protection off was begun on another device: it is not finished here, where
        // only unprotect() turns protection off.
        bool unprotectingElsewhere = false;
        // A mark that did not open with the vault key (or an unsealed one this device cannot
        // have left): it was left alone and nothing was rewritten.
        bool markRefused = false;
    };

    // Finishes a change that was cut short, when the profile's mark allows it: a sealed mark
    // that opens with the key, or an earlier version's unsealed "protect" on a device that has
    // not yet seen the vault protected. Records the vault as known to this device.
    QCoro::Task<Resumed> resume(QString uid, Key key, Progress progress = {});

    // resume() as an unlock does it: a failure of the store does not keep the vault shut (every
    // entry reads, and the change is tried again at the next unlock), and the answer says
    // whether the vault is still protected. Throws ProtectionChanged, and a Failure when the
    // profile cannot be read.
    struct Finished {
        bool isProtected = false;
        Resumed resumed;
        std::optional<QString> failure; // why the change could not be finished
    };
    QCoro::Task<Finished> finish(QString uid, Key key, Progress progress = {});

    // Seals the vault key under a new passphrase (with a new salt); the entries do not change.
    QCoro::Task<> changePassphrase(QString uid, Key key, QString newPassphrase);

    // A new recovery code for the vault key; the old one stops opening it. The text to show once.
    QCoro::Task<QString> replaceRecoveryCode(QString uid, Key key);

    // Rewrites every entry in the unprotected format and removes the profile's vault keys. The
    // caller has had the user confirm it.
    QCoro::Task<> unprotect(QString uid, Key key, Progress progress = {});

    // Takes the vault as unprotected after the user confirmed that protection was turned off
    // elsewhere on purpose: this device forgets it saw the vault protected, and what is left of
    // the vault keys without a vault key is removed from the profile. A profile that still holds
    // its vault key stays protected.
    QCoro::Task<> acceptUnprotected(QString uid);

private:
    QCoro::Task<ValueMap> profile(QString uid);
    // The profile's status against this device's record of the vault (`known`, read once by the
    // caller; `record` is where a finished change's leftover is forgotten).
    static Status inspect(KnownVaults &record, const QString &uid, const ValueMap &fields,
        const std::optional<KnownVaults::Known> &known);
    // Refuses a key that is not the one this device has seen the vault under.
    static void checkKnownKey(
        const QString &uid, const Key &key, const std::optional<KnownVaults::Known> &known);
    // For the changes that need an unlocked, protected vault: this device's record of it.
    QCoro::Task<std::optional<KnownVaults::Known>> requireProtected(QString uid, Key key);
    QCoro::Task<> resumeInto(QString uid, Key key, Progress progress, Resumed &resumed);
    // The entries not sealed at all: those there are to seal when protection is turned on.
    QCoro::Task<QStringList> unsealedIds(QString uid);
    QCoro::Task<> rewriteEntries(
        QString uid, Key key, bool seal, Progress progress, const QSet<QString> *toSeal);
    // The details document of entry `id` as the rewrite leaves it; nothing when it stays as it is.
    static std::optional<ValueMap> rewrittenDetails(const ValueMap &stored, const QString &uid,
        const QString &id, const Key &key, bool seal, const QSet<QString> *toSeal);
    QCoro::Task<Key> deriveAndOpen(ValueMap profile, QString uid, QString passphrase);

    DBService &m_db;
    KnownVaults &m_known;
    VaultCrypto::KdfLimits m_limits;
};
