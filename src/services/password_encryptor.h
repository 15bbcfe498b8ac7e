// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored form of an entry's password: AES-256-CTR under a key derived from the signed-in
// user's uid, PKCS#7-padded, as standard Base64. Every stored entry uses this format, so it
// never changes. Stateless; the uid is read from the given account client at every call
// (UidCipher keeps one for a batch).

#include "platform/auth/auth_client.h"
#include "platform/crypto/cipher.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Nobody is signed in, or the stored text is not one this format can have produced.
class EncryptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The format's cipher for one uid, with the key derived and scheduled once: for the many
// entries of one load. Key material is wiped when it goes.
class UidCipher
{
public:
    // Throws EncryptionError.
    explicit UidCipher(const QString &uid);
    ~UidCipher();
    UidCipher(const UidCipher &) = delete;
    UidCipher &operator=(const UidCipher &) = delete;

    // As PasswordEncryptor::encryptForUid and decryptForUid, for this cipher's uid.
    QString encrypt(const QString &password);
    QString decrypt(QStringView stored);

private:
    QByteArray m_counter;
    Crypto::Aes256Ctr m_aes;
};

class PasswordEncryptor
{
public:
    PasswordEncryptor() = delete;

    // The stored text of `password` for the user signed in to `auth`. Throws EncryptionError.
    static QString encrypt(const AuthClient &auth, const QString &password);
    // The clear password of a stored text, for the user signed in to `auth`. Malformed UTF-8
    // comes back with U+FFFD in its place. Throws EncryptionError.
    static QString decrypt(const AuthClient &auth, const QString &stored);

    // The same, for a given uid.
    static QString encryptForUid(const QString &password, const QString &uid);
    static QString decryptForUid(const QString &stored, const QString &uid);
    // The uid of the user signed in to `auth`. Throws EncryptionError when nobody is.
    static QString signedInUid(const AuthClient &auth);

private:
    friend class TestPasswordEncryptor;
    friend class UidCipher;

    // SHA-256 of the uid's UTF-8 bytes: all 32 bytes are the key (into 32 guarded bytes)...
    static void generateKeyFromUID(const QString &uid, Crypto::GuardedBytes &key);
    // ...and its first 16 the initial counter block.
    static QByteArray generateIVFromUID(const QString &uid);
};
