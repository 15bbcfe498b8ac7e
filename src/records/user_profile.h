// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A user's profile document ("Users", id = uid): the one place that spells its four keys and
// the default length of generated passwords.

#include "records/password_model.h"
#include "records/value_map.h"

#include <QString>

#include <optional>

struct UserProfile {
    // The generated-password length of a new profile.
    static constexpr qint64 kDefaultPasswordLength = 16;

    QString uid;
    QString username;
    QString email;
    qint64 passwordLength = kDefaultPasswordLength;

    // "uid", "username", "email", "pwd_len", in this order.
    ValueMap toMap() const;
    // The one field a length change writes.
    static ValueMap passwordLengthChange(qint64 length);

    // Readers of a stored profile. The name and the e-mail are texts, absent when missing or
    // null; the length must be an integer. Another kind throws RecordTypeError.
    static std::optional<QString> storedName(const ValueMap &profile);
    static std::optional<QString> storedEmail(const ValueMap &profile);
    static qint64 storedPasswordLength(const ValueMap &profile);
};
