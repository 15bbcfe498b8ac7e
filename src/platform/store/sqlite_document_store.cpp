// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/sqlite_document_store.h"

#include "platform/store/json_document.h"
#include "platform/store/sqlite_database.h"

#include <QVariant>

#include <variant>

namespace {

// Turns a field's value into what Statement::bind takes, for update and whereEqual; whole
// documents go in as JSON text instead.
QVariant bindable(const Value &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    // A null value ends here as an empty QVariant, which binds as NULL; json_set then stores a
    // JSON null under the key rather than dropping the key.
    return QVariant();
}

// The JSON path of a top-level field, whatever its name (bound as a value, never spliced into SQL).
QString jsonPath(QString field)
{
    // A quote inside the name would end the quoted part of the path early, so it is escaped before
    // the name goes in.
    field.replace(u'"', QStringLiteral("\\\""));
    // The quotes keep the name one key: a field a.b gives $."a.b", where the bare $.a.b would mean
    // b inside a.
    return QStringLiteral("$.\"%1\"").arg(field);
}

using Done = SqliteThread::Done;

} // namespace

DocumentStore::~DocumentStore() = default;

// The plain form, for a store that does not override it: each set is awaited before the next
// begins, with no transaction around them. When the third fails, the first two stay written and
// the rest are not tried.
QCoro::Task<> DocumentStore::setMany(QString collection, Documents documents)
{
    for (auto &[id, fields] : documents)
        co_await set(collection, id, std::move(fields));
}

// Like setMany, runs the writes one by one in list order and stops at the first failure, keeping
// what was done before it. A write without fields is a removal.
QCoro::Task<> DocumentStore::commit(Writes writes)
{
    for (Write &write : writes) {
        if (write.fields)
            co_await set(write.collection, write.id, std::move(*write.fields));
        else
            co_await remove(write.collection, write.id);
    }
}

SqliteDocumentStore::SqliteDocumentStore(std::unique_ptr<SqliteDatabase> db)
    : m_thread(std::move(db), QStringLiteral("quillbox-store"))
{ }

// Destroying m_thread waits for the work still queued, so operations already asked for are
// finished before the connection is let go.
SqliteDocumentStore::~SqliteDocumentStore() = default;

// Replaces the whole document: on a conflict the new JSON takes the place of the old, so a stored
// field missing from `fields` is lost. To change some fields and keep the others, use update.
QCoro::Task<> SqliteDocumentStore::set(QString collection, QString id, ValueMap fields)
{
    QCoro::Task<Done> writing = m_thread.run<Done>([collection = std::move(collection), id = std::move(id),
                                                       fields = std::move(fields)](SqliteDatabase &db) {
        SqliteDatabase::Transaction transaction(db);
        // The temporary statement lives until the end of this expression, so it has run and is
        // gone before the commit below.
        SqliteDatabase::Statement(db,
            "INSERT INTO documents(collection, id, data) VALUES (?, ?, ?) "
            "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data")
            .bind(1, collection)
            .bind(2, id)
            .bindUtf8(3, JsonDocument::toJson(fields))
            .run();
        transaction.commit();
        return Done {};
    });
    co_await std::move(writing);
}

// Writes all the documents or none: a throw in the loop skips the commit and the transaction rolls
// back. An empty list commits an empty transaction.
QCoro::Task<> SqliteDocumentStore::setMany(QString collection, Documents documents)
{
    QCoro::Task<Done> writing = m_thread.run<Done>(
        [collection = std::move(collection), documents = std::move(documents)](SqliteDatabase &db) {
            SqliteDatabase::Transaction transaction(db);
            // Prepared once for the whole loop. Being declared after the transaction, it is
            // destroyed before it, also when a throw leads to a rollback.
            SqliteDatabase::Statement write(db,
                "INSERT INTO documents(collection, id, data) VALUES (?, ?, ?) "
                "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data");
            for (const auto &[id, fields] : documents) {
                write.bind(1, collection).bind(2, id).bindUtf8(3, JsonDocument::toJson(fields)).run();
                // A statement that has run must be reset before the next round binds new values to
                // it.
                write.reset();
            }
            transaction.commit();
            return Done {};
        });
    co_await std::move(writing);
}

// Applies a mixed list of sets and removals in one transaction, in list order, so later writes see
// earlier ones: a set and then a removal of the same id leaves no document.
QCoro::Task<> SqliteDocumentStore::commit(Writes writes)
{
    QCoro::Task<Done> writing = m_thread.run<Done>([writes = std::move(writes)](SqliteDatabase &db) {
        SqliteDatabase::Transaction transaction(db);
        SqliteDatabase::Statement set(db,
            "INSERT INTO documents(collection, id, data) VALUES (?, ?, ?) "
            "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data");
        SqliteDatabase::Statement remove(db, "DELETE FROM documents WHERE collection = ? AND id = ?");
        for (const Write &write : writes) {
            // Both statements take the collection and id as values 1 and 2, so one binding line
            // serves either; only the insert has a third value, the JSON.
            SqliteDatabase::Statement &statement = write.fields ? set : remove;
            statement.bind(1, write.collection).bind(2, write.id);
            if (write.fields)
                statement.bindUtf8(3, JsonDocument::toJson(*write.fields));
            statement.run();
            statement.reset();
        }
        transaction.commit();
        return Done {};
    });
    co_await std::move(writing);
}

