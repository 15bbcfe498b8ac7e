// SPDX-License-Identifier: GPL-3.0-or-later
// Work on Qt's global thread pool, both ways.
#include <QThreadPool>
#include <QtConcurrent>

int slow();

void startBoth()
{
    QFuture<int> first = QtConcurrent::run(&slow);
    QThreadPool::globalInstance()->start([] { slow(); });
}
