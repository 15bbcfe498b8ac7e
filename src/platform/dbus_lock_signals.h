// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lock signals of a system with D-Bus (Linux): logind's on the system bus, the screen
// savers' on the session bus.

#include "platform/lock_signals.h"

// The system going to sleep (logind), and the screen locking: logind's own signal for the
// session, and the screen savers' that desktops keep (freedesktop, GNOME's, KDE's path).
class DBusLockSignals : public LockSignals
{
    Q_OBJECT
public:
    explicit DBusLockSignals(QObject *parent = nullptr);

private Q_SLOTS:
    // (Named as the bus's signals they receive.)
    void prepareForSleep(bool starting);
    void screenSaverActiveChanged(bool active);
    void sessionLock();
};
