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

const QList<SealedField> &sealedFields()
{
    static const QList<SealedField> fields = [] {
        QList<SealedField> out;
        for (const EntrySchema::Field &field : EntrySchema::kFields)
            if (field.sealed && field.document == EntrySchema::Document::Entry)
                out.append({.key = EntrySchema::keyOf(field), .secret = field.isSecret()});
        return out;
    }();
    return fields;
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
            for (const QChar c : key) // the keys are ASCII
                data += char(c.unicode());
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

Sealing sealing(const ValueMap &stored)
{
    bool some = false;
    bool all = true;
    for (const QString &key : sealedKeys()) {
        if (const QString *text = stored.text(key)) {
            const bool sealed = VaultCrypto::isSealedField(*text);
            some = some || sealed;
            all = all && sealed;
        }
    }
    return !some ? Sealing::None : all ? Sealing::Wholly : Sealing::Partly;
}

} // namespace EntrySealing
