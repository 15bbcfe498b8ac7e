// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What tells a vault session to lock from outside the app: the system about to sleep, and the
// screen locking. Each platform makes its own source (forThisSystem); where the app knows of
// none, it never signals, and only the idle time and the user lock the vault.

#include <QObject>

class LockSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // This system's source: on Linux logind's sleep and lock signals on the system bus and the
    // screen savers' on the session bus; elsewhere one that never signals.
    static LockSignals *forThisSystem(QObject *parent = nullptr);

Q_SIGNALS:
    void sleepComing();
    void screenLocked();
};
