// SPDX-License-Identifier: GPL-3.0-or-later
// Each habit kept: nothing to report. (A comment naming QtConcurrent::run( or co_await f([] {})
// is no finding, nor is a string that holds one.)
#include "platform/background.h"
#include "platform/detached.h"

#include <QCoroTask>
#include <QString>

QCoro::Task<> post(QString path);
QCoro::Task<> save();
int slow();

QCoro::Task<int> sound()
{
    const QString path = QStringLiteral("resetPassword co_await x([]{})");
    co_await post(path);
    QCoro::Task<int> work = Background::run([] { return slow(); });
    const int value = co_await std::move(work);
    QFuture<int> pooled = QtConcurrent::run(&Background::workers(), &slow);
    Detached::start(save());
    int table[2] = {1, 2};
    co_return value + table[0];
}
