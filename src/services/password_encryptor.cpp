// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/password_encryptor.h"

#include "platform/crypto/cipher.h"

namespace {

// Turns a password into its stored text and back, with a key and starting counter that both come
// from the uid alone, so one uid and password give the same text each time. The static calls look
// up or take a uid and build a cipher for a single use; a caller with many entries keeps one
// cipher and skips the repeated derivation. Failures surface as EncryptionError.
constexpr int kBlock = 16;

} // namespace

UidCipher::UidCipher(const QString &uid)
    : m_counter(PasswordEncryptor::generateIVFromUID(uid))
{
    // Needed only until init has run; m_aes carries what later calls use.
    Crypto::GuardedBytes key(32);
    PasswordEncryptor::generateKeyFromUID(uid, key);
    if (!m_aes.init(key.view(), m_counter))
        throw EncryptionError(m_aes.errorString().toStdString());
}

UidCipher::~UidCipher()
{
    Crypto::wipe(m_counter); // the key schedule goes with the cipher context
}

QString UidCipher::encrypt(const QString &password)
{
    QByteArray data = password.toUtf8();
    // Always 1 to 16 bytes: a 5-byte password gains 11 bytes of value 11, a 16-byte one a whole
    // extra block, and an empty one becomes 16 bytes.
    const int padding = kBlock - static_cast<int>(data.size() % kBlock);
    data.append(padding, char(padding));
    // Each text starts from the same counter block, so the result does not depend on what this
    // cipher handled before.
    if (!m_aes.restart(m_counter) || !m_aes.process(data))
        throw EncryptionError(m_aes.errorString().toStdString());
    return QString::fromLatin1(data.toBase64());
}

QString UidCipher::decrypt(QStringView stored)
{
    std::optional<QByteArray> data = Crypto::decodeBase64Strict(stored);
    if (!data)
        throw EncryptionError("the stored password is not valid Base64");
    // Padding leaves no stored text empty, and back() below needs at least one byte.
    if (data->isEmpty() || data->size() % kBlock != 0)
        throw EncryptionError("the stored password is not a whole number of cipher blocks");
    if (!m_aes.restart(m_counter) || !m_aes.process(*data))
        throw EncryptionError(m_aes.errorString().toStdString());
    const int padding = static_cast<unsigned char>(data->back());
    bool padded = padding >= 1 && padding <= kBlock;
    // At most 16 steps back, which the length check above keeps inside the data.
    for (int i = 1; padded && i <= padding; ++i)
        padded = static_cast<unsigned char>(data->at(data->size() - i)) == padding;
    if (!padded) {
        Crypto::wipe(*data);
        throw EncryptionError("the stored password has bad padding");
    }
    QString clear = QString::fromUtf8(data->constData(), data->size() - padding);
    Crypto::wipe(*data);
    return clear;
}

void PasswordEncryptor::generateKeyFromUID(const QString &uid, Crypto::GuardedBytes &key)
{
    QByteArray uidBytes = uid.toUtf8();
    Crypto::sha256Into(uidBytes, key);
    Crypto::wipe(uidBytes);
}

QByteArray PasswordEncryptor::generateIVFromUID(const QString &uid)
{
    QByteArray digest = Crypto::sha256(uid.toUtf8());
    QByteArray counter = digest.left(kBlock);
    // The whole digest equals the key, so it is not left in memory.
    Crypto::wipe(digest);
    return counter;
}

QString PasswordEncryptor::signedInUid(const AuthClient &auth)
{
    const std::optional<AuthUser> user = auth.currentUser();
    if (!user)
        throw EncryptionError("nobody is signed in");
    return user->uid;
}

QString PasswordEncryptor::encrypt(const AuthClient &auth, const QString &password)
{
    return encryptForUid(password, signedInUid(auth));
}

QString PasswordEncryptor::decrypt(const AuthClient &auth, const QString &stored)
{
    return decryptForUid(stored, signedInUid(auth));
}

QString PasswordEncryptor::encryptForUid(const QString &password, const QString &uid)
{
    return UidCipher(uid).encrypt(password);
}

QString PasswordEncryptor::decryptForUid(const QString &stored, const QString &uid)
{
    return UidCipher(uid).decrypt(stored);
}
