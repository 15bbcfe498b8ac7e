#include "platform/store/sqlite_document_store.h"

#include "platform/store/json_document.h"
#include "platform/store/sqlite_database.h"

#include <QCoroTimer>
#include <QVariant>

namespace {

QVariant bindable(const Value &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    return QVariant();
}

// The JSON path of a top-level field, whatever its name (bound as a value, never spliced into SQL).
QString jsonPath(QString field)
{
    field.replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("$.\"%1\"").arg(field);
}

// Database failures become store errors, so callers see one kind of failure.
template<typename Work> auto guarded(Work &&work)
{
    try {
        return work();
    } catch (const SqliteError &error) {
        throw StoreError(QString::fromStdString(error.what()));
    }
}

// Lets the event loop run before the work, so that the store answers later, as a database
// does, and a caller's code after its call runs first.
QCoro::Task<> laterOnTheLoop()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

DocumentStore::~DocumentStore() = default;

QCoro::Task<> DocumentStore::setMany(QString collection, Documents documents)
{
    for (auto &[id, fields] : documents)
        co_await set(collection, id, std::move(fields));
}

SqliteDocumentStore::SqliteDocumentStore(std::shared_ptr<SqliteDatabase> db)
    : m_db(std::move(db))
{ }

QCoro::Task<> SqliteDocumentStore::set(QString collection, QString id, ValueMap fields)
{
    co_await laterOnTheLoop();
    guarded([&] {
        SqliteDatabase::Transaction transaction(*m_db);
        SqliteDatabase::Statement(*m_db,
            "INSERT INTO documents(collection, id, data) VALUES (?, ?, ?) "
            "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data")
            .bind(1, collection)
            .bind(2, id)
            .bind(3, QString::fromUtf8(JsonDocument::toJson(fields)))
            .run();
        transaction.commit();
    });
    co_return;
}

QCoro::Task<> SqliteDocumentStore::setMany(QString collection, Documents documents)
{
    co_await laterOnTheLoop();
    guarded([&] {
        SqliteDatabase::Transaction transaction(*m_db);
        SqliteDatabase::Statement write(*m_db,
            "INSERT INTO documents(collection, id, data) VALUES (?, ?, ?) "
            "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data");
        for (const auto &[id, fields] : documents) {
            write.bind(1, collection)
                .bind(2, id)
                .bind(3, QString::fromUtf8(JsonDocument::toJson(fields)))
                .run();
            write.reset();
        }
        transaction.commit();
    });
    co_return;
}

QCoro::Task<> SqliteDocumentStore::update(QString collection, QString id, ValueMap fields)
{
    co_await laterOnTheLoop();
    guarded([&] {
        SqliteDatabase::Transaction transaction(*m_db);
        SqliteDatabase::Statement read(*m_db, "SELECT 1 FROM documents WHERE collection = ? AND id = ?");
        read.bind(1, collection).bind(2, id);
        if (!read.next())
            throw StoreError(QStringLiteral("NOT_FOUND: no document to update: %1/%2").arg(collection, id));
        // Field by field inside the stored JSON, so that fields this app does not know (other
        // clients may add them) stay exactly as they are.
        for (const auto &[key, value] : fields) {
            if (std::holds_alternative<OtherValue>(value))
                throw StoreError(
                    QStringLiteral("the field \"%1\" holds a value that is never written").arg(key));
            SqliteDatabase::Statement(
                *m_db, "UPDATE documents SET data = json_set(data, ?, ?) WHERE collection = ? AND id = ?")
                .bind(1, jsonPath(key))
                .bind(2, bindable(value))
                .bind(3, collection)
                .bind(4, id)
                .run();
        }
        transaction.commit();
    });
    co_return;
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::get(QString collection, QString id)
{
    co_await laterOnTheLoop();
    co_return guarded([&] {
        SqliteDatabase::Statement read(*m_db, "SELECT data FROM documents WHERE collection = ? AND id = ?");
        read.bind(1, collection).bind(2, id);
        DocumentSnapshot snapshot {false, id, {}};
        if (read.next()) {
            snapshot.exists = true;
            snapshot.fields = JsonDocument::fromJson(read.bytes(0));
        }
        return snapshot;
    });
}

QCoro::Task<> SqliteDocumentStore::remove(QString collection, QString id)
{
    co_await laterOnTheLoop();
    guarded([&] {
        SqliteDatabase::Statement(*m_db, "DELETE FROM documents WHERE collection = ? AND id = ?")
            .bind(1, collection)
            .bind(2, id)
            .run();
    });
    co_return;
}

QCoro::Task<> SqliteDocumentStore::discardHistory()
{
    co_await laterOnTheLoop();
    // The database's own pages are wiped as they are freed (secure_delete); the log keeps old
    // page images until it is checkpointed and cut.
    guarded([&] { m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)"); });
    co_return;
}

QCoro::Task<std::vector<DocumentSnapshot>> SqliteDocumentStore::whereEqual(
    QString collection, QString field, Value value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        throw StoreError(QStringLiteral("an equality query needs a text or an integer"));
    co_await laterOnTheLoop();
    co_return guarded([&] {
        // The "uid" query is written out so that it matches the expression index; other fields
        // name their JSON path as a bound value.
        const bool byUid = field == QLatin1StringView("uid");
        SqliteDatabase::Statement query(*m_db,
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
}
