// SPDX-License-Identifier: GPL-3.0-or-later
// A protected vault against whoever can write its store (a stolen backup put back, the hosted
// project's operator): each row edits the stored profile and entries directly, as a malicious
// store would, and then the user opens the vault as the app does (VaultSession: the profile's
// check, the passphrase, a change under way finished, the load) and saves an entry. Every row
// must end refused or detected, with nothing written in a weaker form than before. Run on both
// stores: SQLite in a temporary folder and Firestore on its emulator.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/firestore_document_store.h"
#include "services/db_service.h"
#include "services/entry_sealing.h"
#include "services/known_vaults.h"
#include "services/password_encryptor.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"
#include "support/emulator_project.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>

enum class Backend { Embedded, Firebase };
Q_DECLARE_METATYPE(Backend)

namespace {

const VaultCrypto::KdfLimits kLimits {2, 16384}; // cheap, and not the cheapest: a row lowers them
const QString kPassphrase = QStringLiteral("a long enough passphrase");

// An entry the attacker makes up, in the unprotected format (its password encrypted as an
// unprotected vault's are, which the attacker can do: the uid is its key).
ValueMap plantedEntry(const QString &uid, const QString &id)
{
    return ValueMap {{u"id"_qs, id}, {u"uid"_qs, uid}, {u"site"_qs, u"login.evil.example"_qs},
        {u"username"_qs, u"planted-user"_qs},
        {u"password"_qs, PasswordEncryptor::encryptForUid(u"Planted-Secret"_qs, uid)},
        {u"faviconUrl"_qs, u"https://tracker.evil.example/pixel.png"_qs}, {u"note"_qs, u"planted note"_qs}};
}

// The details of the user's entries 1 and 2 (entry 3 has none).
PasswordDetails detailsOf(int n)
{
    return {.otp = u"otpauth://totp/site%1?secret=JBSWY3DPEHPK3PX%1"_qs.arg(n),
        .tags = {u"tag-%1"_qs.arg(n)},
        .fields = {{u"PIN"_qs, u"%1%1%1%1"_qs.arg(n), true}},
        .history = {{u"Earlier-%1"_qs.arg(n), u"2026-11-0%1T08:00:00Z"_qs.arg(n)}},
        .urls = {u"https://site%1.example:8443/login"_qs.arg(n)},
        .created = n};
}

} // namespace

// The attacker's view of the store: the account's profile and entries, as stored.
struct AttackedStore {
    DocumentStore &documents;
    QString uid;

    ValueMap profile() { return syncWait(documents.get(DBService::kUsers, uid)).fields; }
    void setProfile(const ValueMap &fields) { syncWait(documents.set(DBService::kUsers, uid, fields)); }
    QMap<QString, ValueMap> documentsOf(const QString &collection)
    {
        QMap<QString, ValueMap> byId;
        for (DocumentSnapshot &document : syncWait(documents.whereEqual(collection, u"uid"_qs, uid)))
            byId.insert(document.id, document.fields);
        return byId;
    }
    QMap<QString, ValueMap> entries() { return documentsOf(DBService::kPasswords); }
    QMap<QString, ValueMap> details() { return documentsOf(DBService::kPasswordDetails); }
    void setEntry(const QString &id, const ValueMap &fields)
    {
        syncWait(documents.set(DBService::kPasswords, id, fields));
    }
    void setDetails(const QString &id, const ValueMap &fields)
    {
        syncWait(documents.set(DBService::kPasswordDetails, id, fields));
    }
};

// How the user's attempt to open the vault must end.
enum class AttackOutcome {
    Refused, // "This vault's protection was changed outside Quillbox; nothing was written"
    WrongPassphrase, // the passphrase no longer opens what the profile holds
    Opens, // the vault opens; what the attacker touched is not among the entries
};

Q_DECLARE_METATYPE(AttackOutcome)

// What the attacker does; `before` is the profile of an earlier protection of the same account,
// and `atProtection` the profile as it stood while that change was sealing the entries.
struct VaultAttack {
    std::function<void(AttackedStore &, const ValueMap &before, const ValueMap &atProtection)> run;
};

