#include "platform/store/embedded_schema.h"

#include "platform/store/sqlite_database.h"

namespace EmbeddedSchema {

namespace {

constexpr int kCurrentVersion = 2;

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

} // namespace

void migrate(SqliteDatabase &db)
{
    SqliteDatabase::Transaction transaction(db);
    const int version = db.userVersion();
    if (version > kCurrentVersion)
        throw SqliteError("the data file " + db.path().toStdString() + " comes from a newer Quillbox (schema "
            + std::to_string(version) + ")");
    if (version < 1)
        db.exec(kVersion1);
    if (version < 2)
        db.exec(kVersion2);
    db.setUserVersion(kCurrentVersion);
    transaction.commit();
}

} // namespace EmbeddedSchema
