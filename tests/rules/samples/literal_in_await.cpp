// SPDX-License-Identifier: GPL-3.0-or-later
// Awaits a call whose argument is built with QStringLiteral inside the co_await.
#include <QCoroTask>
#include <QString>

QCoro::Task<> post(QString path);

QCoro::Task<> reset()
{
    co_await post(QStringLiteral("resetPassword"));
}
