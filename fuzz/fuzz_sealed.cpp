// SPDX-License-Identifier: GPL-3.0-or-later
// The protected vault's stored format, as another client or anyone with the database may have
// left it: sealed values, sealed entry fields, recovery codes typed back, and whole stored
// entries with any mix of sealed, clear, moved and foreign fields, opened with and without the
// vault key. Nothing may crash, a field moved to another place never opens, and whatever is
// sealed here opens again as it was.
//
// The input as a whole, as text, goes to the value, field and recovery-code readers. For the
// entry, its first two bytes choose what each of the five fields holds (three bits a field),
// and the rest is lines: the entry's id, its uid, then one line a field.

#include "fuzz_support.h"
#include "platform/crypto/vault_crypto.h"
#include "records/value_map.h"
#include "services/entry_sealing.h"
#include "services/password_encryptor.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

// The key the committed seeds were sealed with: the bytes 0 to 31.
QByteArray fixedKey()
{
    QByteArray key(VaultCrypto::kKeyBytes, '\0');
    for (qsizetype i = 0; i < key.size(); ++i)
        key[i] = char(i);
    return key;
}

const QByteArray kKey = fixedKey();
const QByteArray kOtherKey(VaultCrypto::kKeyBytes, '\x5a');
const QString kUid = QStringLiteral("fuzzUid0123456789abcdefghij");
const QString kId = QStringLiteral("fuzzEntry0123456789");

// The one call of EntrySealing::open: a change to its parameters is made here only.
std::optional<ValueMap> openEntry(const ValueMap &stored, const QByteArrayView *key, UidCipher &cipher,
    const QString &uid, const QString &id, EntrySealing::Unsealed unsealed = EntrySealing::Unsealed::Accepted)
{
    return EntrySealing::open(stored, key, cipher, uid, id, unsealed);
}

void sealedValue(const QString &text)
{
    const QByteArray data = VaultCrypto::vaultKeyData(kUid);
    const std::optional<QByteArray> plain = VaultCrypto::open(kKey, text, data);
    // The field reader decodes on the stack, the value reader on the heap: they must agree.
    const std::optional<QString> field
        = VaultCrypto::openField(kKey, data, QString(VaultCrypto::kFieldPrefix + text));
    fuzz::check(plain.has_value() == field.has_value(), "a field opens as its value does");
    if (plain) {
        fuzz::check(*field == QString::fromUtf8(*plain), "a field reads as its value's text");
        fuzz::check(!VaultCrypto::open(kKey, text, QByteArray(data + 'x')),
            "a value is bound to its additional data");
        fuzz::check(!VaultCrypto::open(kOtherKey, text, data), "a value is bound to its key");
    }
    fuzz::check(!VaultCrypto::openField(kKey, data, text) || VaultCrypto::isSealedField(text),
        "a field without the prefix never opens");
    VaultCrypto::openField(kKey, kUid, kId, QStringLiteral("note"), text);
    VaultCrypto::openField(QByteArrayView(kKey).first(16), data, text); // a key of the wrong size
}

void recoveryCode(const QString &text, const QByteArray &input)
{
    if (const std::optional<QByteArray> code = VaultCrypto::parseRecoveryCode(text)) {
        fuzz::check(code->size() == VaultCrypto::kRecoveryCodeBytes, "a code has 32 bytes");
        const QString canonical = VaultCrypto::recoveryCodeText(*code);
        QString typed;
        for (const QChar c : text)
            if (!c.isSpace() && c != u'-')
                typed += c.toUpper();
        fuzz::check(QString(canonical).remove(u'-') == typed, "a code reads only its own letters");
    }
    if (input.size() >= VaultCrypto::kRecoveryCodeBytes) {
        const QByteArray code = input.first(VaultCrypto::kRecoveryCodeBytes);
        const QString shown = VaultCrypto::recoveryCodeText(code);
        fuzz::check(VaultCrypto::parseRecoveryCode(shown) == code, "a code shown reads back");
        fuzz::check(VaultCrypto::parseRecoveryCode(shown.toLower().replace(u'-', u' ')) == code,
            "case and blanks do not matter");
    }
}

// What one field of the stored entry holds.
enum class Kind {
    Prefixed, // "qv2:" + the line: opens only if the line was sealed for this place
    Clear, // the line as it is
    Sealed, // the line sealed here for this entry and field
    OtherField, // the line sealed here for another field of the entry
    Foreign, // the line sealed here for another entry, or under another key
    Null,
    OtherValue, // an integer or a value of a kind the app never writes
    Missing,
};

