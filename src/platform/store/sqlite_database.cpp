// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/sqlite_database.h"

#include "platform/devlog.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The vault file and its write-ahead log are the owner's alone, whatever the umask: a new file
// is made that way before SQLite opens it (its log and shared-memory files take the same
// mode), and older ones are narrowed. A symbolic link in their place is refused: it would
// decide where the vault is written.
void keepToOwner(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo(path + suffix).isSymLink())
            throw SqliteError("cannot be opened: " + QFileInfo(path + suffix).fileName().toStdString()
                + " is a symbolic link");
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(path + suffix))
            QFile::setPermissions(path + suffix, kOwnerOnly);
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString &path)
    : m_path(path)
{
    // One thread uses a connection (see the header), so SQLite need not lock around every call.
    if (path != QLatin1StringView(":memory:"))
        keepToOwner(path);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("cannot be opened: " + reason);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    // Deleted entries are overwritten with zeros in the file, whatever SQLite's build defaults to.
    exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA secure_delete=ON;");
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::fail(const char *what) const
{
    throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

void SqliteDatabase::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqliteError(reason);
    }
}

int SqliteDatabase::userVersion()
{
    Statement query(*this, "PRAGMA user_version");
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

void SqliteDatabase::setUserVersion(int version)
{
    exec(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

qint64 SqliteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

SqliteDatabase::Statement::Statement(SqliteDatabase &db, const char *sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db.m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail("cannot prepare a statement");
}

SqliteDatabase::Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

SqliteDatabase::Statement &SqliteDatabase::Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (value.typeId() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(
            m_stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
    }
    if (rc != SQLITE_OK)
        m_db.fail("cannot bind a value");
    return *this;
}

SqliteDatabase::Statement &SqliteDatabase::Statement::bindUtf8(int index, QByteArrayView utf8)
{
    // (a null pointer would bind NULL, not empty text)
    if (sqlite3_bind_text64(m_stmt, index, utf8.isNull() ? "" : utf8.data(),
            static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8)
        != SQLITE_OK)
        m_db.fail("cannot bind a value");
    return *this;
}

bool SqliteDatabase::Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail("statement failed");
}

void SqliteDatabase::Statement::run()
{
    while (next()) { }
}

void SqliteDatabase::Statement::reset()
{
    sqlite3_reset(m_stmt);
}

QString SqliteDatabase::Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray SqliteDatabase::Statement::bytes(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

qint64 SqliteDatabase::Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool SqliteDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock up front, so two processes cannot both read-then-write.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteDatabase::Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqliteError &error) {
            // Nothing more can be done from a destructor; the transaction ends with the connection.
            qCWarning(lcDev).noquote()
                << QStringLiteral("rollback failed: ") + QString::fromStdString(error.what());
        }
    }
}

void SqliteDatabase::Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}
