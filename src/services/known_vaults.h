// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What this device has seen of protected vaults, kept out of the store's reach: per account, that
// its vault is protected, a check value of its vault key, and a change of protection this
// device began and has not finished. Whoever can write the store can then no longer make a
// vault look unprotected, swap in keys that open another vault key, or pass off a change of
// protection as this device's own. The record is a small owner-only JSON file in the
// configuration folder, never in the data folder (a backup of the data file does not carry
// it, and a restored one does not undo it). It holds nothing secret: the check value is a keyed
// hash that says nothing about the key it checks.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class KnownVaults
{
public:
    // `path` is the record's file; `scope` names the deployment (the embedded store's file, or
    // the hosted project), so that one account id in two deployments is two vaults.
    KnownVaults(QString path, QString scope);

    // The file in the configuration folder.
    static QString defaultPath();

    enum class Change { None, Protect, Unprotect };
    struct Known {
        QByteArray keyCheck; // VaultCrypto::keyCheck of the vault key
        Change change = Change::None; // begun here and not yet finished
        // While turning protection on: the entries there were to seal when it began. Only these
        // are read, and sealed, unsealed: one that appears meanwhile is not the user's.
        QStringList unsealed;
    };

    // What is known of the account's vault; nothing when this device has not seen it protected.
    // Throws a Failure when the record exists but cannot be read: a vault is not opened as
    // unprotected on a guess.
    std::optional<Known> find(const QString &uid) const;
    // Throws a Failure when the record cannot be written.
    void remember(const QString &uid, const Known &known);
    void forget(const QString &uid);

private:
    QString entryName(const QString &uid) const;

    QString m_path;
    QString m_scope;
};
