// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/entry_sealing.h"

#include "platform/crypto/vault_crypto.h"
#include "records/password_model.h"
#include "services/password_encryptor.h"

namespace EntrySealing {

namespace {

// The sealed fields, in the table's order, and which of them the unprotected format encrypts.
struct SealedField {
    QString key;
    bool secret;
};

QList<SealedField> sealedIn(EntrySchema::Document document)
{
    QList<SealedField> out;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.sealed && field.document == document)
            out.append({.key = EntrySchema::keyOf(field), .secret = field.isSecret()});
    return out;
}

const QList<SealedField> &sealedFields()
{
    static const QList<SealedField> fields = sealedIn(EntrySchema::Document::Entry);
    return fields;
}

const QList<SealedField> &sealedDetails()
{
    static const QList<SealedField> fields = sealedIn(EntrySchema::Document::Details);
    return fields;
}

QByteArray ascii(const QString &key) // the keys are ASCII
{
    return key.toLatin1();
}

} // namespace

const QStringList &sealedKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const SealedField &field : sealedFields())
            out << field.key;
        return out;
    }();
    return keys;
}

ValueMap seal(const ValueMap &clear, QByteArrayView vaultKey, const QString &uid, const QString &id)
{
    ValueMap stored = clear;
    for (const QString &key : sealedKeys())
        if (const QString *text = clear.text(key))
            stored.insert(key, VaultCrypto::sealField(vaultKey, uid, id, key, *text));
    return stored;
}

std::optional<ValueMap> open(ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher,
    const QString &uid, const QString &id, Unsealed unsealed)
{
    // The clear id and owner are the store's to set: in a protected vault they must be the
    // document's and the account's, or what shows as one entry would edit or delete another.
    if (vaultKey) {
        const QString *storedId = stored.text(QStringLiteral("id"));
        const QString *storedUid = stored.text(QStringLiteral("uid"));
        if (!storedId || *storedId != id || !storedUid || *storedUid != uid)
            return std::nullopt;
    }
    QByteArray data; // the fields' additional data: the entry's part made once, then the key
    qsizetype entryPart = 0;
    for (const auto &[key, secret] : sealedFields()) {
        const QString *text = stored.text(key);
        if (!text)
            continue;
        if (VaultCrypto::isSealedField(*text)) {
            if (!vaultKey)
                return std::nullopt;
            if (data.isEmpty()) {
                data = VaultCrypto::entryFieldData(uid, id, QStringView());
                entryPart = data.size();
            }
            data.truncate(entryPart);
            data += ascii(key);
            std::optional<QString> clear = VaultCrypto::openField(*vaultKey, data, *text);
            if (!clear)
                return std::nullopt;
            stored.insert(key, std::move(*clear));
        } else if (vaultKey && unsealed == Unsealed::Refused) {
            return std::nullopt;
        } else if (secret) {
            stored.insert(key, cipher.decrypt(*text));
        }
    }
    return stored;
}

namespace {

Sealing sealingOf(const ValueMap &stored, const QList<SealedField> &fields)
{
    bool some = false;
    bool all = true;
    for (const SealedField &field : fields) {
        if (const QString *text = stored.text(field.key)) {
            const bool sealed = VaultCrypto::isSealedField(*text);
            some = some || sealed;
            all = all && sealed;
        }
    }
    return !some ? Sealing::None : all ? Sealing::Wholly : Sealing::Partly;
}

} // namespace

Sealing sealing(const ValueMap &stored)
{
    return sealingOf(stored, sealedFields());
}

Sealing detailsSealing(const ValueMap &stored)
{
    return sealingOf(stored, sealedDetails());
}

ValueMap encryptDetails(const ValueMap &clear, UidCipher &cipher)
{
    ValueMap stored = clear;
    for (const SealedField &field : sealedDetails())
        if (const QString *text = clear.text(field.key); text && field.secret)
            stored.insert(field.key, cipher.encrypt(*text));
    return stored;
}

ValueMap sealDetails(const ValueMap &clear, QByteArrayView vaultKey, const QString &uid, const QString &id)
{
    ValueMap stored = clear;
    for (const SealedField &field : sealedDetails())
        if (const QString *text = clear.text(field.key))
            stored.insert(field.key,
                VaultCrypto::sealField(vaultKey, VaultCrypto::detailsFieldData(uid, id, field.key), *text));
    return stored;
}

std::optional<ValueMap> openDetails(ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher,
    const QString &uid, const QString &id, Unsealed unsealed)
{
    // Whoever can write the store could put one entry's details under another's id, or another
    // account's: they belong to the entry only when they say so, in either format (and, sealed,
    // only when they open for it).
    const QString *storedId = stored.text(QStringLiteral("id"));
    const QString *storedUid = stored.text(QStringLiteral("uid"));
    if (!storedId || *storedId != id || !storedUid || *storedUid != uid)
        return std::nullopt;
    try {
        for (const SealedField &field : sealedDetails()) {
            const QString *text = stored.text(field.key);
            if (!text)
                continue;
            if (VaultCrypto::isSealedField(*text)) {
                if (!vaultKey)
                    return std::nullopt;
                std::optional<QString> clear = VaultCrypto::openField(
                    *vaultKey, VaultCrypto::detailsFieldData(uid, id, field.key), *text);
                if (!clear)
                    return std::nullopt;
                stored.insert(field.key, std::move(*clear));
            } else if (vaultKey && unsealed == Unsealed::Refused) {
                return std::nullopt;
            } else if (field.secret) {
                stored.insert(field.key, cipher.decrypt(*text));
            }
        }
    } catch (const EncryptionError &) {
        return std::nullopt; // a secret this format cannot have written
    }
    return stored;
}

} // namespace EntrySealing
