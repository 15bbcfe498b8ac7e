// SPDX-License-Identifier: GPL-3.0-or-later
// The vault state against the embedded store in a temporary folder, and one pass against the
// Firebase emulators. Site texts name only local hosts, so icon lookups never leave 127.0.0.1.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/sqlite_database.h"
#include "providers/vault/password_provider.h"
#include "services/db_service.h"
#include "services/password_encryptor.h"
#include "support/emulator_project.h"
#include "support/fixture_http_server.h"
#include "support/log_capture.h"
#include "support/refused_writes.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// Drives the vault's state object through loading, searching, adding, updating and deleting, and
// compares its list with what the store holds. Each test gets a new folder, app and signed-in
// account from init(), stores its entries first, and then builds a provider, which starts loading
// by itself. Calls that return tasks are run to their end with syncWait(). Tests of failure break
// the store, the stored data or the sign-in at a chosen moment, since the outcome depends on
// whether that comes before or after the load. These short icon limits keep saves quick.
IconLookupLimits quickLimits()
{
    IconLookupLimits limits;
    limits.requestTimeout = std::chrono::milliseconds(500);
    limits.deadline = std::chrono::milliseconds(1000);
    return limits;
}

// Keeps the order of the list, which several tests compare. An entry without a username gets a
// placeholder, so it still shows up in the result.
QStringList usernames(const QList<PasswordModel> &entries)
{
    QStringList out;
    for (const PasswordModel &entry : entries)
        out << entry.username.value_or(u"<none>"_qs);
    return out;
}

} // namespace

class TestPasswordProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The account that owns the entries of the running test. init() sets it, and the emulator test
    // replaces it with an account of its own.
    QString m_uid;

    // Entries stored before the provider exists, in this order.
    void storeEntries(const QList<PasswordModel> &entries)
    {
        for (const PasswordModel &entry : entries)
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(entry)));
    }

    // Derives id and password from the username: "a" gives "id-a" and "pw-a". Tests rely on this
    // to name an entry by id, and two entries with the same username would share one id.
    PasswordModel entry(
        const QString &username, std::optional<QString> site, std::optional<QString> note = {})
    {
        return {.id = u"id-"_qs + username,
            .uid = m_uid,
            .site = std::move(site),
            .username = username,
            .password = u"pw-"_qs + username,
            .note = std::move(note)};
    }

    // Builds a provider on the installed app and runs the event loop until its entries are in, for
    // at most five seconds. A timeout only logs a warning, so the caller's own checks have to fail
    // then. The profile may arrive later than the entries, so tests that read it should wait for
    // it.
    std::unique_ptr<PasswordProvider> loaded()
    {
        auto provider = std::make_unique<PasswordProvider>(
            DefaultApp::current()->db(), DefaultApp::current()->auth(), nullptr, quickLimits());
        if (!QTest::qWaitFor([&] { return !provider->isLoading(); }, 5000))
            qWarning("the vault did not load");
        return provider;
    }

    // Acts on the database of the installed app, so call it after the entries are stored and
    // loaded.
    void breakWrites() { RefusedWrites::start(*DefaultApp::current()->database()); }

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so no entries or accounts carry
    // over. Creating the account also signs it in, which the provider needs in order to load.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
        m_uid = syncWait(app->auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs))
                    .value()
                    .uid;
        DefaultApp::install(std::move(app));
    }

    // Takes the app down before the next init() replaces the temporary folder that its database
    // lives in.
    void cleanup() { DefaultApp::install(nullptr); }

    void loadsProfileAndEntries()
    {
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(m_uid, u"ada"_qs, u"ada@example.com"_qs)));
        QVERIFY(syncWait(DefaultApp::current()->db().updatePswLen(m_uid, 24)));
        storeEntries({entry(u"b"_qs, u"b.example"_qs), entry(u"a"_qs, u"a.example"_qs),
            entry(u"c"_qs, u"c.example"_qs)});

        // Built here rather than through loaded(), which returns only after loading. The spy has
        // to be connected before the event loop runs, or it would miss the first signals.
        PasswordProvider provider(
            DefaultApp::current()->db(), DefaultApp::current()->auth(), nullptr, quickLimits());
        QSignalSpy changed(&provider, &PasswordProvider::changed);
        QVERIFY(provider.isLoading()); // already, when construction returns
        QVERIFY(provider.passwords().isEmpty());
        QTRY_VERIFY(!provider.isLoading());
        // The end of loading covers the entries only, so the profile's length is waited for
        // separately.
        QTRY_COMPARE(provider.passwordLength(), qint64(24));
        QCOMPARE(
            usernames(provider.passwords()), (QStringList {u"b"_qs, u"a"_qs, u"c"_qs})); // the store's order
        QCOMPARE(provider.profileName(), std::optional<QString>(u"ada"_qs));
        QCOMPARE(provider.profileEmail(), std::optional<QString>(u"ada@example.com"_qs));
        QCOMPARE(changed.size(), 2); // the load's end and the profile's
        // Shows that the generator takes its length from the loaded profile, as the default would
        // give 16.
        QCOMPARE(provider.generateSecurePassword().size(), 24);
    }

    void userWithoutProfileKeepsDefaults()
    {
        // Entries must load even though no profile was ever saved for this account; the length
        // then stays at 16.
        storeEntries({entry(u"a"_qs, u"a.example"_qs)});
        auto provider = loaded();
        QCOMPARE(provider->passwords().size(), 1);
        QCOMPARE(provider->profileName(), std::nullopt);
        QCOMPARE(provider->profileEmail(), std::nullopt);
        QCOMPARE(provider->passwordLength(), qint64(16));
    }

    void filtering_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("capitals find lower case") << u"ALICE"_qs << QStringList {u"alice"_qs};
        QTest::newRow("site") << u"bank.example"_qs << QStringList {u"alice"_qs};
        QTest::newRow("note") << u"shared"_qs << QStringList {u"bob"_qs};
        // The password is "pw-alice" and the id in the next row is "id-bob", so both queries would
        // match if those fields were searched.
        QTest::newRow("password is not searched") << u"pw-alice"_qs << QStringList {};
        QTest::newRow("id is not searched") << u"id-bob"_qs << QStringList {};
        QTest::newRow("non-ASCII lower-casing") << u"ÉCOLE"_qs << QStringList {u"carol"_qs};
        // Bob's site ends in "example" and his username follows it. Joining the fields without a
        // separator would give "examplebob" and a false match.
        QTest::newRow("no match across two fields") << u"exampleBOB"_qs << QStringList {};
        QTest::newRow("end of the last field") << u"eve"_qs << QStringList {u"bob"_qs};
        // Bob has no "a" in his username but has one in "mail.example" and in his note. One hit
        // per entry is expected, however many fields match.
        QTest::newRow("one letter, many entries")
            << u"a"_qs << QStringList {u"alice"_qs, u"bob"_qs, u"carol"_qs};
        QTest::newRow("empty query: every entry with a searchable field")
            << QString() << QStringList {u"alice"_qs, u"bob"_qs, u"carol"_qs};
    }

    void filtering()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        PasswordModel ghost = entry(u"ghost"_qs, std::nullopt);
        // With nothing to search in, this entry is loaded and counted among the four, yet no query
        // finds it, not even the empty one.
        ghost.username.reset(); // site, username and note all absent
        storeEntries({entry(u"alice"_qs, u"bank.example"_qs),
            entry(u"bob"_qs, u"mail.example"_qs, u"Shared with Eve"_qs),
            entry(u"carol"_qs, u"école.example"_qs), ghost});
        auto provider = loaded();
        QCOMPARE(provider->passwords().size(), 4);
        QCOMPARE(usernames(provider->filterPasswords(query)), found);
        // Searches stay right after the vault changes.
        syncWait(provider->delete_password(u"id-alice"_qs)).value();
        // Deleting after a first search catches results served from outdated search data. In rows
        // that did not expect alice this line changes nothing.
        found.removeAll(u"alice"_qs);
        QCOMPARE(usernames(provider->filterPasswords(query)), found);
    }

    void addStoresTheHostOrTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("stored");
        // Only the host is kept, in lower case; scheme, path and query are dropped.
        QTest::newRow("full address") << u"HTTPS://LocalHost/login?next=1"_qs << u"localhost"_qs;
        // Read as a URL, this has "localhost" as its scheme and no host, so the text is stored as
        // it was typed.
        QTest::newRow("no host") << u"localhost:8080"_qs << u"localhost:8080"_qs;
    }

    void addStoresTheHostOrTheTextAsTyped()
    {
        QFETCH(QString, site);
        QFETCH(QString, stored);
        auto provider = loaded();
        QSignalSpy changed(provider.get(), &PasswordProvider::changed);
        syncWait(provider->add_password({.site = site, .username = u"ada"_qs, .password = u"s3cret"_qs}))
            .value();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(provider->passwords().size(), 1);
        const PasswordModel &added = provider->passwords().first();
        QCOMPARE(added.site, std::optional<QString>(stored));
        QCOMPARE(added.uid, m_uid);
        QCOMPARE(added.faviconUrl, std::nullopt); // nothing answers on localhost
        // A random UUID in lower case without braces: the 4 marks the version, and the digit 8, 9,
        // a or b marks the variant.
        QVERIFY(
            QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_qs)
                .match(added.id)
                .hasMatch());
        // getPasswords() returns the password in clear, so its map can be compared directly with
        // that of the entry in memory.
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value(),
            QList<ValueMap> {added.toMap()});
    }

    void failedWritesChangeNothingButStillNotify()
    {
        storeEntries({entry(u"a"_qs, u"a.example"_qs), entry(u"b"_qs, u"b.example"_qs)});
        auto provider = loaded();
        const QList<PasswordModel> before = provider->passwords();
        QSignalSpy changed(provider.get(), &PasswordProvider::changed);
        // Refusing writes only now lets the entries above be stored and loaded normally.
        breakWrites();
        QVERIFY(!syncWait(
            provider->add_password({.site = u"localhost:1"_qs, .username = u"c"_qs, .password = u"pw"_qs})));
        QVERIFY(!syncWait(provider->update_password(
            {.id = u"id-a"_qs, .site = u"localhost:1"_qs, .username = u"a2"_qs, .password = u"pw"_qs})));
        QVERIFY(!syncWait(provider->delete_password(u"id-b"_qs)));
        QVERIFY(!syncWait(provider->updatePasswordLen(12)));
        // Four refused writes give one signal each, so a view waiting for the outcome is told even
        // when nothing changed.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(provider->passwords(), before);
        QCOMPARE(provider->passwordLength(), qint64(16));
    }

    void updateKeepsThePositionAndDeleteRemoves()
    {
        storeEntries({entry(u"a"_qs, u"a.example"_qs), entry(u"b"_qs, u"b.example"_qs),
            entry(u"c"_qs, u"c.example"_qs)});
        auto provider = loaded();
        syncWait(provider->update_password({.id = u"id-b"_qs,
                     .site = u"localhost:1"_qs,
                     .username = u"b2"_qs,
                     .password = u"new pw"_qs,
                     .note = u"n"_qs}))
            .value();
        // The new username appears in the middle, where "b" was. An update that removed and
        // appended the entry would put it last.
        QCOMPARE(usernames(provider->passwords()), (QStringList {u"a"_qs, u"b2"_qs, u"c"_qs}));
        QCOMPARE(provider->passwords()[1].password, std::optional<QString>(u"new pw"_qs));

        // An id that is not loaded here: stored, and shown rather than lost from view.
        syncWait(provider->update_password({.id = u"id-elsewhere"_qs,
                     .site = u"localhost:1"_qs,
                     .username = u"d"_qs,
                     .password = u"pw"_qs}))
            .value();
        QCOMPARE(usernames(provider->passwords()), (QStringList {u"a"_qs, u"b2"_qs, u"c"_qs, u"d"_qs}));

        syncWait(provider->delete_password(u"id-a"_qs)).value();
        QCOMPARE(usernames(provider->passwords()), (QStringList {u"b2"_qs, u"c"_qs, u"d"_qs}));
        // Three entries were stored, the unknown id added a fourth, and the deletion took one
        // away.
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().size(), 3);
    }

    void lengthUpdate()
    {
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(m_uid, u"ada"_qs, u"ada@example.com"_qs)));
        auto provider = loaded();
        LogCapture log;
        QVERIFY(syncWait(provider->updatePasswordLen(12)));
        QCOMPARE(provider->passwordLength(), qint64(12));
        QVERIFY(log.contains(u"quillbox.dev: Password length updated successfully"_qs));
        // Reads the profile back from the store, so a length changed only in memory would not
        // pass.
        QCOMPARE(*syncWait(DefaultApp::current()->db().getUserData(m_uid)).value().find(u"pwd_len"),
            Value(qint64(12)));
    }

    // An entry this app could not have written is skipped; the others load, and it stays stored.
    void unreadableEntryIsSkippedNotFatal()
    {
        storeEntries({entry(u"a"_qs, u"a.example"_qs)});
        ValueMap foreign = entry(u"x"_qs, u"x.example"_qs).toMap();
        foreign.remove(u"id");
        // toMap() gives the password in clear, while the store holds it encrypted. Encrypting it
        // here leaves the missing id as the one reason why the entry cannot be read.
        foreign.insert(u"password"_qs, PasswordEncryptor::encrypt(DefaultApp::current()->auth(), u"pw"_qs));
        // Written straight to the store, since savePassword() takes an entry model and would write
        // the id too.
        syncWait(DefaultApp::current()->store().set(DBService::kPasswords, u"foreign"_qs, foreign));
        auto provider = loaded();
        QCOMPARE(usernames(provider->passwords()), QStringList {u"a"_qs});
        QCOMPARE(provider->unreadableEntries(), 1);
        QVERIFY(syncWait(DefaultApp::current()->store().get(DBService::kPasswords, u"foreign"_qs)).exists);
    }

    // The screen may close while an icon is looked up; the write is carried out all the same.
    void writesFinishWhenTheStateIsGone()
    {
        storeEntries({entry(u"a"_qs, u"a.example"_qs)});
        auto provider = loaded();
        // A refused port on 127.0.0.1: the lookup suspends for a moment, then finds nothing.
        QCoro::Task<Result<void>> update = provider->update_password({.id = u"id-a"_qs,
            .site = u"http://127.0.0.1:1"_qs,
            .username = u"a2"_qs,
            .password = u"changed"_qs});
        QCoro::Task<Result<void>> add = provider->add_password(
            {.site = u"http://127.0.0.1:1"_qs, .username = u"b"_qs, .password = u"pw"_qs});
        // Both tasks have started by now, because a QCoro task runs at once up to its first
        // suspension. Destroying the provider here leaves them to resume without it, so they must
        // not depend on its members.
        provider.reset();
        QVERIFY(syncWait(std::move(update)));
        QVERIFY(syncWait(std::move(add)));
        QStringList stored;
        for (const ValueMap &map : syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value())
            stored << std::get<QString>(*map.find(u"username"));
        // Two independent writes are under way, so the test sorts the names rather than rely on an
        // order.
        stored.sort();
        QCOMPARE(stored, (QStringList {u"a2"_qs, u"b"_qs}));
    }

    // A save waits on its site's icon no longer than the lookup's deadline, however slowly the
    // site drips its page; the entry is stored without an icon then. (A site text keeps no port,
    // so the site is asked on port 80 of this machine, where this test's server listens.)
    void aSaveWaitsNoLongerThanTheIconDeadline_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("add") << true;
        QTest::newRow("update") << false;
    }

    void aSaveWaitsNoLongerThanTheIconDeadline()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, isNew);
