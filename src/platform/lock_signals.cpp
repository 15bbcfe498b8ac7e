#include "platform/lock_signals.h"

#ifdef QUILLBOX_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace {

#ifdef QUILLBOX_HAVE_DBUS
// The system going to sleep (logind), and the screen locking: logind's own signal for the
// session, and the screen savers' that desktops keep (freedesktop, GNOME's, KDE's path).
class DBusLockSignals : public LockSignals
{
    Q_OBJECT
public:
    explicit DBusLockSignals(QObject *parent)
        : LockSignals(parent)
    {
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected()) {
            system.connect(QStringLiteral("org.freedesktop.login1"),
                QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
            system.connect(QStringLiteral("org.freedesktop.login1"), QString(),
                QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                SLOT(sessionLock()));
        }
        QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected()) {
            for (const char *interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
                session.connect(QString(), QString(), QString::fromLatin1(interface),
                    QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        }
    }

private Q_SLOTS:
    // (Named as the bus's signals they receive.)
    void prepareForSleep(bool starting)
    {
        if (starting)
            Q_EMIT sleepComing();
    }
    void screenSaverActiveChanged(bool active)
    {
        if (active)
            Q_EMIT screenLocked();
    }
    void sessionLock() { Q_EMIT screenLocked(); }
};
#endif

} // namespace

LockSignals *LockSignals::forThisSystem(QObject *parent)
{
#ifdef QUILLBOX_HAVE_DBUS
    return new DBusLockSignals(parent);
#else
    return new LockSignals(parent);
#endif
}

#ifdef QUILLBOX_HAVE_DBUS
#include "lock_signals.moc"
#endif
