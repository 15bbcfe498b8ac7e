// SPDX-License-Identifier: GPL-3.0-or-later
// A coroutine of this file started as a bare statement: its task, and any exception, dropped.
#include <QCoroTask>

QCoro::Task<> save();

void onSave()
{
    save();
}