Q_DECLARE_METATYPE(VaultAttack)

class TestVaultAttacks : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    DefaultApp &app() const { return *DefaultApp::current(); }

    void start(Backend backend)
    {
        DefaultApp::install(nullptr);
        if (backend == Backend::Embedded) {
            auto made = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
            syncWait(made->auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs))
                .value();
            DefaultApp::install(std::move(made));
            return;
        }
        auto auth = std::make_unique<FirebaseAuthClient>(
            EmulatorProject::options(), SecretStore::system(m_dir->path(), u"session"_qs));
        syncWait(auth->createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs)).value();
        auto store = std::make_unique<FirestoreDocumentStore>(EmulatorProject::options(), *auth);
        DefaultApp::install(std::make_unique<DefaultApp>(
            DeploymentSettings {.firebase = EmulatorProject::options(), .google = {}, .source = {}},
            m_dir->path(), DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)}));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (QByteArray(QTest::currentDataTag()).startsWith("firestore")) {
            if (FirestoreDocumentStore::emulatorHost().isEmpty()
                || FirebaseAuthClient::emulatorHost().isEmpty())
                QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
            syncWait(EmulatorProject::wipe());
        }
    }

    void cleanup() { DefaultApp::install(nullptr); }

    void storeWriterIsRefusedOrDetected_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<VaultAttack>("attack");
        QTest::addColumn<AttackOutcome>("outcome");
        QTest::addColumn<int>("unreadable"); // entries the load must leave out

        const auto set = [](const QString &key, Value value) {
            return [key, value](AttackedStore &store, const ValueMap &, const ValueMap &) {
                ValueMap profile = store.profile();
                profile.insert(key, value);
                store.setProfile(profile);
            };
        };
        const auto swapEntryField = [](const QString &key, const QString &text) {
            return [key, text](AttackedStore &store, const ValueMap &, const ValueMap &) {
                ValueMap entry = store.entries().value(u"entry-1"_qs);
                entry.insert(key, text);
                store.setEntry(u"entry-1"_qs, entry);
            };
        };
        // Entry 1's details put under another id, saying that id.
        const auto moveDetails = [](const QString &to) {
            return [to](AttackedStore &store, const ValueMap &, const ValueMap &) {
                ValueMap moved = store.details().value(u"entry-1"_qs);
                moved.insert(u"id"_qs, to);
                store.setDetails(to, moved);
            };
        };
        const auto plant = [](AttackedStore &store, const ValueMap &, const ValueMap &) {
            store.setEntry(u"planted"_qs, plantedEntry(store.uid, u"planted"_qs));
        };
        const struct {
            const char *name;
            VaultAttack attack;
            AttackOutcome outcome;
            int unreadable;
        } rows[] = {
            {"downgrade mark", {set(u"vault_migration"_qs, u"unprotect"_qs)}, AttackOutcome::Opens, 0},
            {"mark not sealed with the key",
                {set(u"vault_migration"_qs,
                    VaultCrypto::seal(QByteArray(32, 'k'), "unprotect", VaultCrypto::migrationData(u"x")))},
                AttackOutcome::Opens, 0},
            {"deleted vault key", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 ValueMap profile = store.profile();
                 profile.remove(u"vault_key"_qs);
                 store.setProfile(profile);
             }},
                AttackOutcome::Refused, 0},
            {"every vault key deleted", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 ValueMap profile = store.profile();
                 for (const QString &name : profile.keys())
                     if (name.startsWith(u"vault_"_qs))
                         profile.remove(name);
                 store.setProfile(profile);
             }},
                AttackOutcome::Refused, 0},
            {"vault key not a text", {set(u"vault_key"_qs, qint64(7))}, AttackOutcome::Refused, 0},
            {"keys swapped", // the recovery code's copy of the key where the passphrase's was
                {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                    ValueMap profile = store.profile();
                    const Value key = *profile.find(u"vault_key"_qs);
                    profile.insert(u"vault_key"_qs, *profile.find(u"vault_recovery"_qs));
                    profile.insert(u"vault_recovery"_qs, key);
                    store.setProfile(profile);
                }},
                AttackOutcome::WrongPassphrase, 0},
            {"rolled-back profile", // of an earlier protection: the passphrase opens another key
                {[](AttackedStore &store, const ValueMap &before, const ValueMap &) {
                    store.setProfile(before);
                }},
                AttackOutcome::Refused, 0},
            {"raised Argon2id limits", {set(u"vault_ops"_qs, qint64(1000))}, AttackOutcome::Refused, 0},
            {"raised Argon2id memory", {set(u"vault_mem"_qs, qint64(8) << 30)}, AttackOutcome::Refused, 0},
            {"lowered Argon2id limits", {set(u"vault_ops"_qs, qint64(1))}, AttackOutcome::WrongPassphrase, 0},
            {"unsealed site", {swapEntryField(u"site"_qs, u"evil.example"_qs)}, AttackOutcome::Opens, 1},
            {"unsealed note", {swapEntryField(u"note"_qs, u"call +1 555 0100 to verify"_qs)},
                AttackOutcome::Opens, 1},
            {"unsealed password", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 ValueMap entry = store.entries().value(u"entry-1"_qs);
                 entry.insert(u"password"_qs, PasswordEncryptor::encryptForUid(u"Attacker-Pw"_qs, store.uid));
                 store.setEntry(u"entry-1"_qs, entry);
             }},
                AttackOutcome::Opens, 1},
            {"planted entry", {plant}, AttackOutcome::Opens, 1},
            {"planted entry with an old unsealed protect mark",
                {[plant](AttackedStore &store, const ValueMap &b, const ValueMap &a) {
                    plant(store, b, a);
                    ValueMap profile = store.profile();
                    profile.insert(u"vault_migration"_qs, u"protect"_qs);
                    store.setProfile(profile);
                }},
                AttackOutcome::Opens, 1},
            {"planted entry with a sealed protect mark played back",
                {[plant](AttackedStore &store, const ValueMap &b, const ValueMap &atProtection) {
                    plant(store, b, atProtection);
                    store.setProfile(atProtection);
                }},
                AttackOutcome::Opens, 1},
            {"moved field", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 QMap<QString, ValueMap> entries = store.entries();
                 ValueMap second = entries.value(u"entry-2"_qs);
                 second.insert(u"password"_qs, *entries.value(u"entry-1"_qs).find(u"password"_qs));
                 store.setEntry(u"entry-2"_qs, second);
             }},
                AttackOutcome::Opens, 1},
            {"entry copied under a new id", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 ValueMap copy = store.entries().value(u"entry-1"_qs);
                 copy.insert(u"id"_qs, u"copied"_qs);
                 store.setEntry(u"copied"_qs, copy);
             }},
                AttackOutcome::Opens, 1},
            // The details beside the entries: never another entry's, never mixed in.
            {"details swapped between entries",
                {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                    QMap<QString, ValueMap> details = store.details();
                    for (const auto &[from, to] :
                        {std::pair {u"entry-1"_qs, u"entry-2"_qs}, {u"entry-2"_qs, u"entry-1"_qs}}) {
                        ValueMap moved = details.value(from);
                        moved.insert(u"id"_qs, to);
                        store.setDetails(to, moved);
                    }
                }},
                AttackOutcome::Opens, 2},
            {"details given to an entry without", {moveDetails(u"entry-3"_qs)}, AttackOutcome::Opens, 1},
            {"details whose id names no entry", {moveDetails(u"no-such-entry"_qs)}, AttackOutcome::Opens, 0},
            {"details of another account", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 // Sealed for another uid (a copy from another vault under the same key), relabelled.
                 const QByteArray someKey(32, 'k');
                 ValueMap details
                     = EntrySealing::sealDetails(detailsOf(1).toMap(u"entry-1"_qs, u"someone-else"_qs),
                         someKey, u"someone-else"_qs, u"entry-1"_qs);
                 details.insert(u"uid"_qs, store.uid);
                 store.setDetails(u"entry-1"_qs, details);
             }},
                AttackOutcome::Opens, 1},
            {"sealed details text moved to another key",
                {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                    ValueMap details = store.details().value(u"entry-1"_qs);
                    details.insert(u"tags"_qs, *details.find(u"fields"_qs));
                    store.setDetails(u"entry-1"_qs, details);
                }},
                AttackOutcome::Opens, 1},
            {"unsealed one-time code", {[](AttackedStore &store, const ValueMap &, const ValueMap &) {
                 ValueMap details = store.details().value(u"entry-1"_qs);
                 details.insert(u"otp"_qs,
                     PasswordEncryptor::encryptForUid(u"otpauth://totp/evil?secret=AAAAAAAA"_qs, store.uid));
                 store.setDetails(u"entry-1"_qs, details);
             }},
                AttackOutcome::Opens, 1},
        };
        for (const Backend backend : {Backend::Embedded, Backend::Firebase})
            for (const auto &row : rows)
                QTest::addRow("%s: %s", backend == Backend::Embedded ? "sqlite" : "firestore", row.name)
                    << backend << row.attack << row.outcome << row.unreadable;
    }

    void storeWriterIsRefusedOrDetected()
    {
        QFETCH(Backend, backend);
        QFETCH(VaultAttack, attack);
        QFETCH(AttackOutcome, outcome);
        QFETCH(int, unreadable);
        start(backend);
        const QString uid = app().auth().currentUser()->uid;
        QVERIFY(syncWait(app().db().saveUserData(uid, u"ada"_qs, u"ada@example.com"_qs)));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(syncWait(app().db().savePassword({.id = u"entry-%1"_qs.arg(n),
                .uid = uid,
                .site = u"site%1.example"_qs.arg(n),
                .username = u"user-%1"_qs.arg(n),
                .password = u"Secret-%1"_qs.arg(n),
                .faviconUrl = u"https://site%1.example/favicon.ico"_qs.arg(n),
                .note = u"note %1"_qs.arg(n),
                .details = n < 3 ? EntryDetails(detailsOf(n)) : EntryDetails()})));
        AttackedStore store {app().store(), uid};

        // Protected once, turned off, and protected again on this device: the first
        // protection's profile is what a rollback puts back.
        VaultProtection protection(app().db(), app().knownVaults(), kLimits);
        const VaultProtection::Key first = syncWait(protection.protect(uid, kPassphrase)).key;
        syncWait(protection.resume(uid, first));
        const ValueMap before = store.profile();
        syncWait(protection.unprotect(uid, first));
        const VaultProtection::Key key = syncWait(protection.protect(uid, kPassphrase)).key;
        const ValueMap atProtection = store.profile(); // the sealed "protect" mark is in it
        syncWait(protection.resume(uid, key));
        QCOMPARE(syncWait(protection.status(uid)).migration, VaultProtection::Migration::None);

        attack.run(store, before, atProtection);
        const ValueMap attackedProfile = store.profile();
        const QMap<QString, ValueMap> attackedEntries = store.entries();
        const QMap<QString, ValueMap> attackedDetails = store.details();

        // The user opens the vault as the app does, and saves an entry.
        VaultSession session(app().db(), app().knownVaults(), app().auth());
        bool refused = false;
        bool opened = false;
        try {
            const VaultProtection::Status status = syncWait(session.check());
            QVERIFY(status.isProtected);
            opened = syncWait(session.unlock(kPassphrase));
        } catch (const ProtectionChanged &error) {
            refused = true;
            QCOMPARE(error.message(),
                u"This vault's protection was changed outside Quillbox; nothing was written"_qs);
        }
        QCOMPARE(refused, outcome == AttackOutcome::Refused);
        QCOMPARE(opened, outcome == AttackOutcome::Opens);
        QVERIFY(!session.isOpen() || opened);
        const Result<DBService::PasswordsLoad> load = syncWait(app().db().loadPasswords(uid));
        const PasswordModel late {.id = u"entry-late"_qs,
            .uid = uid,
            .site = u"late.example"_qs,
            .username = u"late"_qs,
            .password = u"Late-Secret"_qs,
            .note = u"late note"_qs};
        const bool saved = syncWait(app().db().savePassword(late)).ok();
        if (outcome == AttackOutcome::Opens) {
            QVERIFY(load);
            QCOMPARE(load->unreadable, unreadable);
            QStringList ids;
            for (const ValueMap &entry : load->entries) {
                ids << *entry.text(u"id"_qs);
                // What shows is the user's own, never the attacker's text.
                QVERIFY(entry.text(u"site"_qs)->startsWith(u"site"_qs));
                QVERIFY(entry.text(u"note"_qs)->startsWith(u"note "_qs));
            }
            QCOMPARE(ids.size(), 3 - (unreadable - (attackedEntries.size() - 3)));
            // Details show only with their own entry, as the user wrote them.
            for (auto it = load->details.cbegin(); it != load->details.cend(); ++it) {
                QVERIFY(ids.contains(it.key()));
                QCOMPARE(it.value(), detailsOf(it.key().back().digitValue()));
            }
            QVERIFY(saved);
        } else {
            QCOMPARE(load.code(), ErrorCode::VaultLocked); // nothing is read or written on its word
            QVERIFY(!saved);
        }

        // Nothing was written in a weaker form: the profile as the attacker left it, every
        // entry as it was or sealed, and the late one sealed or not written at all.
        QCOMPARE(store.profile(), attackedProfile);
        const QMap<QString, ValueMap> after = store.entries();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (attackedEntries.contains(it.key())) {
                QCOMPARE(it.value(), attackedEntries.value(it.key()));
                continue;
            }
            QCOMPARE(it.key(), late.id);
            QCOMPARE(EntrySealing::sealing(it.value()), EntrySealing::Sealing::Wholly);
        }
        QCOMPARE(after.contains(late.id), saved);
        // Details as they were, but those of no entry, which a write removes.
        const QMap<QString, ValueMap> detailsAfter = store.details();
        for (auto it = attackedDetails.cbegin(); it != attackedDetails.cend(); ++it) {
            if (attackedEntries.contains(it.key()) || !saved)
                QCOMPARE(detailsAfter.value(it.key()), it.value());
            else
                QVERIFY(!detailsAfter.contains(it.key()));
        }
        QVERIFY(detailsAfter.size() <= attackedDetails.size());
    }

    // A device that saw the vault protected refuses it when protection is gone, until the user
    // says it was turned off elsewhere on purpose; and a device that never saw it takes the
    // store's word (there is nothing else to go by).
    void protectionGoneIsAcceptedOnlyWhenConfirmed()
    {
        start(Backend::Embedded);
        const QString uid = app().auth().currentUser()->uid;
        QVERIFY(syncWait(app().db().saveUserData(uid, u"ada"_qs, u"ada@example.com"_qs)));
        VaultProtection protection(app().db(), app().knownVaults(), kLimits);
        const VaultProtection::Key key = syncWait(protection.protect(uid, kPassphrase)).key;
        syncWait(protection.resume(uid, key));
        // Turned off "elsewhere": by a device whose record is not this one's.
        KnownVaults elsewhere(m_dir->filePath(u"elsewhere.json"_qs), u"another device"_qs);
        VaultProtection other(app().db(), elsewhere, kLimits);
        syncWait(other.unprotect(uid, syncWait(other.unlock(uid, kPassphrase))));
        QVERIFY(!syncWait(other.status(uid)).isProtected);
        QVERIFY_THROWS_EXCEPTION(ProtectionChanged, syncWait(protection.status(uid)));
        syncWait(protection.acceptUnprotected(uid));
        QVERIFY(!syncWait(protection.status(uid)).isProtected);
    }
};

QUILLBOX_TEST_MAIN(TestVaultAttacks)
#include "tst_vault_attacks.moc"