void storedEntry(const QByteArray &input)
{
    const unsigned choice = input.size() >= 2
        ? unsigned(static_cast<unsigned char>(input[0])) | unsigned(static_cast<unsigned char>(input[1])) << 8
        : 0;
    const QList<QByteArray> lines = input.size() >= 2 ? input.sliced(2).split('\n') : QList<QByteArray> {};
    const auto line = [&](qsizetype i) { return i < lines.size() ? QString::fromUtf8(lines[i]) : QString(); };
    const QString id = line(0);
    const QString uid = line(1);

    const QStringList &keys = EntrySealing::sealedKeys();
    ValueMap stored {{QStringLiteral("id"), id}, {QStringLiteral("uid"), uid}};
    ValueMap clear = stored; // the same entry with the lines in clear, to seal here
    bool refused = false; // a field that must not open under the key
    bool known = true; // every sealed field was sealed here for its place
    bool anyPrefixed = false; // some field holds a sealed-looking text
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        const QString text = line(i + 2);
        const auto kind = Kind((choice >> (3 * i)) & 7U);
        Value value;
        switch (kind) {
        case Kind::Prefixed:
            value = QString(VaultCrypto::kFieldPrefix + text);
            known = false;
            break;
        case Kind::Clear:
            value = text;
            known = known && !VaultCrypto::isSealedField(text);
            break;
        case Kind::Sealed:
            value = VaultCrypto::sealField(kKey, uid, id, key, text);
            break;
        case Kind::OtherField:
            value = VaultCrypto::sealField(kKey, uid, id, keys[(i + 1) % keys.size()], text);
            refused = true;
            break;
        case Kind::Foreign:
            value = text.size() % 2 == 0 ? VaultCrypto::sealField(kKey, uid, QString(id + u'x'), key, text)
                                         : VaultCrypto::sealField(kOtherKey, uid, id, key, text);
            refused = true;
            break;
        case Kind::Null:
            value = nullptr;
            break;
        case Kind::OtherValue:
            value = text.size() % 2 == 0 ? Value(qint64(text.size()) - 3)
                                         : Value(::OtherValue {QStringLiteral("map")});
            break;
        case Kind::Missing:
            continue;
        }
        if (const QString *t = std::get_if<QString>(&value))
            anyPrefixed = anyPrefixed || VaultCrypto::isSealedField(*t);
        stored.insert(key, value);
        clear.insert(key,
            kind == Kind::Prefixed || kind == Kind::Clear || kind == Kind::Null || kind == Kind::OtherValue
                ? value
                : Value(text));
    }

    UidCipher cipher(uid);
    const QByteArrayView key(kKey);
    const QString *password = stored.text(QStringLiteral("password"));
    const bool clearPassword = password && !VaultCrypto::isSealedField(*password);
    try {
        const std::optional<ValueMap> opened = openEntry(stored, nullptr, cipher, uid, id);
        fuzz::check(!opened || !anyPrefixed, "a locked vault opens no sealed field");
        if (opened)
            fuzz::check(opened->keys() == stored.keys(), "opening keeps the entry's fields");
    } catch (const EncryptionError &) {
        fuzz::check(clearPassword, "only a clear password is decrypted");
    }
    try {
        const std::optional<ValueMap> opened = openEntry(stored, &key, cipher, uid, id);
        fuzz::check(!opened || !refused, "a field moved or sealed under another key never opens");
        if (known && !refused)
            fuzz::check(opened.has_value(), "fields sealed for their place open");
        if (opened) {
            fuzz::check(opened->keys() == stored.keys(), "opening keeps the entry's fields");
            for (qsizetype i = 0; i < keys.size(); ++i)
                if (Kind((choice >> (3 * i)) & 7U) == Kind::Sealed)
                    fuzz::check(*opened->text(keys[i]) == line(i + 2), "a sealed field opens to its text");
        }
    } catch (const EncryptionError &) {
        fuzz::check(clearPassword, "only a clear password is decrypted");
    }
    // Outside the sealing of a change, a protected vault's entry with any text not sealed is
    // refused whole: it could be anyone's.
    bool anyClear = false;
    for (const QString &k : keys)
        if (const QString *t = stored.text(k))
            anyClear = anyClear || !VaultCrypto::isSealedField(*t);
    const std::optional<ValueMap> strict
        = openEntry(stored, &key, cipher, uid, id, EntrySealing::Unsealed::Refused);
    fuzz::check(!strict || (!anyClear && !refused), "an unsealed or moved field is refused");
    if (!anyClear && known && !refused)
        fuzz::check(strict.has_value(), "fields sealed for their place open");

    // Whatever is sealed here opens again to what it was, and only with the key.
    const ValueMap sealed = EntrySealing::seal(clear, kKey, uid, id);
    const bool anyText
        = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) { return clear.text(k); });
    fuzz::check(EntrySealing::sealing(sealed)
            == (anyText ? EntrySealing::Sealing::Wholly : EntrySealing::Sealing::None),
        "every text is sealed");
    fuzz::check(openEntry(sealed, &key, cipher, uid, id, EntrySealing::Unsealed::Refused) == clear,
        "a sealed entry opens as it was");
    fuzz::check(!anyText || !openEntry(sealed, nullptr, cipher, uid, id), "a sealed entry needs the key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);
    sealedValue(text);
    recoveryCode(text, input);
    storedEntry(input);
    return 0;
}
