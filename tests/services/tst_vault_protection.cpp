// SPDX-License-Identifier: GPL-3.0-or-later
// Protecting a vault with a passphrase, on the embedded store in a temporary folder: what the
// store holds afterwards, unlocking by passphrase and by recovery code, changing the
// passphrase, turning protection off, a change cut short and finished, and entries that were
// tampered with.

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
#include "support/failing_store.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

const VaultCrypto::KdfLimits kFast {1, 8192}; // the cheapest Argon2id: these tests are not about its cost
const QString kPassphrase = QStringLiteral("a long enough passphrase");

} // namespace

class TestVaultProtection : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_uid;

    DefaultApp &app() const { return *DefaultApp::current(); }

    // The entries as the vault loads them, by username; unlocked with the given key, else as an
    // unprotected vault.
    // `stillUnsealed`: the entries a change under way has yet to seal.
    QMap<QString, ValueMap> load(const VaultProtection::Key &key, int *unreadable = nullptr,
        VaultProtection::Unsealed stillUnsealed = {})
    {
        DBService db(&app().store(), app().auth());
        if (key)
            db.setVaultKey(key, std::move(stillUnsealed));
        DBService::PasswordsLoad result = syncWait(db.loadPasswords(m_uid)).value();
        if (unreadable)
            *unreadable = result.unreadable;
        // An entry's details as more of its keys ("details.tags"), so that every comparison of
        // loads compares them too.
        QMap<QString, ValueMap> byUser;
        for (ValueMap entry : result.entries) {
            const QString id = *entry.text(u"id");
            if (const auto details = result.details.constFind(id); details != result.details.cend())
                for (const auto &[key, value] : details->toMap(id, m_uid))
                    entry.insert(u"details."_qs + key, value);
            byUser.insert(std::get<QString>(*entry.find(u"username")), entry);
        }
        return byUser;
    }

    QMap<QString, ValueMap> stored(const QString &collection)
    {
        QMap<QString, ValueMap> byId;
        for (DocumentSnapshot &document : syncWait(app().store().whereEqual(collection, u"uid"_qs, m_uid)))
            byId.insert(document.id, document.fields);
        return byId;
    }
    QMap<QString, ValueMap> storedEntries() { return stored(DBService::kPasswords); }
    QMap<QString, ValueMap> storedDetails() { return stored(DBService::kPasswordDetails); }

    ValueMap profile() { return syncWait(app().store().get(DBService::kUsers, m_uid)).fields; }

    // Every byte of the data folder, for a scan of what lies on the disk.
    QByteArray filesOnDisk() const
    {
        QByteArray all;
        QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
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
        const struct {
            const char *site, *user, *password, *note;
        } entries[] = {{"bank.example", "alice-at-the-bank", "Bank-Secret-1", "the PIN is elsewhere"},
            {"mail.example", "bob-on-mail", "Mail-Secret-2", ""},
            {"shop.example", "carol-shops", "Shop-Secret-3", "x"}};
        int n = 0;
        for (const auto &e : entries)
            QVERIFY(syncWait(app().db().savePassword({.id = u"entry-%1"_qs.arg(++n),
                .uid = m_uid,
                .site = QString::fromLatin1(e.site),
                .username = QString::fromLatin1(e.user),
                .password = QString::fromLatin1(e.password),
                .faviconUrl = u"https://%1/favicon.ico"_qs.arg(QLatin1StringView(e.site)),
                .note = QString::fromLatin1(e.note),
                .details = n == 1
                    ? EntryDetails(PasswordDetails {.otp = u"otpauth://totp/bank?secret=JBSWY3DPEHPK3PXP"_qs,
                        .tags = {u"money"_qs},
                        .fields = {{u"PIN"_qs, u"Vault-Field-Secret"_qs, true}},
                        .history = {{u"Old-Bank-Secret"_qs, u"2026-10-01T12:00:00Z"_qs}},
                        .urls = {u"https://bank.example:8443/login"_qs},
                        .created = 1'700'000'000'000})
                    : n == 2 ? EntryDetails(PasswordDetails {.tags = {u"mail"_qs}})
                             : EntryDetails()})));
    }

    void cleanup() { DefaultApp::install(nullptr); }

    // On: the store holds no field in clear, the passphrase and the recovery code both unlock,
    // and the vault loads as before. Off again: the unprotected format, and no vault keys.
    void protectUnlockAndUnprotect()
    {
        const QMap<QString, ValueMap> before = load(nullptr);
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        QList<qsizetype> progress;
        const VaultProtection::Protection on = syncWait(protection.protect(m_uid, kPassphrase));
        const QString code = on.recoveryCode;
        QCOMPARE(code.count(u'-'), 12);
        QCOMPARE(syncWait(protection.status(m_uid)).migration,
            VaultProtection::Migration::Sealed); // the entries are next
        syncWait(protection.resume(m_uid, on.key, [&](qsizetype done, qsizetype total) {
            progress << done;
            QCOMPARE(total, 3);
        }));
        QCOMPARE(progress, QList<qsizetype> {3}); // one batch
        const VaultProtection::Status status = syncWait(protection.status(m_uid));
        QVERIFY(status.isProtected && status.migration == VaultProtection::Migration::None);
        QCOMPARE(*profile().find(u"vault_version"), Value(qint64(2)));

        for (const ValueMap &stored : storedEntries())
            for (const QString &key :
                {u"site"_qs, u"username"_qs, u"password"_qs, u"faviconUrl"_qs, u"note"_qs})
                QVERIFY2(std::get<QString>(*stored.find(key)).startsWith(u"qv2:"), qPrintable(key));
        // Every text of the details too, the times clear.
        QCOMPARE(storedDetails().size(), 2);
        for (const ValueMap &stored : storedDetails())
            for (const auto &[key, value] : stored)
                if (const auto *text = std::get_if<QString>(&value); text && key != u"id" && key != u"uid")
                    QVERIFY2(text->startsWith(u"qv2:"), qPrintable(key));
        QCOMPARE(*storedDetails()[u"entry-1"_qs].find(u"created"), Value(qint64(1'700'000'000'000)));
        // Nothing readable on the disk (the database, its journal, anything else there).
        const QByteArray disk = filesOnDisk();
        for (const char *clear :
            {"alice-at-the-bank", "Bank-Secret-1", "the PIN is elsewhere", "mail.example", "JBSWY3DPEHPK3PXP",
                "Vault-Field-Secret", "Old-Bank-Secret", "money", "8443"})
            QVERIFY2(!disk.contains(clear), clear);

        const VaultProtection::Key key = syncWait(protection.unlock(m_uid, kPassphrase));
        QVERIFY(key);
        QVERIFY(!syncWait(protection.unlock(m_uid, u"a wrong passphrase"_qs)));
        const VaultProtection::Key byCode
            = syncWait(protection.unlockWithRecoveryCode(m_uid, code.toLower()));
        QVERIFY(byCode && byCode->view() == key->view());
        QVERIFY(!syncWait(protection.unlockWithRecoveryCode(m_uid, u"AAAA-BBBB"_qs)));
        QCOMPARE(load(key), before);
        int unreadable = 0;
        QVERIFY(load(nullptr, &unreadable).isEmpty()); // without the key: nothing shows wrong
        QCOMPARE(unreadable, 3);

        // A save while unlocked is sealed too.
        DBService db(&app().store(), app().auth());
        db.setVaultKey(key);
        QVERIFY(syncWait(db.savePassword({.id = u"entry-4"_qs,
            .uid = m_uid,
            .site = u"new.example"_qs,
            .username = u"dave"_qs,
            .password = u"New-Secret-4"_qs,
            .note = QString()})));
        QVERIFY(std::get<QString>(*storedEntries()[u"entry-4"_qs].find(u"password")).startsWith(u"qv2:"));
        QVERIFY(std::holds_alternative<std::nullptr_t>(*storedEntries()[u"entry-4"_qs].find(u"faviconUrl")));
        // Locked, the service neither reads nor writes nor deletes an entry.
        db.lockVault();
        QCOMPARE(syncWait(db.loadPasswords(m_uid)).message(), u"the vault is locked"_qs);
        QVERIFY(!syncWait(db.savePassword({.id = u"entry-5"_qs,
            .uid = m_uid,
            .site = u"x.example"_qs,
            .username = u"eve"_qs,
            .password = u"pw"_qs,
            .note = QString()})));
        QVERIFY(!syncWait(db.deletePassword(u"entry-4"_qs)));
        QCOMPARE(storedEntries().size(), 4);

        syncWait(protection.unprotect(m_uid, key));
        QVERIFY(!syncWait(protection.status(m_uid)).isProtected);
        for (const QString &name : profile().keys())
            QVERIFY2(!name.startsWith(u"vault_"), qPrintable(name));
        const QMap<QString, ValueMap> after = load(nullptr);
        QCOMPARE(after.size(), 4);
        for (const QString &user : before.keys())
            QCOMPARE(after[user], before[user]);
        QCOMPARE(PasswordEncryptor::decryptForUid(
                     std::get<QString>(*storedEntries()[u"entry-1"_qs].find(u"password")), m_uid),
            u"Bank-Secret-1"_qs);
        const ValueMap details = storedDetails()[u"entry-1"_qs];
        QCOMPARE(PasswordEncryptor::decryptForUid(*details.text(u"otp"), m_uid),
            u"otpauth://totp/bank?secret=JBSWY3DPEHPK3PXP"_qs);
        QCOMPARE(*details.text(u"tags"), u"[\"money\"]"_qs);
    }

    // A new passphrase opens the same vault key; the old one no longer does.
    void changePassphrase()
    {
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const QString code = syncWait(protection.protect(m_uid, kPassphrase)).recoveryCode;
        const VaultProtection::Key key = syncWait(protection.unlock(m_uid, kPassphrase));
        syncWait(protection.changePassphrase(m_uid, key, u"another long passphrase"_qs));
        QVERIFY(!syncWait(protection.unlock(m_uid, kPassphrase)));
        const VaultProtection::Key again = syncWait(protection.unlock(m_uid, u"another long passphrase"_qs));
        QVERIFY(again && again->view() == key->view());
        QVERIFY(syncWait(protection.unlockWithRecoveryCode(m_uid, code))); // the code still works
        // Finishing the change (the entries were not sealed yet) keeps the new passphrase.
        syncWait(protection.resume(m_uid, key));
        QVERIFY(syncWait(protection.unlock(m_uid, u"another long passphrase"_qs)));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, syncWait(protection.changePassphrase(m_uid, key, u"too short"_qs)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, syncWait(protection.protect(m_uid, kPassphrase)));
    }

    // A change cut short after any number of writes: every entry still reads with the key, and
    // resume() finishes it.
    void changeCutShortIsFinished_data()
    {
        QTest::addColumn<bool>("protecting");
        QTest::addColumn<int>("writes");
        // (Entries 1 and 2 have details, written after each: a cut may fall between the two.)
        for (const int writes : {0, 1, 2, 3, 4, 5})
            QTest::addRow("protect, cut after %d writes", writes) << true << writes;
        for (const int writes : {1, 2, 3, 4, 5})
            QTest::addRow("unprotect, cut after %d writes", writes) << false << writes;
    }

    void changeCutShortIsFinished()
    {
        QFETCH(bool, protecting);
        QFETCH(int, writes);
        const QMap<QString, ValueMap> before = load(nullptr);
        FailingStore failing(app().store());
        DBService failingDb(&failing, app().auth());
        VaultProtection real(app().db(), app().knownVaults(), kFast),
            cut(failingDb, app().knownVaults(), kFast);
        if (!protecting)
            syncWait(real.resume(m_uid, syncWait(real.protect(m_uid, kPassphrase)).key));
        const VaultProtection::Key oldKey = protecting ? nullptr : syncWait(real.unlock(m_uid, kPassphrase));
        failing.writesLeft = writes;
        QString code; // shown as soon as the profile holds it, whatever comes next
        try {
            if (protecting) {
                const VaultProtection::Protection on = syncWait(cut.protect(m_uid, kPassphrase));
                code = on.recoveryCode;
                syncWait(cut.resume(m_uid, on.key));
            } else {
                syncWait(cut.unprotect(m_uid, oldKey));
            }
            QFAIL("the change was not cut short");
        } catch (const Failure &) { }
        if (protecting && writes > 0)
            QVERIFY(syncWait(real.unlockWithRecoveryCode(m_uid, code)));
        // The profile is written before any entry: with it, the key opens everything sealed.
        const VaultProtection::Key key = protecting ? syncWait(real.unlock(m_uid, kPassphrase)) : oldKey;
        if (protecting && writes == 0) {
            QVERIFY(!key); // nothing was written at all
            QCOMPARE(load(nullptr), before);
            return;
        }
        QVERIFY(key);
        // Mid-change, what the change has not reached yet reads as it is, but only then.
        int unreadable = -1;
        const QStringList ids = storedEntries().keys();
        QCOMPARE(
            load(key, &unreadable, std::make_shared<const QSet<QString>>(ids.cbegin(), ids.cend())), before);
        QCOMPARE(unreadable, 0);
        QVERIFY(syncWait(real.status(m_uid)).migration != VaultProtection::Migration::None);
        syncWait(real.resume(m_uid, key));
        QVERIFY(syncWait(real.status(m_uid)).migration == VaultProtection::Migration::None);
        QCOMPARE(syncWait(real.status(m_uid)).isProtected, protecting);
        QCOMPARE(load(protecting ? key : nullptr), before);
    }

    // Killed (not failed) between this device's record of a change and the store's mark: the
    // record holds a change the store does not show. Turning protection off records it before
    // the mark; turning it on drops the mark before the record. The status says a change is
    // under way, so that what reads the vault meanwhile takes the entries part-way through it,
    // and resume() finishes it.
    void changeRecordedWithoutAMark_data()
    {
        QTest::addColumn<bool>("unprotecting");
        QTest::newRow("unprotect, before its mark") << true;
        QTest::newRow("protect, after its mark went") << false;
    }

    void changeRecordedWithoutAMark()
    {
        QFETCH(bool, unprotecting);
        const QMap<QString, ValueMap> before = load(nullptr);
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        syncWait(protection.resume(m_uid, key));
        const QStringList ids = storedEntries().keys();
        app().knownVaults().remember(m_uid,
            {VaultCrypto::keyCheck(key->view(), m_uid),
                unprotecting ? KnownVaults::Change::Unprotect : KnownVaults::Change::Protect,
                unprotecting ? QStringList() : ids});
        QVERIFY(!profile().text(u"vault_migration"_qs)); // no mark in the store
        const VaultProtection::Status status = syncWait(protection.status(m_uid));
        QVERIFY(status.isProtected);
        QCOMPARE(status.migration, VaultProtection::Migration::BegunHere);
        syncWait(protection.resume(m_uid, key));
        QCOMPARE(syncWait(protection.status(m_uid)).migration, VaultProtection::Migration::None);
        QCOMPARE(syncWait(protection.status(m_uid)).isProtected, !unprotecting);
        QCOMPARE(load(unprotecting ? nullptr : key), before);
    }

    // Vaults protected before the change mark was sealed: one whose protection was finished (a
    // null mark) and one cut short with the plain "protect" mark both open on a device that has
    // not seen them, and the second is sealed then; once the device knows the vault, a plain mark
    // is not taken again.
    void earlierVersionsVaultsOpen()
    {
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        const ValueMap plainMark {{u"vault_migration"_qs, u"protect"_qs}};
        syncWait(app().store().update(DBService::kUsers, m_uid, plainMark));
        const QMap<QString, ValueMap> unsealed = storedEntries(); // cut before any entry was sealed

        KnownVaults fresh(m_dir->filePath(u"fresh.json"_qs), u"a device that never saw it"_qs);
        VaultProtection upgraded(app().db(), fresh, kFast);
        const VaultProtection::Key opened = syncWait(upgraded.unlock(m_uid, kPassphrase));
        QVERIFY(opened && opened->view() == key->view());
        const VaultProtection::Finished finished = syncWait(upgraded.finish(m_uid, opened));
        QVERIFY(finished.isProtected && !finished.failure && !finished.resumed.markRefused);
        for (const ValueMap &stored : storedEntries())
            QCOMPARE(EntrySealing::sealing(stored), EntrySealing::Sealing::Wholly);
        QVERIFY(fresh.find(m_uid));
        QCOMPARE(load(key).size(), 3);

        // Known now: the same plain mark with an entry put back unsealed is not obeyed.
        syncWait(app().store().update(DBService::kUsers, m_uid, plainMark));
        syncWait(app().store().set(DBService::kPasswords, u"entry-1"_qs, unsealed[u"entry-1"_qs]));
        const VaultProtection::Finished again = syncWait(upgraded.finish(m_uid, opened));
        QVERIFY(again.resumed.markRefused);
        QCOMPARE(storedEntries()[u"entry-1"_qs], unsealed[u"entry-1"_qs]);
        int unreadable = 0;
        QCOMPARE(load(key, &unreadable).size(), 2);
        QCOMPARE(unreadable, 1);
    }

    // A vault opened here whose protection changes elsewhere (the command-line tool, another
    // device) takes no write in the format it no longer has: none in the clear once it is
    // protected, none under a key that was dropped.
    void writesFollowTheProfile()
    {
        const PasswordModel late {.id = u"entry-9"_qs,
            .uid = m_uid,
            .site = u"late.example"_qs,
            .username = u"late"_qs,
            .password = u"Late-Secret-9"_qs,
            .note = QString()};
        DBService openedUnprotected(&app().store(), app().auth());
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        const Result<void> inTheClear = syncWait(openedUnprotected.savePassword(late));
        QCOMPARE(inTheClear.code(), ErrorCode::ProtectionChanged);
        QCOMPARE(inTheClear.message(), u"the vault was protected meanwhile; unlock it again"_qs);
        QVERIFY(!storedEntries().contains(late.id));

        DBService unlocked(&app().store(), app().auth());
        unlocked.setVaultKey(key);
        QVERIFY(syncWait(unlocked.savePassword(late))); // while protected: sealed
        syncWait(protection.unprotect(m_uid, key));
        const Result<void> sealed = syncWait(unlocked.savePassword(late));
        QCOMPARE(sealed.code(), ErrorCode::ProtectionChanged);
        QCOMPARE(sealed.message(), u"the vault's protection was turned off meanwhile; open it again"_qs);
        QCOMPARE(load(nullptr).value(u"late"_qs).text(u"password"_qs) != nullptr, true);
    }

    // A sealed field moved to another entry, or altered, never shows: that entry is left in
    // the store and counted, and the rest loads.
    void tamperedEntriesAreSkipped()
    {
        VaultProtection protection(app().db(), app().knownVaults(), kFast);
        const VaultProtection::Key key = syncWait(protection.protect(m_uid, kPassphrase)).key;
        syncWait(protection.resume(m_uid, key));
        QMap<QString, ValueMap> stored = storedEntries();
        ValueMap moved = stored[u"entry-2"_qs];
        moved.insert(u"password"_qs, *stored[u"entry-1"_qs].find(u"password"));
        syncWait(app().store().set(DBService::kPasswords, u"entry-2"_qs, moved));
        ValueMap altered = stored[u"entry-3"_qs];
        QString note = std::get<QString>(*altered.find(u"note"));
        note[10] = note[10] == u'A' ? u'B' : u'A';
        altered.insert(u"note"_qs, note);
        syncWait(app().store().set(DBService::kPasswords, u"entry-3"_qs, altered));

        int unreadable = 0;
        const QMap<QString, ValueMap> loaded = load(key, &unreadable);
        QCOMPARE(unreadable, 2);
        QCOMPARE(loaded.keys(), QStringList {u"alice-at-the-bank"_qs});
        QCOMPARE(storedEntries().size(), 3); // nothing was removed

        // They do not hold up turning protection off: the others are rewritten, they stay as
        // they were.
        syncWait(protection.unprotect(m_uid, key));
        QVERIFY(!syncWait(protection.status(m_uid)).isProtected);
        const QMap<QString, ValueMap> after = storedEntries();
        QCOMPARE(after[u"entry-2"_qs], moved);
        QCOMPARE(after[u"entry-3"_qs], altered);
        QCOMPARE(load(nullptr, &unreadable).keys(), QStringList {u"alice-at-the-bank"_qs});
        QCOMPARE(unreadable, 2);
    }
};

QUILLBOX_TEST_MAIN(TestVaultProtection)
#include "tst_vault_protection.moc"
