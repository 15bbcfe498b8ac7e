// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small secrets that must survive a restart (a sign-in session's refresh token), kept in the
// operating system's credential store and never in a plain file: the Secret Service (GNOME
// Keyring, KWallet) on Linux, DPAPI under the user's logon credentials on Windows.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class SecretStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SecretStore
{
public:
    virtual ~SecretStore();

    // The secret saved under `key`, or nothing. Throws SecretStoreError when the store cannot
    // be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Saves or replaces. Throws SecretStoreError.
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    // Removes; removing what is not there succeeds. Throws SecretStoreError.
    virtual QCoro::Task<> erase(QString key) = 0;

    // The system's store. On Linux, `collection` names the Secret Service collection: when
    // empty, $QUILLBOX_SECRET_COLLECTION, else "default", the user's login keyring (a headless
    // keyring without one can use the in-memory "session"). On Windows the protected blobs live
    // in `dataDir`.
    static std::unique_ptr<SecretStore> system(const QString &dataDir, const QString &collection = {});
};
