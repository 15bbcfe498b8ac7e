// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/crypto/cipher.h"

#include <array>
#include <new>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sodium.h>

namespace Crypto {

namespace {

// Takes the oldest error queued on this thread as the reason. With an empty queue the result is
// `what` alone, with no colon after it.
QString lastOpenSslError(const char *what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    // Drops whatever else is queued, so that a later failure does not report a reason left over
    // from this one.
    ERR_clear_error();
    return QString::fromLatin1(what) + (code ? QStringLiteral(": ") + QString::fromLatin1(text) : QString());
}

// The standard alphabet's values, -1 for any other character below 128.
constexpr std::array<signed char, 128> kBase64Values = [] {
    std::array<signed char, 128> values {};
    // Comes before the ranges are filled in: zero is the value of "A", so an untouched zero would
    // make every other character decode as "A". Afterwards "b" gives 27 and "3" gives 55.
    values.fill(-1);
    for (int i = 0; i < 26; ++i) {
        values[static_cast<std::size_t>('A') + static_cast<std::size_t>(i)] = static_cast<signed char>(i);
        values[static_cast<std::size_t>('a') + static_cast<std::size_t>(i)]
            = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[static_cast<std::size_t>('0') + static_cast<std::size_t>(i)]
            = static_cast<signed char>(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    return values;
}();

// The bound check comes first, because the table has 128 entries and a UTF-16 unit can be far
// larger.
int base64Value(char16_t c)
{
    return c < 128 ? kBase64Values[c] : -1;
}

} // namespace

// Callers get no error to handle: if OpenSSL cannot hash, the process ends here.
QByteArray sha256(QByteArrayView data)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()),
            reinterpret_cast<unsigned char *>(digest.data()), &size, EVP_sha256(), nullptr)
            != 1
        || size != 32)
        qFatal("SHA-256 is not available from OpenSSL");
    return digest;
}

// The array keeps its length and holds zeros afterwards, unlike the text version, which also
// empties its string.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
}

void wipe(QString &text)
{
    // Asked before data(), because the non-const data() would detach a shared string, and the
    // zeros would go to a fresh copy.
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text = QString();
}

// The memory is not zeroed for the caller, so it has to be filled before it is read. A failed
// allocation throws and never leaves a null pointer behind.
GuardedBytes::GuardedBytes(qsizetype size)
    : m_size(size)
{
    // Has to precede sodium_malloc. It returns 1 when the library is already set up, so only a
    // negative result is a failure.
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
    m_data = static_cast<unsigned char *>(sodium_malloc(static_cast<size_t>(size)));
    if (!m_data)
        throw std::bad_alloc();
}

GuardedBytes::~GuardedBytes()
{
    sodium_free(m_data); // wipes first
}

void sha256Into(QByteArrayView data, GuardedBytes &digest)
{
    unsigned int size = 0;
    // The length is checked before hashing, since EVP_Digest writes 32 bytes without knowing how
    // much room there is. A digest of another length also ends the process.
    if (digest.view().size() != 32
        || EVP_Digest(
               data.data(), static_cast<size_t>(data.size()), digest.data(), &size, EVP_sha256(), nullptr)
            != 1
        || size != 32)
        qFatal("SHA-256 is not available from OpenSSL");
}

std::optional<QByteArray> decodeBase64Strict(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Room for the unpadded case, cut down afterwards: "TQ==" reserves 3 bytes and keeps 1.
    QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
    const qsizetype size = decodeBase64StrictInto(text, out.data());
    if (size < 0)
        return std::nullopt;
    out.truncate(size);
    return out;
}

// Works through groups of four characters, each giving 24 bits, or three bytes less one for each
// "=". Empty text gives 0. On -1 the groups before the bad one have already been written to `out`,
// so its contents must not be used.
qsizetype decodeBase64StrictInto(QStringView text, char *out)
{
    if (text.size() % 4 != 0)
        return -1;
    char *write = out;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char16_t c = text[i + j].unicode();
            // "=" counts as padding only in the last two places of the last group. Anywhere else
            // it falls through to the table, which has no value for it, and the text is refused.
            if (c == u'=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) // data after "=" inside the final group
                return -1;
            values[j] = base64Value(c);
            if (values[j] < 0)
                return -1;
        }
        // "TWE=" has the values 19, 22, 4 and a padding 0, which make 0x4D6100. With one "=" the
        // bytes 0x4D and 0x61 ("Ma") are written and the last is dropped.
        const quint32 group = (quint32(values[0]) << 18) | (quint32(values[1]) << 12)
            | (quint32(values[2]) << 6) | quint32(values[3]);
        *write++ = char(group >> 16);
        if (padding < 2)
            *write++ = char((group >> 8) & 0xFF);
        if (padding < 1)
            *write++ = char(group & 0xFF);
    }
    return write - out;
}

void Aes256Ctr::Free::operator()(evp_cipher_ctx_st *ctx) const
{
    EVP_CIPHER_CTX_free(ctx); // also wipes the key schedule
}

// Does not throw: without a context the reason stays in m_error, and the other methods return
// false without replacing it.
Aes256Ctr::Aes256Ctr()
    : m_ctx(EVP_CIPHER_CTX_new())
{
    if (!m_ctx)
        m_error = lastOpenSslError("cannot create a cipher context");
}

Aes256Ctr::~Aes256Ctr() = default;

bool Aes256Ctr::init(QByteArrayView key, const QByteArray &counter)
{
    if (!m_ctx)
        return false;
    if (key.size() != 32 || counter.size() != 16) {
        m_error = QStringLiteral("AES-256-CTR needs a 32-byte key and a 16-byte counter block");
        return false;
    }
    // Set up for encryption only, which is enough: in counter mode both directions XOR the same
    // keystream.
    if (EVP_EncryptInit_ex(m_ctx.get(), EVP_aes_256_ctr(), nullptr,
            reinterpret_cast<const unsigned char *>(key.data()),
            reinterpret_cast<const unsigned char *>(counter.constData()))
        != 1) {
        m_error = lastOpenSslError("cannot set up AES-256-CTR");
        return false;
    }
    return true;
}

bool Aes256Ctr::restart(const QByteArray &counter)
{
    if (!m_ctx)
        return false;
    if (counter.size() != 16) {
        m_error = QStringLiteral("AES-256-CTR needs a 16-byte counter block");
        return false;
    }
    // The null cipher and key tell OpenSSL to keep those already in the context, so init() must
    // have succeeded before.
    if (EVP_EncryptInit_ex(m_ctx.get(), nullptr, nullptr, nullptr,
            reinterpret_cast<const unsigned char *>(counter.constData()))
        != 1) {
        m_error = lastOpenSslError("cannot restart AES-256-CTR");
        return false;
    }
    return true;
}

// The position in the keystream carries over between calls: 10 bytes and then 22 come out the same
// as 32 at once. Use restart() or init() to begin again.
bool Aes256Ctr::process(QByteArray &data)
{
    if (!m_ctx)
        return false;
    int written = 0;
    auto *bytes = reinterpret_cast<unsigned char *>(data.data());
    // Counter mode adds no padding, so the output must be exactly as long as the input; anything
    // else counts as a failure.
    if (EVP_EncryptUpdate(m_ctx.get(), bytes, &written, bytes, static_cast<int>(data.size())) != 1
        || written != data.size()) {
        m_error = lastOpenSslError("AES-256-CTR failed");
        return false;
    }
    return true;
}

} // namespace Crypto
