// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Random passwords for the entry form: at least one lower-case letter, upper-case letter,
// digit and symbol, the rest from all 69 characters, then shuffled.

#include <QString>

#include <cstdint>
#include <functional>

namespace PasswordGenerator {

inline constexpr int kMinimumLength = 6;
// From this length on, a generated password always reads "Strong" (see PasswordStrength).
inline constexpr int kAlwaysStrongFrom = 12;

// Draws an integer uniformly from [0, bound) without modulo bias.
using Draw = std::function<std::uint32_t(std::uint32_t bound)>;

// A password of max(length, 6) characters. `draw` defaults to the secure random source. From
// kAlwaysStrongFrom characters on, a draw that the strength estimate does not rate "Strong" is
// drawn again.
QString generateSecurePassword(qint64 length, const Draw &draw = {});

} // namespace PasswordGenerator
