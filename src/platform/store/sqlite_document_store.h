// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The embedded document store: documents as JSON objects in the `documents` table of the data
// folder's SQLite file. Each write is one transaction. The SQLite work (and the reading of the
// JSON) runs on a thread of the store's own, one operation after another in the order they
// were asked for, so that a large vault never holds up the event loop; every answer comes on a
// later turn of the loop of the thread that asked.

#include "platform/store/document_store.h"
#include "platform/store/sqlite_thread.h"

#include <memory>

class SqliteDocumentStore : public DocumentStore
{
public:
    // `db` is the store's own connection (already of the current schema), used only from the
    // store's thread from now on: the account client keeps another to the same file.
    explicit SqliteDocumentStore(std::unique_ptr<SqliteDatabase> db);
    ~SqliteDocumentStore() override;

    QCoro::Task<> set(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<> setMany(QString collection, Documents documents) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(Writes writes) override;
    QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value) override;
    // Checkpoints the write-ahead log into the database file and truncates it.
    QCoro::Task<> discardHistory() override;

private:
    SqliteThread m_thread;
};
