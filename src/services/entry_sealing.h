// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An entry's stored document under a protected vault (stored format 2) and back. Its "id" and
// "uid" stay clear (the vault is queried by uid); each of its fields the table marks sealed
// (EntrySchema) that holds a text is sealed under the vault key, bound to the account, the entry and the
// field. In a protected vault every text field is sealed: one without the format's prefix is refused, as
// whoever can write the store could have put it there, except while an authenticated change to protection is
// sealing the entries.

#include "records/value_map.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

class UidCipher;

namespace EntrySealing {

// The keys of the sealed fields, in the table's order: "site", "username", "password",
// "faviconUrl", "note".
const QStringList &sealedKeys();

// The stored document of an entry whose fields are all in clear.
ValueMap seal(const ValueMap &clear, QByteArrayView vaultKey, const QString &uid, const QString &id);

// Whether a text field without the prefix is read (as the unprotected format reads it) or
// refused, when a vault key is given.
enum class Unsealed { Refused, Accepted };

// The clear fields of a stored document: sealed fields opened with the vault key (none given:
// the vault is unprotected, or locked), an unsealed secret (the password) decrypted with `cipher`. Nothing
// when a sealed field does not open (the entry was tampered with, moved, or sealed under another
// key), when there is a sealed field and no key, or when there is a key, an unsealed field and
// `unsealed` refuses it. Throws EncryptionError, as the unprotected format does, for an
// unsealed password it cannot have produced.
std::optional<ValueMap> open(ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher,
    const QString &uid, const QString &id, Unsealed unsealed = Unsealed::Refused);

// How many of the stored document's text fields are sealed: none, some (a change cut short, or
// a peer's edit in the unprotected format), or all.
enum class Sealing { None, Partly, Wholly };
Sealing sealing(const ValueMap &stored);

// An entry's details document (PasswordDetails::toMap) and back, with the same rules. The
// unprotected format encrypts its secret texts ("otp", "fields", "history") with the owner's
// cipher, as it does the entry's password. A protected vault seals every text but "id" and "uid"
// under the vault key, bound to the account, the entry and the key ("quillbox details v2 " + uid
// + " " + id + " " + key); the times stay clear integers.
ValueMap encryptDetails(const ValueMap &clear, UidCipher &cipher);
ValueMap sealDetails(const ValueMap &clear, QByteArrayView vaultKey, const QString &uid, const QString &id);
// The clear details document; nothing when its "id" or "uid" is not the entry's and the
// account's (in either format), when a text does not open or decrypt, or as `open` refuses.
std::optional<ValueMap> openDetails(ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher,
    const QString &uid, const QString &id, Unsealed unsealed = Unsealed::Refused);
Sealing detailsSealing(const ValueMap &stored);

} // namespace EntrySealing
