// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/embedded_accounts.h"

#include "platform/store/sqlite_database.h"

namespace {

using Account = EmbeddedAccounts::Account;

// Matches the key exactly as given, so the caller must already have it in the stored form. The
// column is unique, so one row at most can match. A NULL hash comes back as an empty string, which
// is how callers see an account without a password.
std::optional<Account> findAccount(SqliteDatabase &db, const QString &emailKey)
{
    SqliteDatabase::Statement query(db, "SELECT uid, email, password_hash FROM accounts WHERE email_key = ?");
    query.bind(1, emailKey);
    if (!query.next())
        return std::nullopt;
    return Account {query.text(0), query.text(1), query.isNull(2) ? QString() : query.text(2)};
}

// The table admits no slot but 1, so a second sign-in runs into the conflict and overwrites the
// uid: at most one user is remembered at a time.
void rememberSession(SqliteDatabase &db, const QString &uid)
{
    SqliteDatabase::Statement(db,
        "INSERT INTO session(slot, uid) VALUES (1, ?) "
        "ON CONFLICT(slot) DO UPDATE SET uid = excluded.uid")
        .bind(1, uid)
        .run();
}

void setPasswordHash(SqliteDatabase &db, const QString &uid, const QString &hash)
{
    SqliteDatabase::Statement(db, "UPDATE accounts SET password_hash = ? WHERE uid = ?")
        .bind(1, hash)
        .bind(2, uid)
        .run();
}

// The hash is not selected, so an empty passwordHash in this result says nothing about whether the
// account has one.
std::optional<Account> rememberedUser(SqliteDatabase &db)
{
    SqliteDatabase::Statement query(
        db, "SELECT a.uid, a.email FROM session s JOIN accounts a ON a.uid = s.uid");
    if (!query.next())
        return std::nullopt;
    return Account {query.text(0), query.text(1), {}};
}

} // namespace

// Members are initialised in the order the class declares them, so the remembered user is read
// through `db` before the pointer is moved into m_thread. Declaring m_thread first would break
// that. The tables must exist by now.
EmbeddedAccounts::EmbeddedAccounts(std::shared_ptr<SqliteDatabase> db)
    : m_remembered(rememberedUser(*db))
    , m_thread(std::move(db), QStringLiteral("quillbox-accounts"))
{ }

QCoro::Task<std::optional<Account>> EmbeddedAccounts::find(QString emailKey)
{
    QCoro::Task<std::optional<Account>> reading = m_thread.run<std::optional<Account>>(
        [emailKey = std::move(emailKey)](SqliteDatabase &db) { return findAccount(db, emailKey); });
    co_return co_await std::move(reading);
}

