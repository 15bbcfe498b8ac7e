// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How hard a password is to guess, by zxcvbn's estimate (the C port): the guesses an attacker
// who knows how people make passwords (common passwords, words, names, keyboard walks, dates,
// repeats, l33t) would need, in bits. Words of the person's own (their username, e-mail, the
// entry's site) count as the most likely guesses of all.

#include <QString>
#include <QStringList>

#include <optional>

namespace PasswordStrength {

// Four levels with words, for a meter that does not rely on colour alone.
enum class Level { Weak, Fair, Good, Strong };

// The lower bound of each level above Weak, in bits (log2 of the estimated guesses):
// - under 2^20 (about a million guesses) falls to an online attack even where the site throttles;
// - under 2^30 falls within minutes to an offline attack on a leaked list, however it was hashed;
// - under 2^40 falls within days to an offline attack on a fast hash;
// - 2^40 and more stands for years against a slow hash, and long against a fast one.
inline constexpr double kFairBits = 20;
inline constexpr double kGoodBits = 30;
inline constexpr double kStrongBits = 40;

// Only the first this many characters are estimated: what follows only adds to the strength,
// and the estimate grows with the square of the length.
inline constexpr qsizetype kMaxEstimatedLength = 256;

struct Estimate {
    Level level = Level::Weak;
    double bits = 0;
};

Estimate estimate(const QString &password, const QStringList &userWords = {});
Level levelOf(double bits);
// "Weak", "Fair", "Good", "Strong", in the language the program speaks.
QString name(Level level);
// The same names in English, whatever the language: for output that programs read (JSON).
QString key(Level level);

// The words of a person and an entry that an attacker would try first: the username, the
// e-mail and its local part, the site, and the parts of each (split at dots, at signs, dashes,
// underscores, pluses and blanks) of three characters or more. Lower-cased, each once.
QStringList userWords(const std::optional<QString> &username, const std::optional<QString> &email,
    const std::optional<QString> &site = std::nullopt);

} // namespace PasswordStrength
