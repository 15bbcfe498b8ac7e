// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every rule of the app's forms, tested when a form's button is pressed (and by the command-line
// tool on its arguments). Each answers the message to show below the field, or nothing when the
// text passes. Texts are taken as typed: nothing is trimmed, and lengths count UTF-16 code units.

#include <QString>

#include <optional>

namespace FieldRules {

// Sign-up form.
std::optional<QString> signUpUsername(const QString &text);
// Needs something, an "@", something, a "." and something, none of them "@"; more may follow.
std::optional<QString> signUpEmail(const QString &text);
std::optional<QString> signUpPassword(const QString &text);

// Login form, and its password-reset dialog.
std::optional<QString> loginEmail(const QString &text);
std::optional<QString> loginPassword(const QString &text);
std::optional<QString> resetEmail(const QString &text);
// The code from a reset mail, where blanks do not count; the new password follows the sign-up
// rule, and is typed again.
std::optional<QString> resetCode(const QString &text);
std::optional<QString> repeatedPassword(const QString &text, const QString &first);

// Entry form.
std::optional<QString> entrySite(const QString &text);
std::optional<QString> entryUsername(const QString &text);
std::optional<QString> entryPassword(const QString &text);

// A new passphrase for the vault's protection: at least 10 characters; and typed again.
std::optional<QString> newPassphrase(const QString &text);
std::optional<QString> repeatedPassphrase(const QString &text, const QString &first);

// The length of generated passwords, as the side drawer and `quillbox-cli set-length` take it:
// decimal digits only (no sign, no blanks), from 8 to 99. The length, or nothing.
inline constexpr qint64 kMinPasswordLength = 8;
inline constexpr qint64 kMaxPasswordLength = 99;
std::optional<qint64> passwordLength(const QString &text);
// What a refused length is told: the range it must be in.
QString passwordLengthRange();

} // namespace FieldRules