#if defined(Q_OS_UNIX)
        if (::geteuid() != 0)
            QSKIP("a site's icon is looked up on port 80, which only root may listen on here");
#endif
        std::unique_ptr<FixtureHttpServer> site;
        // Another run of this test may still hold the port for a moment.
        for (int attempt = 0; attempt < 50 && !(site && site->listening()); ++attempt) {
            // Waits only from the second try on. Fifty tries with 200 ms between them give a busy
            // port nearly ten seconds to come free.
            if (site)
                QTest::qWait(200);
            site = std::make_unique<FixtureHttpServer>(80);
        }
        QVERIFY2(site->listening(), "port 80 of 127.0.0.1 is taken");
        site->route(u"/"_qs,
            FixtureHttpServer::Response {
                200, "text/html", "<link rel=icon href=/a.png>" + QByteArray(100, ' '), {}, false}
                .dripped(200ms, true));
        storeEntries({entry(u"a"_qs, u"a.example"_qs)});
        IconLookupLimits limits;
        limits.requestTimeout = 1000ms;
        limits.deadline = 1500ms;
        // The origin is given with its port, although the site text below names none: 80 is the
        // default for http.
        limits.testOriginsOffThePublicInternet = {u"127.0.0.1:80"_qs};
        // Built directly because loaded() would pass quickLimits() instead of the limits set
        // above.
        PasswordProvider provider(
            DefaultApp::current()->db(), DefaultApp::current()->auth(), nullptr, limits);
        QTRY_VERIFY(!provider.isLoading());

        QElapsedTimer clock;
        clock.start();
        const Result<void> saved = isNew
            ? syncWait(provider.add_password(
                {.site = u"http://127.0.0.1"_qs, .username = u"b"_qs, .password = u"pw"_qs}))
            : syncWait(provider.update_password({.id = u"id-a"_qs,
                .site = u"http://127.0.0.1"_qs,
                .username = u"a2"_qs,
                .password = u"pw"_qs}));
        // The bound is 4500 ms, three times the deadline, which leaves room for the store and a
        // slow machine while still catching a save that waits for the page without limit.
        QVERIFY2(clock.elapsed() < 3 * limits.deadline.count(), qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
        // Without this check, a lookup that never started would pass as a quick one. value(0)
        // gives an empty text when there was no request, so the comparison fails cleanly.
        QCOMPARE(site->requests().value(0), u"/"_qs); // the lookup did reach the dripping site
        QVERIFY(saved);
        // An added entry goes to the end of the list, so the last one carries the new id; an
        // update keeps its id.
        const QString id = isNew ? provider.passwords().last().id : u"id-a"_qs;
        const auto stored = syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value();
        QCOMPARE(stored.size(), isNew ? 2 : 1);
        for (const PasswordModel &saved : provider.passwords()) {
            QCOMPARE(saved.faviconUrl, std::nullopt);
            // Only the entry just saved is compared with the store as a whole; the others are
            // checked for the absent icon alone.
            if (saved.id == id)
                QVERIFY(stored.contains(saved.toMap()));
        }
    }

    // A load that failed says so, rather than pass for an empty vault.
    void failedLoadIsNotAnEmptyVault()
    {
        storeEntries({entry(u"a"_qs, u"a.example"_qs)});
        ValueMap broken = entry(u"b"_qs, u"b.example"_qs).toMap();
        // A password that cannot be decoded fails the whole load, unlike an entry without an id,
        // which is skipped. The readable entry "a" is therefore not shown either.
        broken.insert(u"password"_qs, u"not base64!"_qs);
        syncWait(DefaultApp::current()->store().set(DBService::kPasswords, u"id-b"_qs, broken));
        auto provider = loaded();
        QVERIFY(provider->loadFailed());
        QVERIFY(provider->passwords().isEmpty());
        QVERIFY(!provider->loadError()->isEmpty());

        // With the one broken entry gone, a new provider loads again, so the failure came from
        // that entry and leaves no lasting mark.
        syncWait(DefaultApp::current()->store().remove(DBService::kPasswords, u"id-b"_qs));
        QVERIFY(!loaded()->loadFailed());
    }

    void nobodySignedInEscapesWithoutAChange()
    {
        auto provider = loaded();
        // Signing out after the load isolates the writes: the provider itself started out
        // properly.
        syncWait(DefaultApp::current()->auth().signOut()).value();
        QSignalSpy changed(provider.get(), &PasswordProvider::changed);
        // A missing sign-in comes out of the task as an exception, not as a failed Result like a
        // refused write, and it sends no signal.
        QVERIFY_THROWS_EXCEPTION(NotSignedInError,
            syncWait(provider->add_password(
                {.site = u"localhost:1"_qs, .username = u"a"_qs, .password = u"pw"_qs})));
        QVERIFY_THROWS_EXCEPTION(NotSignedInError, syncWait(provider->updatePasswordLen(10)));
        QCOMPARE(changed.size(), 0);
        QVERIFY(provider->passwords().isEmpty());
    }

    // A load that cannot start leaves the defaults and says why in the developer log.
    void failedLoadIsLogged()
    {
        syncWait(DefaultApp::current()->auth().signOut()).value();
        LogCapture log;
        PasswordProvider provider(DefaultApp::current()->db(), DefaultApp::current()->auth());
        // The wait must end even when loading could not begin, or a caller would hang here.
        syncWait(provider.waitUntilLoaded());
        QVERIFY(provider.passwords().isEmpty());
        QVERIFY(!provider.profileName());
        QVERIFY(log.contains(u"quillbox.dev: the profile was not loaded: nobody is signed in"_qs));
        QVERIFY(log.contains(u"quillbox.dev: the entries were not loaded: nobody is signed in"_qs));
    }

    void onePassAgainstTheEmulators()
    {
        // Both hosts are needed: accounts come from one emulator and documents from the other.
        if (FirebaseAuthClient::emulatorHost().isEmpty() || FirestoreDocumentStore::emulatorHost().isEmpty())
            QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
        auto auth = std::make_unique<FirebaseAuthClient>(
            FirebaseOptions {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"local"_qs,
                u"bucket"_qs},
            SecretStore::system(m_dir->path(), u"session"_qs));
        // The time in the address keeps a second run from clashing with an account left in a
        // running emulator.
        const QString email = u"vault-%1@example.com"_qs.arg(QDateTime::currentMSecsSinceEpoch());
        m_uid = syncWait(auth->createUserWithEmailAndPassword(email, u"long enough"_qs)).value().uid;
        // The store is given a reference to the auth client. Moving the unique_ptr into the app
        // below hands over ownership but leaves the client at the same address.
        auto store = std::make_unique<FirestoreDocumentStore>(
            FirebaseOptions {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"local"_qs,
                u"bucket"_qs},
            *auth);
        // Replaces the embedded app from init(), so loaded() and the calls below reach the
        // emulators.
        DefaultApp::install(std::make_unique<DefaultApp>(DeploymentSettings {}, m_dir->path(),
            DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)}));
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(m_uid, u"vault"_qs, email)));
        {
            // This provider is destroyed at the end of the block, so the next one can only know
            // the entry from the store.
            auto provider = loaded();
            QTRY_COMPARE(provider->profileName(), std::optional<QString>(u"vault"_qs));
            syncWait(provider->add_password({.site = u"localhost"_qs,
                         .username = u"ada"_qs,
                         .password = u"s3cret"_qs,
                         .note = u"note"_qs}))
                .value();
            QCOMPARE(provider->passwords().size(), 1);
        }
        auto again = loaded(); // a new visit of the vault sees what the last one stored
        QCOMPARE(usernames(again->passwords()), QStringList {u"ada"_qs});
        QCOMPARE(again->passwords().first().password, std::optional<QString>(u"s3cret"_qs));
        syncWait(DefaultApp::current()->auth().signOut()).value();
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordProvider)
#include "tst_password_provider.moc"
