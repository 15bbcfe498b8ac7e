// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Thin wrappers over OpenSSL for the stored password format: SHA-256, AES-256 in counter mode,
// strict Base64. Failures of the library are caught here and kept in errorString().

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

struct evp_cipher_ctx_st;

namespace Crypto {

// SHA-256 of `data`: 32 bytes.
QByteArray sha256(QByteArrayView data);

// Overwrites the bytes in a way the compiler cannot drop, for key material.
void wipe(QByteArray &bytes);
// Overwrites a decrypted text before it goes, and empties it: only when this string alone holds
// it (a copy shared elsewhere is that holder's to wipe; a literal is never written to).
void wipe(QString &text);

// Key material in libsodium's guarded memory: locked out of swap and core dumps where the
// system allows, between inaccessible guard pages, and wiped when it goes.
class GuardedBytes
{
public:
    explicit GuardedBytes(qsizetype size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    unsigned char *data() { return m_data; }
    QByteArrayView view() const { return {m_data, m_size}; }

private:
    unsigned char *m_data = nullptr;
    qsizetype m_size = 0;
};

// SHA-256 of `data` into 32 bytes of guarded memory.
void sha256Into(QByteArrayView data, GuardedBytes &digest);

// Standard Base64 (RFC 4648 section 4) with "=" padding and nothing else: no line breaks, no
// blanks, no URL alphabet. Anything else gives nothing.
std::optional<QByteArray> decodeBase64Strict(QStringView text);
// The same into `out`, which has room for text.size() / 4 * 3 bytes: the decoded size, or -1.
qsizetype decodeBase64StrictInto(QStringView text, char *out);

// AES-256 in counter mode (NIST SP 800-38A) with the whole 16-byte block as a big-endian counter.
class Aes256Ctr
{
public:
    Aes256Ctr();
    ~Aes256Ctr();
    Aes256Ctr(const Aes256Ctr &) = delete;
    Aes256Ctr &operator=(const Aes256Ctr &) = delete;

    // A 32-byte key and a 16-byte initial counter block.
    Q_REQUIRED_RESULT bool init(QByteArrayView key, const QByteArray &counter);
    // Starts over at another initial counter block, keeping the key schedule of init().
    Q_REQUIRED_RESULT bool restart(const QByteArray &counter);
    // Applies the keystream to `data` in place: encryption and decryption alike.
    Q_REQUIRED_RESULT bool process(QByteArray &data);
    QString errorString() const { return m_error; }

private:
    struct Free {
        void operator()(evp_cipher_ctx_st *ctx) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, Free> m_ctx;
    QString m_error;
};

} // namespace Crypto
