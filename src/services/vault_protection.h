#pragma once

// Opt-in protection of an account's vault with a passphrase that never leaves the device
// (stored format 2). The profile document carries the vault key sealed under the passphrase's
// Argon2id key and under the recovery code; entries are sealed under the vault key.
//
// Turning protection on or off writes the profile first, marked with the change under way
// ("vault_migration"), then rewrites the entries one by one, then drops the mark: at every
// moment each entry reads (a sealed field with the key, an unsealed one as before), and a change
// that was cut short is finished by resume().

#include "platform/crypto/cipher.h"
#include "platform/crypto/vault_crypto.h"
#include "records/value_map.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DocumentStore;

class VaultProtection
{
public:
    using Key = std::shared_ptr<const Crypto::GuardedBytes>;
    // Entries rewritten so far, of how many.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    static constexpr qsizetype kMinimumPassphraseLength = 10;

    struct Status {
        bool isProtected = false;
        std::optional<QString> migration; // "protect" or "unprotect" while a change is under way
    };

    explicit VaultProtection(DocumentStore &store, VaultCrypto::KdfLimits limits = {});

    // What the profile says (no profile: not protected). Throws StoreError when it cannot be read.
    QCoro::Task<Status> status(QString uid);

    // Protection just turned on: the recovery code's text, to be shown once, and the vault key.
    struct Protection {
        QString recoveryCode;
        Key key;
    };

    // Protects the vault: a new vault key and recovery code, written into the profile with the
    // change marked under way. Answers as soon as the profile is written, so that the code
    // reaches the user even if what follows fails; resume() with the key then seals the
    // entries. Throws std::invalid_argument for a passphrase under kMinimumPassphraseLength
    // characters or a vault already protected, and StoreError when the store fails.
    QCoro::Task<Protection> protect(QString uid, QString passphrase);

    // The vault key, by the passphrase or by the recovery code; null when it does not open the
    // profile's (or the vault is not protected). Argon2id runs on a worker thread.
    QCoro::Task<Key> unlock(QString uid, QString passphrase);
    QCoro::Task<Key> unlockWithRecoveryCode(QString uid, QString recoveryCode);

    // Finishes a change that was cut short; nothing when none is under way.
    QCoro::Task<> resume(QString uid, Key key, Progress progress = {});

    // resume() as an unlock does it: a failure does not keep the vault shut (every entry reads
    // in both formats, and the change is tried again at the next unlock), and the answer says
    // whether the vault is still protected (finishing a change that was turning protection off
    // leaves it unprotected). Throws StoreError only when the profile cannot be read.
    struct Finished {
        bool isProtected = false;
        std::optional<QString> failure; // why the change could not be finished
    };
    QCoro::Task<Finished> finish(QString uid, Key key, Progress progress = {});

    // Seals the vault key under a new passphrase (with a new salt); the entries do not change.
    QCoro::Task<> changePassphrase(QString uid, Key key, QString newPassphrase);

    // Rewrites every entry in the unprotected format and removes the profile's vault keys.
    QCoro::Task<> unprotect(QString uid, Key key, Progress progress = {});

private:
    QCoro::Task<ValueMap> profile(QString uid);
    QCoro::Task<> rewriteEntries(QString uid, Key key, bool seal, Progress progress);
    QCoro::Task<Key> deriveAndOpen(ValueMap profile, QString uid, QString passphrase);

    DocumentStore &m_store;
    VaultCrypto::KdfLimits m_limits;
};
