// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/crypto/secure_random.h"

#include <limits>
#include <openssl/rand.h>
#include <stdexcept>

namespace SecureRandom {

// A count of 0 gives an empty array without asking the source.
QByteArray bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("the secure random source failed");
    return out;
}

// For a bound of 10 the limit is 4294967290: the six draws from there up are thrown away, since
// they would favour the residues 0 to 5. More than half of all draws are accepted for any bound,
// so the loop rarely repeats.
std::uint32_t uniform(std::uint32_t bound)
{
    if (bound == 0)
        throw std::invalid_argument("uniform: empty range");
    // Accept only draws below the largest multiple of bound, so every residue is equally likely.
    const std::uint32_t limit
        = std::numeric_limits<std::uint32_t>::max() - (std::numeric_limits<std::uint32_t>::max() % bound);
    for (;;) {
        std::uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char *>(&draw), sizeof draw) != 1)
            throw std::runtime_error("the secure random source failed");
        if (draw < limit)
            return draw % bound;
    }
}

// An empty alphabet makes uniform() throw as soon as one character is wanted.
QString string(int length, QStringView alphabet)
{
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(uniform(static_cast<std::uint32_t>(alphabet.size()))));
    return out;
}

} // namespace SecureRandom

namespace SecureRandom {

QString uuidV4()
{
    QByteArray b = bytes(16);
    // Only the upper four bits are replaced: 0xAB becomes 0x4B. Below, the upper two are: 0xFF
    // becomes 0xBF.
    b[6] = char((b[6] & 0x0F) | 0x40); // version 4
    b[8] = char((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    const QString hex = QString::fromLatin1(b.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-'
        + hex.mid(20);
}

} // namespace SecureRandom