// Merges fields into a document that must exist: {"a":1,"b":2} updated with b = 3 becomes
// {"a":1,"b":3}. With no fields it still checks that the document is there.
QCoro::Task<> SqliteDocumentStore::update(QString collection, QString id, ValueMap fields)
{
    QCoro::Task<Done> writing = m_thread.run<Done>([collection = std::move(collection), id = std::move(id),
                                                       fields = std::move(fields)](SqliteDatabase &db) {
        SqliteDatabase::Transaction transaction(db);
        SqliteDatabase::Statement read(db, "SELECT 1 FROM documents WHERE collection = ? AND id = ?");
        read.bind(1, collection).bind(2, id);
        // An UPDATE that matches no row succeeds silently in SQLite, so a missing document has to
        // be looked for first.
        if (!read.next())
            throw Failure(ErrorCode::NotFound,
                QStringLiteral("NOT_FOUND: no document to update: %1/%2").arg(collection, id));
        // Field by field inside the stored JSON, so that fields this app does not know (other
        // clients may add them) stay exactly as they are.
        for (const auto &[key, value] : fields) {
            // Thrown before the commit, so the fields already set in earlier rounds are rolled
            // back too.
            if (std::holds_alternative<OtherValue>(value))
                throw Failure(ErrorCode::Failed,
                    QStringLiteral("the field \"%1\" holds a value that is never written").arg(key));
            // json_set adds the key when it is missing and replaces its value otherwise; each
            // round works on the JSON the round before left.
            SqliteDatabase::Statement(
                db, "UPDATE documents SET data = json_set(data, ?, ?) WHERE collection = ? AND id = ?")
                .bind(1, jsonPath(key))
                .bind(2, bindable(value))
                .bind(3, collection)
                .bind(4, id)
                .run();
        }
        transaction.commit();
        return Done {};
    });
    co_await std::move(writing);
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::get(QString collection, QString id)
{
    QCoro::Task<DocumentSnapshot> reading = m_thread.run<DocumentSnapshot>(
        [collection = std::move(collection), id = std::move(id)](SqliteDatabase &db) {
            SqliteDatabase::Statement read(db, "SELECT data FROM documents WHERE collection = ? AND id = ?");
            read.bind(1, collection).bind(2, id);
            // A missing document is an answer, not a failure: the snapshot keeps the id asked for,
            // with exists false and no fields.
            DocumentSnapshot snapshot {false, id, {}};
            if (read.next()) {
                snapshot.exists = true;
                snapshot.fields = JsonDocument::fromJson(read.bytes(0));
            }
            return snapshot;
        });
    co_return co_await std::move(reading);
}

// Removing a document that is not there succeeds and changes nothing. The single DELETE is a
// transaction of its own, so none is opened.
QCoro::Task<> SqliteDocumentStore::remove(QString collection, QString id)
{
    QCoro::Task<Done> writing
        = m_thread.run<Done>([collection = std::move(collection), id = std::move(id)](SqliteDatabase &db) {
              SqliteDatabase::Statement(db, "DELETE FROM documents WHERE collection = ? AND id = ?")
                  .bind(1, collection)
                  .bind(2, id)
                  .run();
              return Done {};
          });
    co_await std::move(writing);
}

QCoro::Task<> SqliteDocumentStore::discardHistory()
{
    // The database's own pages are wiped as they are freed (secure_delete); the log keeps old
    // page images until it is checkpointed and cut.
    QCoro::Task<Done> writing = m_thread.run<Done>([](SqliteDatabase &db) {
        // SQLite cannot checkpoint from inside a write transaction, so this runs without the
        // Transaction that the grouped writes use.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return Done {};
    });
    co_await std::move(writing);
}

// Finds the documents of a collection whose top-level field equals the value, type included: the
// integer 16 does not match the text "16". No match gives an empty vector, and with no ORDER BY
// callers must not count on an order.
QCoro::Task<std::vector<DocumentSnapshot>> SqliteDocumentStore::whereEqual(
    QString collection, QString field, Value value)
{
    // In SQL nothing equals NULL, so a null here would quietly find no documents; it is refused
    // instead.
    if (std::holds_alternative<std::nullptr_t>(value))
        throw Failure(ErrorCode::Failed, QStringLiteral("an equality query needs a text or an integer"));
    QCoro::Task<std::vector<DocumentSnapshot>> reading = m_thread.run<
        std::vector<DocumentSnapshot>>([collection = std::move(collection), field = std::move(field),
                                           value = std::move(value)](SqliteDatabase &db) {
        // The "uid" query is written out so that it matches the expression index; other
        // fields name their JSON path as a bound value.
        const bool byUid = field == QLatin1StringView("uid");
        // The two forms number their values differently: the value sought is the second for "uid",
        // but the third for other fields, whose path comes second. Keep the bindings below in step
        // with the SQL.
        SqliteDatabase::Statement query(db,
            byUid ? "SELECT id, data FROM documents WHERE collection = ? AND json_extract(data, '$.uid') = ?"
                  : "SELECT id, data FROM documents WHERE collection = ? AND json_extract(data, ?) = ?");
        query.bind(1, collection);
        if (byUid) {
            query.bind(2, bindable(value));
        } else {
            query.bind(2, jsonPath(field)).bind(3, bindable(value));
        }
        std::vector<DocumentSnapshot> found;
        while (query.next())
            found.push_back({true, query.text(0), JsonDocument::fromJson(query.bytes(1))});
        return found;
    });
    co_return co_await std::move(reading);
}
