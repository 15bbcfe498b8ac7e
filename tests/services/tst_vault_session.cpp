// SPDX-License-Identifier: GPL-3.0-or-later
// The vault session with no screen at all, as quillbox-cli and any other process use it: a
// protected vault on the embedded store in a temporary folder is checked, unlocked and locked
// again by each trigger, and says why it locked.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/lock_signals.h"
#include "services/db_service.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const VaultCrypto::KdfLimits kFast {1, 8192};
const QString kPassphrase = QStringLiteral("a long enough passphrase");

// A lock source that signals when the test says so: logind's sleep signal comes on the system
// bus, which a test can neither reach nor send on, and the screen savers' D-Bus source is
// driven over a real session bus by the screens' test.
class CuedLockSignals : public LockSignals
{
public:
    using LockSignals::LockSignals;
    void sleep() { Q_EMIT sleepComing(); }
    void screenLock() { Q_EMIT screenLocked(); }
};

} // namespace

class TestVaultSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_uid;

    DefaultApp &app() const { return *DefaultApp::current(); }

    // The entries a load shows: none while the vault is locked (the load is refused then).
    int loadedEntries()
    {
        const Result<DBService::PasswordsLoad> load = syncWait(app().db().loadPasswords(m_uid));
        return load ? int(load->entries.size()) : 0;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path())));
        m_uid
            = syncWait(app().auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs))
                  .value()
                  .uid;
        QVERIFY(syncWait(app().db().saveUserData(m_uid, u"ada"_qs, u"ada@example.com"_qs)));
        QVERIFY(syncWait(app().db().savePassword(
            {u"entry-1"_qs, m_uid, u"site.example"_qs, u"ada"_qs, u"Secret-1"_qs, std::nullopt, QString()})));
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        syncWait(protection.resume(m_uid, syncWait(protection.protect(m_uid, kPassphrase)).key));
    }
    void cleanup() { DefaultApp::install(nullptr); }

    // Each trigger locks an unlocked vault: the key leaves the database service, nothing more is
    // read, and the signal says which trigger it was. Input keeps the idle time from running out.
    void locksAndSaysWhy_data()
    {
        QTest::addColumn<VaultSession::LockReason>("reason");
        QTest::newRow("asked") << VaultSession::LockReason::Asked;
        QTest::newRow("idle") << VaultSession::LockReason::Idle;
        QTest::newRow("sleep") << VaultSession::LockReason::Sleep;
        QTest::newRow("screen locked") << VaultSession::LockReason::ScreenLocked;
    }
    void locksAndSaysWhy()
    {
        QFETCH(VaultSession::LockReason, reason);
        VaultSession session(app().db(), app().knownVaults(), app().auth());
        CuedLockSignals source;
        session.watch(source);
        QSignalSpy locked(&session, &VaultSession::locked);

        QVERIFY(syncWait(session.check()).isProtected);
        QVERIFY(!session.isOpen() && session.isProtected());
        QVERIFY(app().db().isVaultLocked());
        QCOMPARE(loadedEntries(), 0);
        QVERIFY(!syncWait(session.unlock(u"not the passphrase"_qs)));
        QVERIFY(!session.isOpen());
        QVERIFY(syncWait(session.unlock(kPassphrase)));
        QVERIFY(session.isOpen() && app().db().hasVaultKey());
        QCOMPARE(loadedEntries(), 1);

        switch (reason) {
        case VaultSession::LockReason::Asked:
            session.lock();
            break;
        case VaultSession::LockReason::Idle:
            session.setIdleLimit(std::chrono::milliseconds(300));
            for (int i = 0; i < 6; ++i) {
                QTest::qWait(100);
                session.activity();
            }
            QVERIFY(session.isOpen());
            QTRY_VERIFY(!session.isOpen());
            break;
        case VaultSession::LockReason::Sleep:
            source.sleep();
            break;
        case VaultSession::LockReason::ScreenLocked:
            source.screenLock();
            break;
        }
        QCOMPARE(locked.size(), 1);
        QCOMPARE(locked.first().first().value<VaultSession::LockReason>(), reason);
        QVERIFY(!session.isOpen() && session.isProtected());
        QVERIFY(!app().db().hasVaultKey() && app().db().isVaultLocked());
        QCOMPARE(loadedEntries(), 0);

        // Locked already: nothing more happens.
        source.sleep();
        session.lock();
        QCOMPARE(locked.size(), 1);
    }

    // A lock asked for while protection is being turned on waits for the profile to be written,
    // then comes with the reason it was asked for, and the code is not handed out.
    void lockWhileProtectingComesAfterIt()
    {
        VaultSession session(app().db(), app().knownVaults(), app().auth());
        CuedLockSignals source;
        session.watch(source);
        QVERIFY(syncWait(session.check()).isProtected);
        QVERIFY(syncWait(session.unlock(kPassphrase)));
        QVERIFY(syncWait(session.unprotect(kPassphrase)));
        QVERIFY(session.isOpen() && !session.isProtected());

        QSignalSpy locked(&session, &VaultSession::locked);
        QCoro::Task<std::optional<QString>> protecting = session.protect(kPassphrase);
        source.sleep(); // the passphrase's key is still being derived
        QCOMPARE(locked.size(), 0);
        QCOMPARE(syncWait(std::move(protecting)), std::nullopt);
        QCOMPARE(locked.size(), 1);
        QCOMPARE(locked.first().first().value<VaultSession::LockReason>(), VaultSession::LockReason::Sleep);
        QVERIFY(session.isProtected() && !session.isOpen());
        QVERIFY(app().db().isVaultLocked());
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestVaultSession)
#include "tst_vault_session.moc"
