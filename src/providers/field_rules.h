#pragma once

// The rules of the account forms, tested when a form's button is pressed. Each answers the
// message to show below the field, or nothing when the text passes. Texts are taken as typed:
// nothing is trimmed, and lengths count UTF-16 code units.

#include <QString>

#include <optional>

namespace FieldRules {

std::optional<QString> signUpUsername(const QString &text);
// Needs something, an "@", something, a "." and something, none of them "@"; more may follow.
std::optional<QString> signUpEmail(const QString &text);
std::optional<QString> signUpPassword(const QString &text);

} // namespace FieldRules
