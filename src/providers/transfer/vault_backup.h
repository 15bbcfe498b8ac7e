// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sealed backup file: a small JSON envelope around the vault's entries as JSON, sealed with
// XChaCha20-Poly1305 under a key derived from a passphrase with Argon2id.
//
//   {"format": "quillbox-backup", "version": 1,
//    "kdf": {"name": "argon2id13", "opsLimit": 3, "memLimit": 67108864, "salt": "<Base64>"},
//    "cipher": "xchacha20poly1305-ietf", "data": "<Base64(nonce || ciphertext || tag)>"}
//
// The plain text is {"version": 1, "entries": [{"site", "username", "password", "note",
// "faviconUrl"}...]}; its additional data is "quillbox backup v1".

#include "platform/crypto/vault_crypto.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace VaultBackup {

// The backup file of the plain entry JSON under the passphrase. Argon2id runs on a worker
// thread.
QCoro::Task<QByteArray> seal(QByteArray plain, QString passphrase, VaultCrypto::KdfLimits limits = {});

// The plain entry JSON of a backup file; nothing when the passphrase is wrong or the file was
// changed. Throws an Unreadable Failure when the file is not a backup this app can read.
QCoro::Task<std::optional<QByteArray>> open(QByteArray file, QString passphrase);

} // namespace VaultBackup
