// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The only code that talks to the document database: user profiles in "Users", vault entries
// in "Passwords", and the details of those that have any in "PasswordDetails" (one document
// per entry, under the entry's id, written and removed with it in one commit). Entry passwords are encrypted
// before every write and decrypted on every read, for the user signed in to the account client it is given.
// Every operation answers with a Result: a failure of the database is logged and comes back with the call's
// own answer, with its code and the store's text (never a secret: store errors carry no values).

#include "platform/store/document_store.h"
#include "records/password_model.h"
#include "records/result.h"
#include "records/user_profile.h"
#include "records/value_map.h"
#include "services/entry_sealing.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace Crypto {
class GuardedBytes;
}

class AuthClient;
class KnownVaults;

class DBService
{
public:
    // `store` may be null (an application without a database): every call then fails. With
    // `known`, a write in the unprotected format is refused for a vault this device knows to be
    // protected, whatever the store says.
    DBService(DocumentStore *store, const AuthClient &auth, const KnownVaults *known = nullptr);

    static inline const QString kUsers = QStringLiteral("Users");
    static inline const QString kPasswords = QStringLiteral("Passwords");
    static inline const QString kPasswordDetails = QStringLiteral("PasswordDetails");
    // Writes (or replaces) the profile: uid, username, email and pwd_len 16.
    QCoro::Task<Result<void>> saveUserData(QString uid, QString username, QString email);
    // The profile's fields; an empty map when there is none.
    QCoro::Task<Result<ValueMap>> getUserData(QString uid);
    // Sets pwd_len of an existing profile; NotFound when there is none.
    QCoro::Task<Result<void>> updatePswLen(QString uid, qint64 length);
    // Every entry of the uid with its password in clear: one bad entry fails the whole load.
    QCoro::Task<Result<QList<ValueMap>>> getPasswords(QString uid);
    // The same load, with the entries of a protected vault that did not open counted.
    struct PasswordsLoad {
        QList<ValueMap> entries;
        // Entries of a protected vault whose sealed fields did not open (tampered with, moved,
        // or sealed under another key), and entries whose details did not (in either format):
        // left in the store, not in `entries`.
        int unreadable = 0;
        // The details of the entries that have any, opened, by entry id. Details whose entry is
        // not stored are left out, and removed with the next write.
        QHash<QString, PasswordDetails> details;
    };
    QCoro::Task<Result<PasswordsLoad>> loadPasswords(QString uid);
    // Writes the entry's whole document, and its details' (or removes those it no longer has):
    // sealed under the vault key while one is set, else in the unprotected format. Throws EncryptionError
    // when the entry has no password or nobody is signed in: nothing is written, and the action that asked
    // unwinds.
    QCoro::Task<Result<void>> savePassword(PasswordModel model);
    // Removes the entry and its details.
    QCoro::Task<Result<void>> deletePassword(QString id);
    // Sets the icon address of an entry that is stored (sealed in a protected vault), leaving
    // its other fields as they are; fails when the entry is gone (NotFound) or the vault's
    // protection changed meanwhile (ProtectionChanged).
    QCoro::Task<Result<void>> setFavicon(QString uid, QString id, QString faviconUrl);
    // Writes several entries as savePassword writes one, with one check of the profile and, where
    // the store can, in one transaction of at most DocumentStore::kMaxBatch: all or none (with
    // their details, at most DocumentStore::kMaxCommit writes in all: 250 entries that all have
    // details). Throws
    // EncryptionError as savePassword does, before anything is written.
    QCoro::Task<Result<void>> savePasswords(QList<PasswordModel> models);

    // The documents as they are stored, for the vault's protection, which must see every field
    // and every failure: these throw what the store throws (a Failure, also without a document
    // database) and log nothing. Entries are "Passwords" documents of the uid.
    QCoro::Task<DocumentSnapshot> storedProfile(QString uid);
    QCoro::Task<> updateStoredProfile(QString uid, ValueMap change);
    QCoro::Task<> replaceStoredProfile(QString uid, ValueMap fields);
    QCoro::Task<std::vector<DocumentSnapshot>> storedEntries(QString uid);
    // Whole, where the store can (DocumentStore::setMany).
    QCoro::Task<> replaceStoredEntries(DocumentStore::Documents documents);
    // The "PasswordDetails" documents of the uid.
    QCoro::Task<std::vector<DocumentSnapshot>> storedDetails(QString uid);
    // Writes of both collections together, where the store can (DocumentStore::commit).
    QCoro::Task<> commitStored(DocumentStore::Writes writes);
    // What the store keeps of earlier versions of its documents goes (DocumentStore::discardHistory).
    QCoro::Task<> discardHistory();

    // The signed-in user's vault as protection leaves it. Unprotected (the default): entries are
    // read and written in the unprotected format. Unlocked: loads open sealed fields with the
    // vault key and saves seal with it; an entry with a field not sealed is unreadable, unless
    // it is wholly unsealed and among `stillUnsealed`, the entries a change of protection is
    // sealing. Locked: no entry is read, written or deleted.
    void setVaultKey(std::shared_ptr<const Crypto::GuardedBytes> key,
        std::shared_ptr<const QSet<QString>> stillUnsealed = {});
    void lockVault();
    void setVaultUnprotected();
    bool hasVaultKey() const { return m_vaultKey != nullptr; }
    bool isVaultLocked() const { return m_vaultLocked; }

private:
    DocumentStore &store() const;
    // VaultLocked while the vault is locked.
    std::optional<Error> entriesClosed() const;
    // Whether the profile still stands for the format this vault writes in (ProtectionChanged
    // when protection was turned on or off elsewhere). Throws what the store throws.
    QCoro::Task<Result<void>> protectionUnchanged(QString uid);
    // Appends removals of the orphaned details, as many as the commit holds; their ids.
    QList<QString> withOrphanRemovals(DocumentStore::Writes &writes) const;

    DocumentStore *m_store;
    const AuthClient &m_auth;
    const KnownVaults *m_known;
    std::shared_ptr<const Crypto::GuardedBytes> m_vaultKey;
    std::shared_ptr<const QSet<QString>> m_stillUnsealed;
    bool m_vaultLocked = false;
    // The entries known to have a details document (a save without details removes it), and the
    // details documents seen without their entry (the next write removes them).
    QSet<QString> m_detailed;
    QSet<QString> m_orphanDetails;
    // Held weakly by a call that waits on the store more than once: the service may go meanwhile
    // (the application closing under a screen's load), and the call then touches nothing of it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
