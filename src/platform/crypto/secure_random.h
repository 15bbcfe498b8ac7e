// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operating system's cryptographically secure random source (through OpenSSL), with
// draws that carry no modulo bias.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace SecureRandom {

// `count` random bytes. Throws std::runtime_error when the source fails, which only happens
// when the system cannot seed it: never fall back to a weaker source.
QByteArray bytes(int count);

// A uniform draw from [0, bound), bound > 0, by rejection sampling.
std::uint32_t uniform(std::uint32_t bound);

// `length` characters, each drawn uniformly from `alphabet`.
QString string(int length, QStringView alphabet);

} // namespace SecureRandom

namespace SecureRandom {

// A version-4 UUID (RFC 4122) in canonical lower-case form: 36 characters.
QString uuidV4();

} // namespace SecureRandom
