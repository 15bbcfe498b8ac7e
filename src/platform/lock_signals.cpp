// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/lock_signals.h"

#ifdef QUILLBOX_HAVE_DBUS
#include "platform/dbus_lock_signals.h"
#endif

// The source is chosen when compiling, not at run time: without QUILLBOX_HAVE_DBUS callers get the
// plain base object.
LockSignals *LockSignals::forThisSystem(QObject *parent)
{
#ifdef QUILLBOX_HAVE_DBUS
    return new DBusLockSignals(parent);
#else
    return new LockSignals(parent);
#endif
}
