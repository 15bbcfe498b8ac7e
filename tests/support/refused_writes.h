// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The embedded store refusing every write of a document, as a read-only or failing disk would:
// triggers in the file itself, so every connection to it (the store works through one of its
// own) meets them, until they are dropped again.

#include "platform/store/sqlite_database.h"

namespace RefusedWrites {

inline void start(SqliteDatabase &db)
{
    db.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON documents "
            "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;"
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON documents "
            "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;"
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON documents "
            "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;");
}

inline void stop(SqliteDatabase &db)
{
    db.exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;");
}

} // namespace RefusedWrites
