// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/transfer/vault_backup.h"

#include "platform/crypto/cipher.h"
#include "platform/crypto/secure_random.h"
#include "providers/transfer/import_formats.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace VaultBackup {

namespace {

// Seals the entries' JSON into a backup file under a passphrase and opens such a file again. Both
// ways derive a key from the passphrase, a salt and two work limits, then hand it to VaultCrypto
// with the additional data below. Salt and limits travel unsealed in the envelope, because opening
// needs them before it has a key. The additional data is no part of the file, so both ways must
// use these same bytes: with others, backups already written would no longer open.
const QByteArray kAdditionalData = QByteArrayLiteral("quillbox backup v1");

// Does not return, so the code after a failed check in open may rely on what was checked, such as
// a salt that is there.
[[noreturn]] void notABackup(const QString &why)
{
    throw Failure(ErrorCode::Unreadable,
        QCoreApplication::translate("VaultBackup", "the backup cannot be read: %1").arg(why));
}

} // namespace

QCoro::Task<QByteArray> seal(QByteArray plain, QString passphrase, VaultCrypto::KdfLimits limits)
{
    // A fresh salt for each backup: the same passphrase gives another key the next time.
    const QByteArray salt = SecureRandom::bytes(VaultCrypto::kSaltBytes);
    const std::shared_ptr<Crypto::GuardedBytes> key
        = co_await VaultCrypto::deriveKeyInBackground(passphrase, salt, limits);
    if (!key)
        throw std::runtime_error("the backup key could not be derived");
    const QString sealed = VaultCrypto::seal(key->view(), plain, kAdditionalData);
    Crypto::wipe(plain);
    const QJsonObject envelope {
        {QStringLiteral("format"), QStringLiteral("quillbox-backup")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("kdf"),
            QJsonObject {{QStringLiteral("name"), QStringLiteral("argon2id13")},
                {QStringLiteral("opsLimit"), qint64(limits.ops)},
                {QStringLiteral("memLimit"), qint64(limits.mem)},
                {QStringLiteral("salt"), QString::fromLatin1(salt.toBase64())}}},
        {QStringLiteral("cipher"), QStringLiteral("xchacha20poly1305-ietf")},
        {QStringLiteral("data"), sealed},
    };
    co_return QJsonDocument(envelope).toJson(QJsonDocument::Indented);
}

QCoro::Task<std::optional<QByteArray>> open(QByteArray file, QString passphrase)
{
    QJsonParseError error {};
    const QJsonObject envelope = QJsonDocument::fromJson(file, &error).object();
    // The parse error comes first. JSON that is valid but no object gives an empty envelope, which
    // the format check below turns away.
    if (error.error != QJsonParseError::NoError)
        notABackup(error.errorString());
    if (envelope.value(QLatin1StringView("format")).toString() != QLatin1StringView("quillbox-backup"))
        notABackup(QCoreApplication::translate("VaultBackup", "it is not a Quillbox backup"));
    if (envelope.value(QLatin1StringView("version")).toInt() != 1)
        notABackup(
            QCoreApplication::translate("VaultBackup", "it was written by a newer version of Quillbox"));
    const QJsonObject kdf = envelope.value(QLatin1StringView("kdf")).toObject();
    const std::optional<QByteArray> salt
        = Crypto::decodeBase64Strict(kdf.value(QLatin1StringView("salt")).toString());
    // A backup may come from anywhere: its work limits are whole numbers within the caps a
    // profile's are held to (this version writes 3 passes over 64 MiB).
    const auto whole = [&kdf](const char *name, double most) -> std::optional<quint64> {
        const double value = kdf.value(QLatin1StringView(name)).toDouble(-1);
        // The range is checked before the cast, as a double beyond quint64 has no defined
        // conversion. A missing limit or one written as text reads as -1 and fails; 3.5 lies in
        // range but differs from its floor, 3.
        if (!(value >= 1 && value <= most) || value != std::floor(value))
            return std::nullopt;
        return quint64(value);
    };
    const std::optional<quint64> ops = whole("opsLimit", double(VaultCrypto::kMaxOps));
    const std::optional<quint64> mem = whole("memLimit", double(VaultCrypto::kMaxMem));
    // The order counts: the salt, ops and mem are tested for presence before they are dereferenced
    // further along the same condition.
    if (kdf.value(QLatin1StringView("name")).toString() != QLatin1StringView("argon2id13")
        || envelope.value(QLatin1StringView("cipher")).toString()
            != QLatin1StringView("xchacha20poly1305-ietf")
        || !salt || salt->size() != VaultCrypto::kSaltBytes || !ops || !mem
        || !VaultCrypto::limitsAccepted({*ops, *mem}))
        notABackup(QCoreApplication::translate(
            "VaultBackup", "its key derivation or cipher is not one this version reads"));
    const VaultCrypto::KdfLimits limits {*ops, *mem};
    const std::shared_ptr<Crypto::GuardedBytes> key
        = co_await VaultCrypto::deriveKeyInBackground(passphrase, *salt, limits);
    if (!key)
        notABackup(QCoreApplication::translate("VaultBackup", "its key could not be derived"));
    // Nothing here, not a Failure, means the passphrase or the data does not match. A changed salt
    // or limit that passes the checks above ends here too, since it leads to another key.
    co_return VaultCrypto::open(
        key->view(), envelope.value(QLatin1StringView("data")).toString(), kAdditionalData);
}

} // namespace VaultBackup
