// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus_lock_signals.h"

#include <QDBusConnection>

// Subscribes to each bus only if it is connected, so without D-Bus the object still exists and
// simply never emits for that bus.
DBusLockSignals::DBusLockSignals(QObject *parent)
    : LockSignals(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        // The empty path matches a sender at any object path, as logind gives each session its
        // own.
        system.connect(QStringLiteral("org.freedesktop.login1"), QString(),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
            SLOT(sessionLock()));
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // With service and path left empty, the interface and signal name alone select the sender,
        // whichever desktop runs it.
        for (const char *interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
            session.connect(QString(), QString(), QString::fromLatin1(interface),
                QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
    }
}

void DBusLockSignals::prepareForSleep(bool starting)
{
    // logind sends true before sleep and false after waking; only the first is passed on.
    if (starting)
        Q_EMIT sleepComing();
}

void DBusLockSignals::screenSaverActiveChanged(bool active)
{
    if (active)
        Q_EMIT screenLocked();
}

void DBusLockSignals::sessionLock()
{
    Q_EMIT screenLocked();
}
