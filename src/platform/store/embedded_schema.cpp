// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/embedded_schema.h"

#include "platform/store/sqlite_database.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

namespace EmbeddedSchema {

namespace {

constexpr int kCurrentVersion = 3;

const char *const kVersion1 = R"sql(
CREATE TABLE accounts(
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL,               -- as the user typed it
    email_key TEXT NOT NULL UNIQUE,    -- case-folded, for lookups
    password_hash TEXT,                -- Argon2id in libsodium's string form; never the password
    created_at INTEGER NOT NULL        -- seconds since the epoch, UTC
);
-- The signed-in user, remembered across runs until sign-out.
CREATE TABLE session(
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE
);
-- Outstanding password-reset codes, by the SHA-256 of the code: the code itself is only in the mail.
CREATE TABLE password_resets(
    code_hash BLOB PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
CREATE TABLE documents(
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    data TEXT NOT NULL,                -- the fields as one JSON object
    PRIMARY KEY (collection, id)
);
CREATE INDEX documents_by_uid ON documents(collection, json_extract(data, '$.uid'));
)sql";

// Accounts signed in with Google, found again by the Google account's subject.
const char *const kVersion2 = R"sql(
ALTER TABLE accounts ADD COLUMN google_subject TEXT;
CREATE UNIQUE INDEX accounts_by_google_subject ON accounts(google_subject) WHERE google_subject IS NOT NULL;
)sql";

// A used reset code is kept (until the account's next request) so that a second try can say
// it was used, rather than that it is wrong.
const char *const kVersion3 = R"sql(
ALTER TABLE password_resets ADD COLUMN used_at INTEGER;
)sql";

} // namespace

void checkExisting(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        throw SqliteError("cannot be opened: it is a symbolic link");
    if (QFileInfo(path).size() == 0)
        return; // nothing there yet
    sqlite3 *raw = nullptr;
    // Read-write but never created, and only read from: a file in the old rollback mode stays
    // byte for byte as it is.
    const int opened = sqlite3_open_v2(
        path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    const auto close = qScopeGuard([raw] { sqlite3_close_v2(raw); });
    if (opened != SQLITE_OK)
        throw SqliteError(
            std::string("cannot be opened: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
    sqlite3_busy_timeout(raw, 5000); // quillbox-cli may be writing
    const auto integer = [raw](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw SqliteError(sqlite3_errmsg(raw));
        qint64 value = 0;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        if (sqlite3_finalize(statement) != SQLITE_OK)
            throw SqliteError(sqlite3_errmsg(raw));
        return value;
    };
    const qint64 version = integer("PRAGMA user_version");
    if (version > kCurrentVersion)
        throw SqliteError("it comes from a newer Quillbox (schema " + std::to_string(version) + ")");
    if (version == 0 && integer("SELECT count(*) FROM sqlite_master") > 0)
        throw SqliteError("it is not a Quillbox data file");
}

void migrate(SqliteDatabase &db)
{
    if (db.userVersion() == kCurrentVersion)
        return; // nothing to write, so a full disk does not stop a start
    SqliteDatabase::Transaction transaction(db);
    const int version = db.userVersion();
    if (version > kCurrentVersion)
        throw SqliteError("it comes from a newer Quillbox (schema " + std::to_string(version) + ")");
    if (version == 0 && SqliteDatabase::Statement(db, "SELECT 1 FROM sqlite_master").next())
        throw SqliteError("it is not a Quillbox data file");
    if (version < 1)
        db.exec(kVersion1);
    if (version < 2)
        db.exec(kVersion2);
    if (version < 3)
        db.exec(kVersion3);
    db.setUserVersion(kCurrentVersion);
    transaction.commit();
}

} // namespace EmbeddedSchema