QCoro::Task<EmbeddedAccounts::Done> EmbeddedAccounts::rememberSignIn(QString uid, QString upgradedHash)
{
    QCoro::Task<Done> writing = m_thread.run<Done>(
        [uid = std::move(uid), upgradedHash = std::move(upgradedHash)](SqliteDatabase &db) {
            // Empty means the stored hash stays as it is, so an ordinary sign-in writes the
            // session row alone.
            if (!upgradedHash.isEmpty())
                setPasswordHash(db, uid, upgradedHash);
            rememberSession(db, uid);
            return Done {};
        });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> EmbeddedAccounts::create(NewAccount account)
{
    QCoro::Task<bool> writing = m_thread.run<bool>([account = std::move(account)](SqliteDatabase &db) {
        // The account and the session row are committed together, so a new account is never stored
        // without being remembered. When the key is taken, the return comes before anything is
        // written.
        SqliteDatabase::Transaction transaction(db);
        // Checked again inside the write lock: another process may have created it meanwhile.
        if (findAccount(db, account.emailKey))
            return false;
        SqliteDatabase::Statement(db,
            "INSERT INTO accounts(uid, email, email_key, password_hash, created_at) "
            "VALUES (?, ?, ?, ?, ?)")
            .bind(1, account.uid)
            .bind(2, account.email)
            .bind(3, account.emailKey)
            .bind(4, account.passwordHash)
            .bind(5, account.createdAt)
            .run();
        // The session row refers to the account's uid, so it can only follow the insert.
        rememberSession(db, account.uid);
        transaction.commit();
        return true;
    });
    co_return co_await std::move(writing);
}

QCoro::Task<EmbeddedAccounts::Done> EmbeddedAccounts::replaceResetCode(
    QString uid, QByteArray codeHash, qint64 expiresAt, std::function<void()> deliver)
{
    QCoro::Task<Done> writing
        = m_thread.run<Done>([uid = std::move(uid), codeHash = std::move(codeHash), expiresAt,
                                 deliver = std::move(deliver)](SqliteDatabase &db) {
              SqliteDatabase::Transaction transaction(db);
              // Only the latest code of an account works (a code used before goes with the others).
              SqliteDatabase::Statement(db, "DELETE FROM password_resets WHERE uid = ?").bind(1, uid).run();
              SqliteDatabase::Statement(
                  db, "INSERT INTO password_resets(code_hash, uid, expires_at) VALUES (?, ?, ?)")
                  .bind(1, codeHash)
                  .bind(2, uid)
                  .bind(3, expiresAt)
                  .run();
              // Runs on the database thread with the transaction still open, so `deliver` must not
              // rely on being on the event loop's thread, and other writers wait while it works.
              // If it throws, the commit is skipped, and with it both the removal of the old code
              // and the new row.
              deliver();
              transaction.commit();
              return Done {};
          });
    co_return co_await std::move(writing);
}

QCoro::Task<EmbeddedAccounts::ResetCodeUse> EmbeddedAccounts::useResetCode(
    QByteArray codeHash, qint64 now, QString newHash)
{
    QCoro::Task<ResetCodeUse> writing = m_thread.run<ResetCodeUse>(
        [codeHash = std::move(codeHash), now, newHash = std::move(newHash)](SqliteDatabase &db) {
            SqliteDatabase::Transaction transaction(db);
            SqliteDatabase::Statement take(db,
                "SELECT r.uid, r.expires_at, r.used_at, a.email FROM password_resets r "
                "JOIN accounts a ON a.uid = r.uid WHERE r.code_hash = ?");
            take.bind(1, codeHash);
            if (!take.next())
                return ResetCodeUse {ResetCodeUse::Outcome::Unknown, {}};
            const QString uid = take.text(0);
            const QString email = take.text(3);
            // Tested before the expiry, so a code that was used and has since run out is still
            // reported as used.
            if (!take.isNull(2))
                return ResetCodeUse {ResetCodeUse::Outcome::Used, {}};
            // The expiry second itself is too late: with expires_at 1000, a code works at 999 and
            // is expired at 1000. resetCodeWaiting draws the same line with its `expires_at > ?`.
            if (take.integer(1) <= now)
                return ResetCodeUse {ResetCodeUse::Outcome::Expired, {}};
            SqliteDatabase::Statement(db, "UPDATE password_resets SET used_at = ? WHERE code_hash = ?")
                .bind(1, now)
                .bind(2, codeHash)
                .run();
            // Shares the transaction with the used_at mark, so a code is not spent without the
            // password changing, nor the password changed with the code left open.
            setPasswordHash(db, uid, newHash);
            transaction.commit();
            return ResetCodeUse {ResetCodeUse::Outcome::Changed, email};
        });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> EmbeddedAccounts::resetCodeWaiting(qint64 now)
{
    QCoro::Task<bool> reading = m_thread.run<bool>([now](SqliteDatabase &db) {
        // Looks across the codes of all accounts, not one user's; a single matching row is enough
        // for true.
        SqliteDatabase::Statement pending(
            db, "SELECT 1 FROM password_resets WHERE used_at IS NULL AND expires_at > ? LIMIT 1");
        pending.bind(1, now);
        return pending.next();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<Account> EmbeddedAccounts::signInWithGoogle(GoogleAccount google)
{
    QCoro::Task<Account> writing = m_thread.run<Account>([google = std::move(google)](SqliteDatabase &db) {
        Account account;
        SqliteDatabase::Transaction transaction(db);
        // The subject is tried before the address, so a person whose Google address has changed
        // still reaches the same account. The result then carries the email stored here, not the
        // one Google sent, and newUid goes unused.
        SqliteDatabase::Statement bySubject(db, "SELECT uid, email FROM accounts WHERE google_subject = ?");
        bySubject.bind(1, google.subject);
        if (bySubject.next()) {
            account = Account {bySubject.text(0), bySubject.text(1), {}};
        } else if (const std::optional<Account> existing
            = google.joinKey.isEmpty() ? std::nullopt : findAccount(db, google.joinKey)) {
            // From now on the subject lookup above finds this account. Its uid, email and password
            // hash are left alone, so signing in by password still works where there was one.
            SqliteDatabase::Statement(db, "UPDATE accounts SET google_subject = ? WHERE uid = ?")
                .bind(1, google.subject)
                .bind(2, existing->uid)
                .run();
            account = Account {existing->uid, existing->email, {}};
        } else {
            // With subject "123" the email_key becomes "google:123", so a lookup by the plain
            // address does not find this account, and the address does not collide with a password
            // account that has the same one. The NULL hash reads back as empty in findAccount.
            account = Account {google.newUid, google.email, {}};
            // The address is kept for display; the lookup key stays unique per Google account.
            SqliteDatabase::Statement(db,
                "INSERT INTO accounts(uid, email, email_key, password_hash, created_at, google_subject) "
                "VALUES (?, ?, ?, NULL, ?, ?)")
                .bind(1, account.uid)
                .bind(2, account.email)
                .bind(3, QString(QStringLiteral("google:") + google.subject))
                .bind(4, google.createdAt)
                .bind(5, google.subject)
                .run();
        }
        // Shared by all three cases: by this point the uid belongs to a row that exists, found or
        // just inserted.
        rememberSession(db, account.uid);
        transaction.commit();
        return account;
    });
    co_return co_await std::move(writing);
}

QCoro::Task<EmbeddedAccounts::Done> EmbeddedAccounts::forgetSession()
{
    QCoro::Task<Done> writing = m_thread.run<Done>([](SqliteDatabase &db) {
        // No WHERE is needed, as the table holds one row at most, and deleting from an empty table
        // succeeds. The account itself stays, and rememberedAtStart() goes on returning what was
        // read at construction.
        SqliteDatabase::Statement(db, "DELETE FROM session").run();
        return Done {};
    });
    co_return co_await std::move(writing);
}
