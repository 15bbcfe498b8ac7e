// SPDX-License-Identifier: GPL-3.0-or-later
// A store writer who picks the moment: a change mark dropped as soon as it is written, a write
// refused in the middle of turning protection on or off, a profile shown without its keys just
// for the moment of a save, an entry's clear id pointed at another. On the embedded store in a
// temporary folder; each case ends with nothing shown that is not the user's and nothing
// written in a weaker form.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/store/document_store.h"
#include "platform/store/sqlite_database.h"
#include "services/db_service.h"
#include "services/entry_sealing.h"
#include "services/known_vaults.h"
#include "services/password_encryptor.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"
#include "support/failing_store.h"
#include "support/test_main.h"

#include <QTemporaryDir>

namespace {

const VaultCrypto::KdfLimits kFast {1, 8192};
const QString kPassphrase = QStringLiteral("a long enough passphrase");

ValueMap plantedEntry(const QString &uid, const QString &id)
{
    return ValueMap {{u"id"_qs, id}, {u"uid"_qs, uid}, {u"site"_qs, u"login.evil.example"_qs},
        {u"username"_qs, u"planted-user"_qs},
        {u"password"_qs, PasswordEncryptor::encryptForUid(u"Planted-Secret"_qs, uid)},
        {u"faviconUrl"_qs, nullptr}, {u"note"_qs, u"planted note"_qs}};
}

} // namespace

