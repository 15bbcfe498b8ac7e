// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tables of the embedded default's SQLite file, created and upgraded in one place because
// the account store and the document store share the file.

#include <QString>

class SqliteDatabase;

namespace EmbeddedSchema {

// Refuses, without changing a byte of it, an existing file that is not ours to open: one that
// is not a database, one of another program (tables but no schema version of ours), or one of
// a newer Quillbox. Called before the file is opened for use, which would switch it to
// write-ahead logging. Throws SqliteError.
void checkExisting(const QString &path);

// Brings the file to the current schema version. Throws SqliteError, and refuses a file written
// by a newer Quillbox rather than guess at its layout.
void migrate(SqliteDatabase &db);

} // namespace EmbeddedSchema
