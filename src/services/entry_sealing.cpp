#include "services/entry_sealing.h"

#include "platform/crypto/vault_crypto.h"
#include "services/password_encryptor.h"

namespace EntrySealing {

namespace {

const QString kPassword = QStringLiteral("password");

const QString *textAt(const ValueMap &map, const QString &key)
{
    const Value *value = map.find(key);
    return value && std::holds_alternative<QString>(*value) ? &std::get<QString>(*value) : nullptr;
}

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
        if (const QString *text = textAt(clear, key))
            stored.insert(key, VaultCrypto::sealField(vaultKey, uid, id, key, *text));
    return stored;
}

std::optional<ValueMap> open(
    ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher, const QString &uid, const QString &id)
{
    for (const QString &key : sealedKeys()) {
        const QString *text = textAt(stored, key);
        if (!text)
            continue;
        if (VaultCrypto::isSealedField(*text)) {
            std::optional<QString> clear
                = vaultKey ? VaultCrypto::openField(*vaultKey, uid, id, key, *text) : std::nullopt;
            if (!clear)
                return std::nullopt;
            stored.insert(key, std::move(*clear));
        } else if (key == kPassword) {
            stored.insert(key, cipher.decrypt(*text));
        }
    }
    return stored;
}

bool isSealed(const ValueMap &stored)
{
    for (const QString &key : sealedKeys())
        if (const QString *text = textAt(stored, key); text && VaultCrypto::isSealedField(*text))
            return true;
    return false;
}

} // namespace EntrySealing
