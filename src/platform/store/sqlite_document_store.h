#pragma once

// The embedded document store: documents as JSON objects in the `documents` table of the data
// folder's SQLite file. Each write is one transaction.

#include "platform/store/document_store.h"

#include <memory>

class SqliteDatabase;

class SqliteDocumentStore : public DocumentStore
{
public:
    explicit SqliteDocumentStore(std::shared_ptr<SqliteDatabase> db);

    QCoro::Task<> set(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<> setMany(QString collection, Documents documents) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value) override;
    // Checkpoints the write-ahead log into the database file and truncates it.
    QCoro::Task<> discardHistory() override;

private:
    std::shared_ptr<SqliteDatabase> m_db;
};
