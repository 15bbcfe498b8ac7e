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
// A valid hash of a random password, made once per run, for checks that must cost the same
// whether or not an account exists.
QCoro::Task<QString> decoyHash();

} // namespace PasswordHasher
