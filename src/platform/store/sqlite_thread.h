// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A connection to the embedded SQLite file and the one thread that uses it: its operations run
// there one after another, in the order they were asked for, so that no statement (nor a wait
// for another process's write lock) holds up the event loop; every answer comes on a later
// turn of the loop of the thread that asked. The document store and the accounts have one each.

#include "platform/background.h"
#include "platform/store/sqlite_database.h"
#include "records/result.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <variant>

class SqliteThread
{
public:
    // What an operation that answers nothing returns.
    struct Done { };

    // `db` is used from the thread alone from now on.
    SqliteThread(std::shared_ptr<SqliteDatabase> db, const QString &name);
    // Waits for the operations asked for: nothing may use the connection once it is gone.
    ~SqliteThread();
    SqliteThread(const SqliteThread &) = delete;
    SqliteThread &operator=(const SqliteThread &) = delete;

    // Runs `work` on the thread; what it throws comes here as a Failure (a SqliteError as
    // StoreUnavailable). Keep the returned task in a variable before awaiting it.
    template<typename T> QCoro::Task<T> run(std::function<T(SqliteDatabase &)> work);

private:
    // Lets the event loop turn, so that the answer comes later, as a database's does, and a
    // caller's code after its call runs first, however fast the thread was.
    static QCoro::Task<> laterOnTheLoop();

    std::shared_ptr<SqliteDatabase> m_db;
    QThreadPool m_thread; // one thread: operations never overlap and keep their order
};

template<typename T> QCoro::Task<T> SqliteThread::run(std::function<T(SqliteDatabase &)> work)
{
    using Outcome = std::variant<T, Error>;
    // Database failures become store errors, so callers see one kind of failure.
    QCoro::Task<Outcome> running = Background::run(
        [db = m_db, work = std::move(work)]() -> Outcome {
            try {
                return work(*db);
            } catch (const SqliteError &error) {
                return Error {ErrorCode::StoreUnavailable, QString::fromStdString(error.what())};
            } catch (const std::exception &error) {
                return errorOf(error); // a Failure's own error, else the text as Failed
            }
        },
        &m_thread);
    // Nothing of this object is touched from here on: it may be gone when the work answers.
    QCoro::Task<> later = laterOnTheLoop();
    co_await std::move(later);
    Outcome outcome = co_await std::move(running);
    if (auto *failed = std::get_if<Error>(&outcome))
        throw Failure(*failed);
    co_return std::get<T>(std::move(outcome));
}
