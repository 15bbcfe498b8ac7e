// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A coroutine that nobody awaits (a screen's action, a server's answer, start-up) is started
// through here: whatever exception it ends with is written to the developer log instead of
// being lost with its task.

#include "platform/devlog.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <utility>

namespace Detached {

namespace detail {

template<typename T> QCoro::Task<> awaitLogged(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QStringLiteral("error: ") + QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(lcDev) << "error: a task ended with an unknown exception";
    }
}

} // namespace detail

// Runs on (the task started when it was made) with no one waiting for it.
template<typename T> void start(QCoro::Task<T> task)
{
    detail::awaitLogged(std::move(task));
}

} // namespace Detached
