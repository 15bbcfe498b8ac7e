// SPDX-License-Identifier: GPL-3.0-or-later
// Awaits a task whose lambda is a temporary of the co_await.
#include <QCoroTask>

QCoro::Task<int> later(auto work);

QCoro::Task<int> twice()
{
    const int value = co_await later([] { return 21; });
    co_return value * 2;
}
