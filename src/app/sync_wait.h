// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a coroutine to completion in a nested event loop and hands back its result or rethrows
// its exception. For tests, tools and command-line programs only: the app's own UI thread
// never waits like this. (QCoro::waitFor of QCoro 0.8 hangs when the task throws.)

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

template<typename T> T syncWait(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result {};

    // The coroutine refers to this frame's locals, which outlive it: the loop below runs until
    // the coroutine has finished.
    auto runner = [](QCoro::Task<T> inner, QEventLoop &l, bool &finished, std::exception_ptr &failure,
                      decltype(result) &out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                out = co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        l.quit();
    };
    auto running = runner(std::move(task), loop, done, error, result);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) {
        // A task that ended without throwing gave its value; only a loop ended from outside
        // (QCoreApplication::exit) comes back without one.
        if (!result)
            throw std::logic_error("the event loop ended before the task did");
        return std::move(*result);
    }
}
