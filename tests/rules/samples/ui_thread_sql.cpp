// SPDX-License-Identifier: GPL-3.0-or-later
// A statement run outside the store's thread.
#include "platform/store/sqlite_database.h"

void forget(SqliteDatabase &db)
{
    SqliteDatabase::Statement(db, "DELETE FROM session").run();
}
