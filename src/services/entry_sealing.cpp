#include "services/entry_sealing.h"

#include "platform/crypto/vault_crypto.h"
#include "services/password_encryptor.h"

namespace EntrySealing {

namespace {

const QString kPassword = QStringLiteral("password");

} // namespace

const QStringList &sealedKeys()
{
    static const QStringList keys {QStringLiteral("site"), QStringLiteral("username"), kPassword,
        QStringLiteral("faviconUrl"), QStringLiteral("note")};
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
    for (const QString &key : sealedKeys()) {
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
        } else if (key == kPassword) {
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
