// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/sqlite_thread.h"

#include <QCoroTimer>

SqliteThread::SqliteThread(std::shared_ptr<SqliteDatabase> db, const QString &name)
    : m_db(std::move(db))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1); // the thread stays for the connection's life
    m_thread.setObjectName(name);
}

SqliteThread::~SqliteThread()
{
    m_thread.waitForDone();
}

QCoro::Task<> SqliteThread::laterOnTheLoop()
{
    // Zero milliseconds still suspends: the timer fires only from the event loop, so a thread that
    // runs no loop would never get its answer.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
