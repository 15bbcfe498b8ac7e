// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/user_profile.h"

namespace {

// Turns a user's profile into the key-value map it is stored as, and reads single fields back out
// of such a map. Writers and readers share the key constants below, so a key changed here changes
// for both. The readers check the kind of a stored value before taking it.
const QString kUid = QStringLiteral("uid");
const QString kUsername = QStringLiteral("username");
const QString kEmail = QStringLiteral("email");
const QString kPasswordLength = QStringLiteral("pwd_len");

std::optional<QString> optionalText(const ValueMap &profile, const QString &key)
{
    const Value *value = profile.find(key);
    // The pointer is tested first, since a missing key has no value to look into. An empty text
    // passes and is returned as a present value.
    if (!value || std::holds_alternative<std::nullptr_t>(*value))
        return std::nullopt;
    if (!std::holds_alternative<QString>(*value))
        throw RecordTypeError("the profile's \"" + key.toStdString() + "\" is not a text");
    return std::get<QString>(*value);
}

} // namespace

ValueMap UserProfile::toMap() const
{
    return {{kUid, uid}, {kUsername, username}, {kEmail, email}, {kPasswordLength, passwordLength}};
}

ValueMap UserProfile::passwordLengthChange(qint64 length)
{
    return {{kPasswordLength, length}};
}

std::optional<QString> UserProfile::storedName(const ValueMap &profile)
{
    return optionalText(profile, kUsername);
}

std::optional<QString> UserProfile::storedEmail(const ValueMap &profile)
{
    return optionalText(profile, kEmail);
}

qint64 UserProfile::storedPasswordLength(const ValueMap &profile)
{
    const Value *length = profile.find(kPasswordLength);
    // No fallback to kDefaultPasswordLength: a missing or null length throws, like one of another
    // kind.
    if (!length || !std::holds_alternative<qint64>(*length))
        throw RecordTypeError("the profile has no integer \"pwd_len\"");
    return std::get<qint64>(*length);
}
