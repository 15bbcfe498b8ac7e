#pragma once

// The stored form of an entry's password: AES-256-CTR under a key derived from the signed-in
// user's uid, PKCS#7-padded, as standard Base64. Every stored entry uses this format, so it
// never changes. Stateless; the uid is read from the account client at every call.

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Nobody is signed in, or the stored text is not one this format can have produced.
class EncryptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PasswordEncryptor
{
public:
    PasswordEncryptor() = delete;

    // The stored text of `password` for the signed-in user. Throws EncryptionError.
    static QString encrypt(const QString &password);
    // The clear password of a stored text, for the signed-in user. Malformed UTF-8 comes back
    // with U+FFFD in its place. Throws EncryptionError.
    static QString decrypt(const QString &stored);

    // The same, for a given uid.
    static QString encryptForUid(const QString &password, const QString &uid);
    static QString decryptForUid(const QString &stored, const QString &uid);

private:
    friend class TestPasswordEncryptor;

    // SHA-256 of the uid's UTF-8 bytes: all 32 bytes are the key...
    static QByteArray generateKeyFromUID(const QString &uid);
    // ...and its first 16 the initial counter block.
    static QByteArray generateIVFromUID(const QString &uid);
    static QString signedInUid();
};
