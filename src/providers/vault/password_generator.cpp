// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/vault/password_generator.h"

#include "platform/crypto/secure_random.h"
#include "providers/health/password_strength.h"

#include <algorithm>
#include <string_view>

namespace PasswordGenerator {

namespace {
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!@#%&*_";
constexpr std::string_view kAll = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#%&*_";
static_assert(kAll.size() == 69);

char pick(std::string_view set, const Draw &draw)
{
    return set[draw(static_cast<std::uint32_t>(set.size()))];
}

constexpr int kMaxRedraws = 16;

QString drawOnce(qsizetype target, const Draw &draw)
{
    std::string text;
    text.reserve(static_cast<size_t>(target));
    text += pick(kLower, draw);
    text += pick(kUpper, draw);
    text += pick(kDigits, draw);
    text += pick(kSymbols, draw);
    while (static_cast<qsizetype>(text.size()) < target)
        text += pick(kAll, draw);
    // Fisher-Yates: every order equally likely, so the four guaranteed characters go anywhere.
    for (size_t m = text.size(); m >= 2; --m)
        std::swap(text[m - 1], text[draw(static_cast<std::uint32_t>(m))]);
    return QString::fromLatin1(text);
}
} // namespace

QString generateSecurePassword(qint64 length, const Draw &given)
{
    const Draw draw = given ? given : Draw(&SecureRandom::uniform);
    const qsizetype target = static_cast<qsizetype>(std::max<qint64>(length, kMinimumLength));
    QString password = drawOnce(target, draw);
    // About one draw of 12 characters in 4,000 happens to spell words or patterns that the
    // strength estimate marks down; such a draw is put back, so that a generated password of
    // that length or more always reads "Strong". Discarding so few costs no measurable entropy.
    for (int redraw = 0; target >= kAlwaysStrongFrom && redraw < kMaxRedraws
         && PasswordStrength::estimate(password).level != PasswordStrength::Level::Strong;
         ++redraw)
        password = drawOnce(target, draw);
    return password;
}

} // namespace PasswordGenerator
