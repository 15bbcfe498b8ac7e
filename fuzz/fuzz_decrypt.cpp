// SPDX-License-Identifier: GPL-3.0-or-later
// The stored-password format: the strict Base64 decoder and decryption of any stored text, and
// encryption of any password coming back unchanged.

#include "fuzz_support.h"
#include "platform/crypto/cipher.h"
#include "services/password_encryptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromLatin1(input);
    if (const std::optional<QByteArray> decoded = Crypto::decodeBase64Strict(text)) {
        fuzz::check(text.size() % 4 == 0, "only whole groups decode");
        fuzz::check(decoded->size() <= text.size() / 4 * 3, "no more bytes than the groups hold");
        fuzz::check(QByteArray::fromBase64(input) == *decoded, "the same bytes as Qt's decoder");
    }
    const QString uid = QStringLiteral("fuzzUid0123456789abcdefghij");
    try {
        PasswordEncryptor::decryptForUid(text, uid);
    } catch (const EncryptionError &) { }
    const QString password = QString::fromUtf8(input);
    fuzz::check(
        PasswordEncryptor::decryptForUid(PasswordEncryptor::encryptForUid(password, uid), uid) == password,
        "a password comes back as it went in");
    return 0;
}
