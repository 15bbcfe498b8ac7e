// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work that must not hold up the event loop: run on a worker thread, its result handed back to
// the awaiting coroutine, on its own thread, without being copied (a QFuture hands out copies,
// which for a whole vault would cost as much as the work).

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>
#include <type_traits>

namespace Background {

// The threads of this work, one per core: apart from Qt's global pool, which Qt itself uses
// from the event loop's thread and waits for (image scaling, for one), so that a long load
// never makes the window wait for a free thread.
inline QThreadPool &workers()
{
    static QThreadPool pool;
    return pool;
}

// Runs `work` on `pool` (workers() when null). Keep the returned task in a variable before
// awaiting it (GCC 12 destroys temporaries of a co_await expression twice).
template<typename Work> QCoro::Task<std::invoke_result_t<Work &>> run(Work work, QThreadPool *pool = nullptr)
{
    using Result = std::invoke_result_t<Work &>;
    QFuture<std::shared_ptr<Result>> running = QtConcurrent::run(pool ? pool : &workers(),
        [work = std::move(work)]() mutable { return std::make_shared<Result>(work()); });
    const std::shared_ptr<Result> result = co_await running;
    co_return std::move(*result);
}

} // namespace Background
