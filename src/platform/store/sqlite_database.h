// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One SQLite file, opened for safe use by several processes (the app and the command-line
// tool share the data folder): write-ahead log, full sync, foreign keys, a busy timeout.
// Used by one thread at a time (a SqliteThread's, once it has one).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase
{
public:
    // Opens (creating when missing) the file. Throws SqliteError.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // A prepared statement; values bind by position (1-based), in the order given.
    class Statement
    {
    public:
        Statement(SqliteDatabase &db, const char *sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        // Binds a QString as text, a qint64/int as integer, a QByteArray as blob, a null QVariant as NULL.
        Statement &bind(int index, const QVariant &value);
        // Binds text that is UTF-8 already (a document's JSON), as it is: no QString round trip,
        // which would hold the text three times more over.
        Statement &bindUtf8(int index, QByteArrayView utf8);
        // Steps once; true while there is a row to read.
        bool next();
        // Runs a statement that returns no rows.
        void run();
        // Makes the statement ready to run again, with new values bound.
        void reset();

        QString text(int column) const;
        // The column's text as its UTF-8 bytes, with no conversion.
        QByteArray bytes(int column) const;
        qint64 integer(int column) const;
        bool isNull(int column) const;

    private:
        SqliteDatabase &m_db;
        sqlite3_stmt *m_stmt = nullptr;
    };

    // Runs one or more statements that take no values.
    void exec(const char *sql);
    // The schema version kept in the file (PRAGMA user_version).
    int userVersion();
    void setUserVersion(int version);
    qint64 changes() const;

    // Groups statements into one transaction; rolls back unless commit() was called.
    class Transaction
    {
    public:
        explicit Transaction(SqliteDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SqliteDatabase &m_db;
        bool m_done = false;
    };

    const QString &path() const { return m_path; }

private:
    [[noreturn]] void fail(const char *what) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
};
