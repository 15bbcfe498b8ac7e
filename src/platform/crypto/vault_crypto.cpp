// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/crypto/vault_crypto.h"

#include "platform/background.h"

#include <QCoroFuture>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <sodium.h>
#include <stdexcept>

namespace VaultCrypto {

namespace {

// A character's place is its 5-bit value: "A" is 0, "7" is 31. Both directions of the recovery
// code depend on this order.
const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Called at the start of the functions that use libsodium directly, so callers need no setup of
// their own. Repeated calls do no harm.
void initSodium()
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

// The labels end in a space and the parts are joined by one: the uid "u1", id "e7" and key "pin"
// give "quillbox entry v2 u1 e7 pin".
QByteArray labelled(const char *label, std::initializer_list<QStringView> parts)
{
    QByteArray data(label);
    bool first = true;
    for (const QStringView part : parts) {
        if (!first)
            data += ' ';
        first = false;
        data += part.toUtf8();
    }
    return data;
}

// Opens `sealed` (nonce || ciphertext || tag, `size` bytes) into `plain`, which has room for
// size - kNonceBytes - kTagBytes bytes; the plain length, or -1 when it does not authenticate.
qsizetype decrypt(QByteArrayView key, const unsigned char *sealed, qsizetype size,
    QByteArrayView additionalData, unsigned char *plain)
{
    // Keeps the subtraction below from going negative, and the key from being read past its end,
    // since libsodium takes the key without a length.
    if (key.size() != kKeyBytes || size < kNonceBytes + kTagBytes)
        return -1;
    unsigned long long length = 0;
    const int failed = crypto_aead_xchacha20poly1305_ietf_decrypt(plain, &length, nullptr,
        sealed + kNonceBytes, static_cast<unsigned long long>(size - kNonceBytes),
        reinterpret_cast<const unsigned char *>(additionalData.data()),
        static_cast<unsigned long long>(additionalData.size()), sealed,
        reinterpret_cast<const unsigned char *>(key.data()));
    return failed == 0 ? static_cast<qsizetype>(length) : -1;
}

} // namespace

bool limitsAccepted(KdfLimits limits)
{
    // Within libsodium's range, and within what a desktop unlocks in reasonable time: a profile
    // edited to ask for hours of work or terabytes of memory is refused, not obeyed.
    return limits.ops >= crypto_pwhash_argon2id_OPSLIMIT_MIN && limits.ops <= kMaxOps
        && limits.mem >= crypto_pwhash_argon2id_MEMLIMIT_MIN && limits.mem <= kMaxMem;
}

// The same passphrase, salt and limits give the same key, so the salt and limits have to be kept
// for the next time.
bool deriveKey(QByteArrayView passphrase, QByteArrayView salt, KdfLimits limits, Crypto::GuardedBytes &key)
{
    initSodium();
    // libsodium reads the salt without being told its length, so a short one would be read past
    // its end. All three are checked before the costly work starts.
    if (salt.size() != kSaltBytes || key.view().size() != kKeyBytes || !limitsAccepted(limits))
        return false;
    // Also fails when the memory asked for cannot be had, so false does not mean that the
    // arguments were wrong.
    return crypto_pwhash(key.data(), static_cast<unsigned long long>(kKeyBytes), passphrase.data(),
               static_cast<unsigned long long>(passphrase.size()),
               reinterpret_cast<const unsigned char *>(salt.data()), limits.ops,
               static_cast<size_t>(limits.mem), crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

namespace {

// The passphrase's UTF-8 bytes, derived into `key`, with no copy of them left behind.
bool deriveWiping(
    const QString &passphrase, const QByteArray &salt, KdfLimits limits, Crypto::GuardedBytes &key)
{
    QByteArray bytes = passphrase.toUtf8();
    const bool ok = deriveKey(bytes, salt, limits, key);
    // Reached whether or not the derivation succeeded. The QString itself remains the caller's to
    // wipe.
    Crypto::wipe(bytes);
    return ok;
}

} // namespace

// Works by laying a large array over the stack that finished calls have used, so it has to run on
// the same thread and after they have returned.
void wipeStack()
{
    // Well beyond what Argon2id's block functions and BLAKE2b keep on the stack.
    constexpr size_t kDepth = size_t {64} * 1024;
    unsigned char area[kDepth];
    sodium_memzero(area, sizeof area);
    // Keeps the area from being folded into the caller's frame or dropped.
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

// The arguments are taken by value because the coroutine can outlive the caller's own. The result
// is null when no key could be derived.
QCoro::Task<std::shared_ptr<Crypto::GuardedBytes>> deriveKeyInBackground(
    QString passphrase, QByteArray salt, KdfLimits limits)
{
    // Shared with the worker, so the memory stays valid until the work ends even if the coroutine
    // is destroyed first. It is read only after the co_await, when the worker has finished
    // writing.
    auto key = std::make_shared<Crypto::GuardedBytes>(kKeyBytes);
    // (The work is made outside the co_await: GCC 12 mishandles temporaries inside one.)
    QFuture<bool> work = QtConcurrent::run(&Background::workers(), [key, passphrase, salt, limits] {
        const bool ok = deriveWiping(passphrase, salt, limits, *key);
        wipeStack();
        return ok;
    });
    const bool derived = co_await work;
    if (!derived)
        key.reset();
    co_return key;
}

// The passphrase's key only unlocks `sealedKey`; the key handed back is the one sealed inside. A
// null result does not tell a wrong passphrase from damaged data.
QCoro::Task<std::shared_ptr<Crypto::GuardedBytes>> openKeyInBackground(
    QString passphrase, QByteArray salt, KdfLimits limits, QString sealedKey, QByteArray additionalData)
{
    auto opened = std::make_shared<Crypto::GuardedBytes>(kKeyBytes);
    QFuture<bool> work = QtConcurrent::run(
        &Background::workers(), [opened, passphrase, salt, limits, sealedKey, additionalData] {
            bool ok = false;
            {
                // Lives in a block of its own, so that the derived key is wiped before the stack
                // is, and before the result is reported.
                Crypto::GuardedBytes derived(kKeyBytes);
                ok = deriveWiping(passphrase, salt, limits, derived)
                    && openKey(derived.view(), sealedKey, additionalData, *opened);
            }
            wipeStack();
            return ok;
        });
    const bool done = co_await work;
    if (!done)
        opened.reset();
    co_return opened;
}

// Opens straight into guarded memory, so the key never passes through an ordinary QByteArray as
// open() would have it.
bool openKey(QByteArrayView key, QStringView sealed, QByteArrayView additionalData, Crypto::GuardedBytes &out)
{
    initSodium();
    const std::optional<QByteArray> raw = Crypto::decodeBase64Strict(sealed);
    // The length must match exactly, because decrypt() writes as many bytes as the sealed data
    // implies. With a 24-byte nonce and a 16-byte tag, a 32-byte key takes 72 bytes, or 96
    // characters of Base64.
    if (out.view().size() != kKeyBytes || !raw || raw->size() != kNonceBytes + kKeyBytes + kTagBytes)
        return false;
    return decrypt(key, reinterpret_cast<const unsigned char *>(raw->constData()), raw->size(),
               additionalData, out.data())
        == kKeyBytes;
}

// Gives Base64 of nonce, ciphertext and tag, the layout decrypt() expects. The additional data is
// authenticated but not stored, so opening needs the same bytes again. A key of the wrong length
// throws here, while open() just gives nothing.
QString seal(QByteArrayView key, QByteArrayView plain, QByteArrayView additionalData)
{
    initSodium();
    if (key.size() != kKeyBytes)
        throw std::invalid_argument("a vault key has 32 bytes");
    QByteArray out(kNonceBytes + plain.size() + kTagBytes, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    // A fresh nonce each time: the same text sealed twice gives different results, so sealed
    // values cannot be compared to find equal texts.
    randombytes_buf(bytes, static_cast<size_t>(kNonceBytes));
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(bytes + kNonceBytes, &written,
        reinterpret_cast<const unsigned char *>(plain.data()), static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char *>(additionalData.data()),
        static_cast<unsigned long long>(additionalData.size()), nullptr, bytes,
        reinterpret_cast<const unsigned char *>(key.data()));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QByteArray> open(QByteArrayView key, QStringView sealed, QByteArrayView additionalData)
{
    initSodium();
    const std::optional<QByteArray> raw = Crypto::decodeBase64Strict(sealed);
    // Equality is allowed: a sealed empty text is just a nonce and a tag, and opens to an empty
    // array.
    if (!raw || raw->size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    QByteArray plain(raw->size() - kNonceBytes - kTagBytes, Qt::Uninitialized);
    const qsizetype length = decrypt(key, reinterpret_cast<const unsigned char *>(raw->constData()),
        raw->size(), additionalData, reinterpret_cast<unsigned char *>(plain.data()));
    if (length < 0)
        return std::nullopt;
    plain.truncate(length);
    return plain;
}

// Each purpose has its own label, so something sealed for one does not open as another. The bytes
// must be the same at sealing and opening: changing a label, or the order of its parts, makes what
// is already stored unreadable.
QByteArray vaultKeyData(QStringView uid)
{
    return labelled("quillbox vault key v2 ", {uid});
}
QByteArray recoveryData(QStringView uid)
{
    return labelled("quillbox recovery v2 ", {uid});
}
QByteArray migrationData(QStringView uid)
{
    return labelled("quillbox vault migration v2 ", {uid});
}
// Ties a field to its place: a sealed value moved to another id or key no longer opens.
QByteArray entryFieldData(QStringView uid, QStringView id, QStringView key)
{
    return labelled("quillbox entry v2 ", {uid, id, key});
}

QByteArray detailsFieldData(QStringView uid, QStringView id, QStringView key)
{
    return labelled("quillbox details v2 ", {uid, id, key});
}

QString sealField(QByteArrayView vaultKey, QStringView uid, QStringView id, QStringView key, QStringView text)
{
    return sealField(vaultKey, entryFieldData(uid, id, key), text);
}

QString sealField(QByteArrayView vaultKey, QByteArrayView additionalData, QStringView text)
{
    QByteArray plain = text.toUtf8();
    // The prefix stands outside the Base64 and is not authenticated; openField() takes it off
    // before decoding.
    QString sealed = kFieldPrefix + seal(vaultKey, plain, additionalData);
    Crypto::wipe(plain);
    return sealed;
}

// Looks at the prefix alone; whether the rest opens is known only after openField().
bool isSealedField(QStringView stored)
{
    return stored.startsWith(kFieldPrefix);
}

std::optional<QString> openField(
    QByteArrayView vaultKey, QStringView uid, QStringView id, QStringView key, QStringView stored)
{
    return openField(vaultKey, entryFieldData(uid, id, key), stored);
}

std::optional<QString> openField(QByteArrayView vaultKey, QByteArrayView additionalData, QStringView stored)
{
    // Fields are short: they are decoded and opened on the stack, with no allocation but the
    // text's own.
    initSodium();
    if (!isSealedField(stored) || vaultKey.size() != kKeyBytes)
        return std::nullopt;
    const QStringView sealed = stored.mid(kFieldPrefix.size());
    // Sealed texts of up to 1364 characters fit on the stack (1364 / 4 * 3 + 1 = 1024); longer
    // ones make the array use the heap.
    QVarLengthArray<unsigned char, 1024> raw(sealed.size() / 4 * 3 + 1);
    const qsizetype size = Crypto::decodeBase64StrictInto(sealed, reinterpret_cast<char *>(raw.data()));
    // Also catches the -1 of a failed decode, so the size computed next is never negative.
    if (size < kNonceBytes + kTagBytes)
        return std::nullopt;
    QVarLengthArray<unsigned char, 1024> plain(size - kNonceBytes - kTagBytes + 1);
    const qsizetype length = decrypt(vaultKey, raw.data(), size, additionalData, plain.data());
    std::optional<QString> text;
    if (length >= 0)
        text = QString::fromUtf8(reinterpret_cast<const char *>(plain.data()), length);
    // Runs after the text has been copied out, and on failure too, so neither path leaves the
    // decrypted bytes behind.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return text;
}

// A BLAKE2b hash keyed with the vault key. Nothing in it is random, unlike seal(), so the same key
// and uid always give the same bytes and two checks can be compared directly.
QByteArray keyCheck(QByteArrayView vaultKey, QStringView uid)
{
    initSodium();
    const QByteArray message = labelled("quillbox vault key check v2 ", {uid});
    QByteArray check(kKeyCheckBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(check.data()), static_cast<size_t>(check.size()),
        reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<unsigned long long>(message.size()),
        reinterpret_cast<const unsigned char *>(vaultKey.data()), static_cast<size_t>(vaultKey.size()));
    return check;
}

// Cuts the bytes into 5-bit pieces from the top. 0xFF gives 31 ("7") and leaves three bits, filled
// up to 11100, which is 28 ("4"). A 32-byte code gives 52 characters in 13 groups of four.
QString recoveryCodeText(QByteArrayView code)
{
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    int written = 0;
    const auto put = [&](int index) {
        // The hyphen is put before a new group, not after a full one, so the text never ends in
        // one.
        if (written > 0 && written % 4 == 0)
            text += u'-';
        text += QLatin1Char(kBase32Alphabet[index]);
        ++written;
    };
    for (const char byte : code) {
        // Old bits simply fall off the top. At most 4 are waiting when 8 arrive, so 12 bits are in
        // use and 32 are plenty.
        buffer = (buffer << 8) | static_cast<unsigned char>(byte);
        bits += 8;
        while (bits >= 5) {
            put(static_cast<int>((buffer >> (bits - 5)) & 31U));
            bits -= 5;
        }
    }
    if (bits > 0)
        put(static_cast<int>((buffer << (5 - bits)) & 31U));
    return text;
}

// Reads what recoveryCodeText() writes, in either case and with spaces or hyphens anywhere. Any
// other character refuses the whole code.
std::optional<QByteArray> parseRecoveryCode(QStringView text)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == u'-')
            continue;
        const char upper = static_cast<char>(c.toUpper().unicode());
        // Tested before the narrowed character is used: U+0141 cut to 8 bits would be 0x41 and
        // pass for "A".
        const char *at = c.unicode() < 128 ? std::strchr(kBase32Alphabet, upper) : nullptr;
        // strchr also finds the terminating zero, so a NUL character would otherwise count as a
        // 33rd letter.
        if (!at || upper == '\0')
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<quint32>(at - kBase32Alphabet);
        bits += 5;
        if (bits >= 8) {
            bytes += static_cast<char>((buffer >> (bits - 8)) & 0xFFU);
            bits -= 8;
        }
    }
    // 52 characters carry 32 bytes and 4 spare bits, which must be zero.
    if (bytes.size() != kRecoveryCodeBytes || bits >= 5 || (buffer & ((1U << bits) - 1U)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace VaultCrypto
