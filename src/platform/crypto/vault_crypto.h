// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The primitives of a passphrase-protected vault (stored format version 2): the vault key
// derived from the passphrase with Argon2id, values sealed with XChaCha20-Poly1305, and the
// recovery code's text. Every sealed value is Base64(nonce || ciphertext || tag) with a fresh
// 24-byte random nonce, and names what it belongs to in its additional data, so that a value
// moved to another account, entry or field does not open.

#include "platform/crypto/cipher.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace VaultCrypto {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kNonceBytes = 24;
constexpr qsizetype kTagBytes = 16;
constexpr qsizetype kRecoveryCodeBytes = 32;
constexpr qsizetype kKeyCheckBytes = 32;

// The prefix of an entry field sealed under the vault key.
inline constexpr QLatin1StringView kFieldPrefix {"qv2:"};

// Argon2id (version 1.3) work limits, as the profile stores them.
struct KdfLimits {
    quint64 ops = 3;
    quint64 mem = 67'108'864; // bytes
};

// The most work a profile or a backup may ask for: 10 passes over 1 GiB. An edited profile
// must not make each unlock cost minutes and gigabytes.
constexpr quint64 kMaxOps = 10;
constexpr quint64 kMaxMem = quint64(1) << 30;

// Whether these limits are within libsodium's range and the caps above (a profile may carry
// anything).
bool limitsAccepted(KdfLimits limits);

// The 32-byte key of `passphrase` (its UTF-8 bytes) and a 16-byte salt, into guarded memory.
// False when the salt or limits are not acceptable or the memory could not be had.
Q_REQUIRED_RESULT bool deriveKey(
    QByteArrayView passphrase, QByteArrayView salt, KdfLimits limits, Crypto::GuardedBytes &key);

// deriveKey on a worker thread, into new guarded memory; null when the salt, the limits or the
// memory are refused.
QCoro::Task<std::shared_ptr<Crypto::GuardedBytes>> deriveKeyInBackground(
    QString passphrase, QByteArray salt, KdfLimits limits);

// deriveKey on a worker thread, then `sealedKey` (a 32-byte key sealed under the derived key)
// opened there: the key it holds in new guarded memory, null when it does not open. The derived
// key never leaves guarded memory, and the worker's stack is wiped before it is done.
QCoro::Task<std::shared_ptr<Crypto::GuardedBytes>> openKeyInBackground(
    QString passphrase, QByteArray salt, KdfLimits limits, QString sealedKey, QByteArray additionalData);

// A sealed 32-byte key opened straight into guarded memory; false when it does not open.
Q_REQUIRED_RESULT bool openKey(
    QByteArrayView key, QStringView sealed, QByteArrayView additionalData, Crypto::GuardedBytes &out);

// Overwrites the part of the calling thread's stack below it, where the primitives of a key's
// derivation left their intermediate values.
void wipeStack();

// `plain` sealed under a 32-byte key with its additional data. Throws std::invalid_argument for
// a key of another size.
QString seal(QByteArrayView key, QByteArrayView plain, QByteArrayView additionalData);
// The plain bytes of a sealed value; nothing when it is not strict Base64, is too short, or
// does not authenticate under this key and additional data.
std::optional<QByteArray> open(QByteArrayView key, QStringView sealed, QByteArrayView additionalData);

// The additional data of the sealed values of one account.
QByteArray vaultKeyData(QStringView uid); // "quillbox vault key v2 " + uid
QByteArray recoveryData(QStringView uid); // "quillbox recovery v2 " + uid
QByteArray migrationData(QStringView uid); // "quillbox vault migration v2 " + uid
// "quillbox entry v2 " + uid + " " + id + " " + the field's key
QByteArray entryFieldData(QStringView uid, QStringView id, QStringView key);

// "quillbox details v2 " + uid + " " + id + " " + the key, for the texts of an entry's details
QByteArray detailsFieldData(QStringView uid, QStringView id, QStringView key);

// An entry field's text sealed under the vault key: "qv2:" + the sealed value.
QString sealField(
    QByteArrayView vaultKey, QStringView uid, QStringView id, QStringView key, QStringView text);
// The same under other additional data (detailsFieldData).
QString sealField(QByteArrayView vaultKey, QByteArrayView additionalData, QStringView text);
bool isSealedField(QStringView stored);
// The text of a sealed field; nothing when it does not open (tampered, moved, another key).
std::optional<QString> openField(
    QByteArrayView vaultKey, QStringView uid, QStringView id, QStringView key, QStringView stored);
// The same with the field's additional data already made (entryFieldData): a load makes the
// entry's part once for its five fields.
std::optional<QString> openField(QByteArrayView vaultKey, QByteArrayView additionalData, QStringView stored);

// A check value of a vault key that says nothing about the key: BLAKE2b-256 keyed with it, over
// "quillbox vault key check v2 " + uid.
QByteArray keyCheck(QByteArrayView vaultKey, QStringView uid);

// The recovery code as the user sees it: RFC 4648 Base32 without padding, in groups of four
// characters joined by "-".
QString recoveryCodeText(QByteArrayView code);
// The 32 bytes of a recovery code typed back: case, blanks and hyphens do not matter.
std::optional<QByteArray> parseRecoveryCode(QStringView text);

} // namespace VaultCrypto
