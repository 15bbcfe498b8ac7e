// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The account tables of the embedded file (accounts, the remembered session, the password-reset
// codes), read and written on a thread of their own through the account client's connection
// (SqliteThread), so that neither a statement nor a wait for another process's write lock
// holds up the event loop. What the rows mean (who may sign in, what a code is worth) is the
// account client's; here are the statements, each write that depends on what it reads in one
// transaction. Every operation throws a Failure, StoreUnavailable when SQLite fails.

#include "platform/store/sqlite_thread.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EmbeddedAccounts
{
public:
    using Done = SqliteThread::Done;

    struct Account {
        QString uid;
        QString email;
        QString passwordHash; // empty for an account that signs in with Google alone
    };

    struct NewAccount {
        QString uid;
        QString email;
        QString emailKey; // the address as it is looked up
        QString passwordHash;
        qint64 createdAt = 0;
    };

    struct GoogleAccount {
        QString subject; // Google's id of the person
        QString email;
        QString joinKey; // the address key of an account this one may join; empty: none
        QString newUid; // the uid, when a new account is made
        qint64 createdAt = 0;
    };

    struct ResetCodeUse {
        enum class Outcome { Changed, Unknown, Used, Expired };
        Outcome outcome = Outcome::Unknown;
        QString email; // the account's, when Changed
    };

    // Reads the user remembered from an earlier run on the calling thread: at start-up, where
    // the file is checked and migrated too, before any window shows. Throws SqliteError.
    explicit EmbeddedAccounts(std::shared_ptr<SqliteDatabase> db);

    // The signed-in user as the file had it when this was made.
    const std::optional<Account> &rememberedAtStart() const { return m_remembered; }

    // The tasks are kept in variables before they are awaited (docs/gcc12-coroutines.md).
    QCoro::Task<std::optional<Account>> find(QString emailKey);
    // Remembers `uid` as signed in; a non-empty `upgradedHash` replaces its password hash first.
    QCoro::Task<Done> rememberSignIn(QString uid, QString upgradedHash);
    // Makes the account and remembers it as signed in; false when the address key is taken.
    QCoro::Task<bool> create(NewAccount account);
    // Makes the code the account's only one and, inside the same transaction, calls `deliver`,
    // which puts the mail with the code in place (and throws a Failure when it cannot): the code
    // is kept only when its mail was delivered.
    QCoro::Task<Done> replaceResetCode(
        QString uid, QByteArray codeHash, qint64 expiresAt, std::function<void()> deliver);
    // Uses the code at `now` to set `newHash`, once: marking it used and using it is one step,
    // so it works once even across processes.
    QCoro::Task<ResetCodeUse> useResetCode(QByteArray codeHash, qint64 now, QString newHash);
    // Whether an unused code is still valid at `now`.
    QCoro::Task<bool> resetCodeWaiting(qint64 now);
    // The account of that Google person, joined to the one of `joinKey` or made when it has none;
    // remembered as signed in.
    QCoro::Task<Account> signInWithGoogle(GoogleAccount google);
    QCoro::Task<Done> forgetSession();

private:
    std::optional<Account> m_remembered;
    SqliteThread m_thread;
};
