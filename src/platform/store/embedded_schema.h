#pragma once

// The tables of the embedded default's SQLite file, created and upgraded in one place because
// the account store and the document store share the file.

class SqliteDatabase;

namespace EmbeddedSchema {

// Brings the file to the current schema version. Throws SqliteError, and refuses a file written
// by a newer Quillbox rather than guess at its layout.
void migrate(SqliteDatabase &db);

} // namespace EmbeddedSchema
