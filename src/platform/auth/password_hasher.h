// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Argon2id password hashing (libsodium), always on a worker thread: one hash takes tens of
// milliseconds and 64 MiB on purpose, which the event loop must never wait for.

#include <QCoroTask>
#include <QString>

namespace PasswordHasher {

enum class Verdict { Mismatch, Match, MatchNeedsRehash };

// libsodium's self-describing string form: algorithm, limits, salt and hash.
QCoro::Task<QString> hash(QString password);
// Constant-time check of a password against a stored hash; a malformed hash never matches.
QCoro::Task<Verdict> verify(QString storedHash, QString password);
// A well-formed hash with today's limits, a random salt and a random digest, which no password
// matches: checking a password against it costs the same as against a real hash from the very
// first check, so an unknown account cannot be told from a wrong password by timing.
QString decoyHash();

} // namespace PasswordHasher
