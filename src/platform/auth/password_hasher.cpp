// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/password_hasher.h"

#include "platform/background.h"
#include "platform/crypto/secure_random.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>
#include <stdexcept>

namespace PasswordHasher {

namespace {

// libsodium's interactive limits: two passes over 64 MiB.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// The UTF-8 bytes of a password, wiped when this goes out of scope.
class PasswordBytes
{
public:
    explicit PasswordBytes(const QString &password)
        : m_bytes(password.toUtf8())
    { }
    ~PasswordBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    PasswordBytes(const PasswordBytes &) = delete;
    PasswordBytes &operator=(const PasswordBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Runs on a worker thread; an empty result means libsodium could not get its memory.
QString hashNow(const QString &password)
{
    ensureSodium();
    const PasswordBytes bytes(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.data(), bytes.size(), kOpsLimit, kMemLimit) != 0)
        return QString();
    return QString::fromLatin1(out);
}

} // namespace

QCoro::Task<QString> hash(QString password)
{
    // Held in a variable: GCC 12 destroys a temporary of a co_await expression twice.
    QFuture<QString> work = QtConcurrent::run(&Background::workers(), &hashNow, password);
    const QString result = co_await work;
    if (result.isEmpty())
        throw std::runtime_error("password hashing ran out of memory");
    co_return result;
}

QCoro::Task<Verdict> verify(QString storedHash, QString password)
{
    // Held in a variable: GCC 12 destroys a temporary of a co_await expression twice.
    QFuture<Verdict> work = QtConcurrent::run(
        &Background::workers(),
        [](const QString &stored, const QString &candidate) {
            ensureSodium();
            const QByteArray hashBytes = stored.toLatin1();
            const PasswordBytes bytes(candidate);
            if (hashBytes.size() >= crypto_pwhash_STRBYTES
                || crypto_pwhash_str_verify(hashBytes.constData(), bytes.data(), bytes.size()) != 0)
                return Verdict::Mismatch;
            return crypto_pwhash_str_needs_rehash(hashBytes.constData(), kOpsLimit, kMemLimit) != 0
                ? Verdict::MatchNeedsRehash
                : Verdict::Match;
        },
        storedHash, password);
    co_return co_await work;
}

QString decoyHash()
{
    // libsodium's own form for these limits: "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$salt$digest",
    // salt and digest in unpadded base64. Nothing is hashed to make it.
    static const QString decoy = [] {
        ensureSodium();
        const auto base64 = [](const QByteArray &bytes) {
            QByteArray out(static_cast<qsizetype>(sodium_base64_ENCODED_LEN(
                               static_cast<size_t>(bytes.size()), sodium_base64_VARIANT_ORIGINAL_NO_PADDING)),
                '\0');
            sodium_bin2base64(out.data(), static_cast<size_t>(out.size()),
                reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<size_t>(bytes.size()),
                sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
            return QString::fromLatin1(out.constData());
        };
        return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$%3$%4")
            .arg(kMemLimit / 1024)
            .arg(kOpsLimit)
            .arg(base64(SecureRandom::bytes(crypto_pwhash_SALTBYTES)), base64(SecureRandom::bytes(32)));
    }();
    return decoy;
}

} // namespace PasswordHasher