class TestVaultStoreTricks : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_uid;

    DefaultApp &app() const { return *DefaultApp::current(); }

    DBService::PasswordsLoad load(const VaultProtection::Key &key)
    {
        DBService db(&app().store(), app().auth());
        if (key)
            db.setVaultKey(key);
        return syncWait(db.loadPasswords(m_uid)).value();
    }
    QMap<QString, ValueMap> storedEntries()
    {
        QMap<QString, ValueMap> byId;
        for (DocumentSnapshot &document :
            syncWait(app().store().whereEqual(DBService::kPasswords, u"uid"_qs, m_uid)))
            byId.insert(document.id, document.fields);
        return byId;
    }
    ValueMap profile() { return syncWait(app().store().get(DBService::kUsers, m_uid)).fields; }
    static QStringList usernames(const DBService::PasswordsLoad &load)
    {
        QStringList names;
        for (const ValueMap &entry : load.entries)
            names << (entry.text(u"username"_qs) ? *entry.text(u"username"_qs) : u"(none)"_qs);
        names.sort();
        return names;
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
        for (int n = 1; n <= 3; ++n)
            QVERIFY(syncWait(app().db().savePassword({.id = u"entry-%1"_qs.arg(n),
                .uid = m_uid,
                .site = u"site%1.example"_qs.arg(n),
                .username = u"user-%1"_qs.arg(n),
                .password = u"Secret-%1"_qs.arg(n),
                .note = u"note %1"_qs.arg(n)})));
    }
    void cleanup() { DefaultApp::install(nullptr); }

    // A trigger the store writer put in the data file drops the change mark as soon as protect()
    // writes it: the change this device began is finished all the same, and a plain "protect"
    // mark put back later (which this version never writes) does not seal a planted entry in.
    void droppedProtectMarkStillSeals()
    {
        app().database()->exec(
            "CREATE TRIGGER drop_mark AFTER UPDATE ON documents WHEN NEW.collection = 'Users' "
            "AND json_extract(NEW.data, '$.vault_migration') IS NOT NULL BEGIN "
            "UPDATE documents SET data = json_remove(NEW.data, '$.vault_migration') "
            "WHERE collection = 'Users' AND id = NEW.id; END;");
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        syncWait(protection.resume(m_uid, key));
        app().database()->exec("DROP TRIGGER drop_mark;");
        for (const ValueMap &stored : storedEntries())
            QCOMPARE(EntrySealing::sealing(stored), EntrySealing::Sealing::Wholly);
        QCOMPARE(app().knownVaults().find(m_uid)->change, KnownVaults::Change::None);

        // Later, at any time: an entry planted in the unprotected format, and the plain mark.
        syncWait(app().store().set(DBService::kPasswords, u"planted"_qs, plantedEntry(m_uid, u"planted"_qs)));
        syncWait(app().store().update(
            DBService::kUsers, m_uid, ValueMap {{u"vault_migration"_qs, u"protect"_qs}}));

        // The user opens the vault as the app does.
        VaultSession session(app().db(), app().knownVaults(), app().auth());
        QVERIFY(syncWait(session.check()).isProtected);
        QVERIFY(syncWait(session.unlock(kPassphrase)));
        const DBService::PasswordsLoad loaded = syncWait(app().db().loadPasswords(m_uid)).value();
        QCOMPARE(usernames(loaded), (QStringList {u"user-1"_qs, u"user-2"_qs, u"user-3"_qs}));
        QCOMPARE(loaded.unreadable, 1);
        QCOMPARE(EntrySealing::sealing(storedEntries()[u"planted"_qs]), EntrySealing::Sealing::None);
    }

    // Turning protection off fails at its first write (a store that refuses it: the hosted
    // project's operator, or a trigger in the data file); the vault stays protected and the user
    // goes on using it. A profile stripped of its keys later is refused: this device's record
    // holds no change of its own that it could be taken for.
    void failedUnprotectTakesNoDowngradeLater()
    {
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        syncWait(protection.resume(m_uid, key));
        FailingStore failing(app().store());
        failing.writesLeft = 0;
        DBService failingDb(&failing, app().auth());
        VaultProtection cut(failingDb, app().knownVaults(), kFast);
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(cut.unprotect(m_uid, key)));
        QVERIFY(syncWait(protection.status(m_uid)).isProtected);
        // Days of use: unlocks, a passphrase change.
        const VaultProtection::Key again = syncWait(protection.unlock(m_uid, kPassphrase));
        QVERIFY(syncWait(protection.finish(m_uid, again)).isProtected);
        syncWait(protection.changePassphrase(m_uid, again, u"another long passphrase"_qs));

        // The store writer strips every vault key.
        ValueMap stripped = profile();
        for (const QString &name : stripped.keys())
            if (name.startsWith(u"vault_"_qs))
                stripped.remove(name);
        syncWait(app().store().set(DBService::kUsers, m_uid, stripped));

        VaultSession session(app().db(), app().knownVaults(), app().auth());
        bool refused = false;
        try {
            syncWait(session.check());
        } catch (const ProtectionChanged &) {
            refused = true;
        }
        const bool saved = syncWait(app().db().savePassword({.id = u"entry-new"_qs,
                                        .uid = m_uid,
                                        .site = u"bank.example"_qs,
                                        .username = u"ada"_qs,
                                        .password = u"New-Bank-Secret"_qs,
                                        .note = QString()}))
                               .ok();
        QVERIFY2(refused && !saved, "a downgrade nobody asked for on this device was taken");
    }

    // The clear "id" inside a sealed entry's document is the store's to set: one that is not the
    // document's makes the entry unreadable, or editing or deleting what shows as entry-1 would
    // write or delete entry-2.
    void storedIdMustBeTheDocumentsId()
    {
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        syncWait(protection.resume(m_uid, key));
        ValueMap entry = storedEntries()[u"entry-1"_qs];
        entry.insert(u"id"_qs, u"entry-2"_qs);
        syncWait(app().store().set(DBService::kPasswords, u"entry-1"_qs, entry));
        const DBService::PasswordsLoad loaded = load(key);
        QStringList ids;
        for (const ValueMap &shown : loaded.entries)
            ids << *shown.text(u"id"_qs) + u'=' + *shown.text(u"username"_qs);
        for (const ValueMap &shown : loaded.entries)
            QVERIFY2(*shown.text(u"id"_qs) != u"entry-2"_qs || *shown.text(u"username"_qs) == u"user-2"_qs,
                "entry-1's fields show under entry-2's id");
    }

    // A rewrite that fails once (a refused write) leaves the session reading the entries it has
    // yet to seal, and only those: a clear site put into a sealed entry, and a planted entry, do
    // not show as the user's own.
    void failedSealingReadsOnlyWhatItHadToSeal()
    {
        FailingStore failing(app().store());
        DBService db(&failing, app().auth());
        VaultSession session(db, app().knownVaults(), app().auth());
        QVERIFY(!syncWait(session.check()).isProtected);
        failing.writesLeft = 3; // the profile, entry-1 and entry-2; entry-3's write is refused
        QVERIFY(syncWait(session.protect(kPassphrase)));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(session.finishProtecting()));
        failing.writesLeft = std::numeric_limits<int>::max();
        QVERIFY(session.isOpen());
        // Now, while the session is open: entry-1 (sealed) gets a clear site; an entry is planted.
        ValueMap entry = storedEntries()[u"entry-1"_qs];
        QCOMPARE(EntrySealing::sealing(entry), EntrySealing::Sealing::Wholly);
        entry.insert(u"site"_qs, u"login.bank-verify.evil.example"_qs);
        syncWait(app().store().set(DBService::kPasswords, u"entry-1"_qs, entry));
        syncWait(app().store().set(DBService::kPasswords, u"planted"_qs, plantedEntry(m_uid, u"planted"_qs)));
        const DBService::PasswordsLoad loaded = syncWait(db.loadPasswords(m_uid)).value();
        QStringList shown;
        for (const ValueMap &e : loaded.entries)
            shown << *e.text(u"site"_qs) + u' ' + *e.text(u"password"_qs);
        QVERIFY2(!shown.join(u'|').contains(u"evil"_qs), "attacker's text shows as the user's own");
    }
    // A session opened while the vault was unprotected (the window) writes nothing in the clear
    // once this device's command-line tool protected the vault, even when the store shows the
    // profile without its key for the moment of the save's check: this device's record says.
    void unprotectedSessionAsksTheRecordBeforeAClearWrite()
    {
        VaultSession session(app().db(), app().knownVaults(), app().auth());
        QVERIFY(!syncWait(session.check()).isProtected); // the window opens unprotected
        VaultProtection cli(app().db(), app().knownVaults(), kFast); // quillbox-cli vault protect
        syncWait(cli.resume(m_uid, syncWait(cli.protect(m_uid, kPassphrase)).key));
        QVERIFY(app().knownVaults().find(m_uid));
        const ValueMap protectedProfile = profile();
        ValueMap stripped = protectedProfile;
        for (const QString &name : stripped.keys())
            if (name.startsWith(u"vault_"_qs))
                stripped.remove(name);
        syncWait(app().store().set(DBService::kUsers, m_uid, stripped)); // for the save's check
        const bool saved = syncWait(app().db().savePassword({.id = u"entry-new"_qs,
                                        .uid = m_uid,
                                        .site = u"bank.example"_qs,
                                        .username = u"ada"_qs,
                                        .password = u"New-Bank-Secret"_qs,
                                        .note = QString()}))
                               .ok();
        syncWait(app().store().set(DBService::kUsers, m_uid, protectedProfile)); // and back
        QVERIFY2(!saved, "written readable into a vault this device knows as protected");
    }

    // The application closes while a load waits on the store (a screen torn down mid-load): the
    // load answers with an error and touches nothing of the service that went.
    void loadOutlivedByItsServiceEndsQuietly()
    {
        QCoro::Task<Result<DBService::PasswordsLoad>> load = app().db().loadPasswords(m_uid);
        DefaultApp::install(nullptr);
        const Result<DBService::PasswordsLoad> loaded = syncWait(std::move(load));
        QVERIFY(!loaded);
    }
};

QUILLBOX_TEST_MAIN(TestVaultStoreTricks)
#include "tst_vault_store_tricks.moc"
