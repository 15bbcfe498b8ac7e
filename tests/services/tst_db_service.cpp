// SPDX-License-Identifier: GPL-3.0-or-later
// The document-store access, run as one table against both stores: SQLite in a temporary
// folder and Firestore on its emulator (signed in through the Auth emulator). Then the
// project's security rules, in the Firestore emulator.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/sqlite_database.h"
#include "providers/vault/password_provider.h"
#include "services/db_service.h"
#include "services/password_encryptor.h"
#include "services/vault_protection.h"
#include "support/emulator_project.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Exercises the document-store service, and the vault provider and protection above it, on SQLite
// and on the Firestore emulator with the same test bodies. init gives each row its own folder and
// wipes the emulator project when the row needs it; start signs up a user, installs the
// application and returns the uid the service calls take. Data that the service itself would not
// write goes in through store() or writeRaw. The last test runs on Firestore alone and sets a
// second user's application beside the installed one to try the security rules.
enum class Backend { Embedded, Firebase };
// Makes the enum usable as the type of the "backend" column.
Q_DECLARE_METATYPE(Backend)

namespace {

// Writes a document as another client of the same database would: Firestore's typed fields
// through the emulator's REST API with its admin token, or JSON straight into the SQLite file.
QCoro::Task<> writeRaw(QString collection, QString id, QJsonObject firestoreFields, QJsonObject json)
{
    // Decides by the installed application, so start() must have run. Each branch reads its own
    // one of the two JSON arguments and ignores the other; callers pass the same document in both
    // forms.
    if (DefaultApp::current()->settings().usesEmbeddedDefault()) {
        // A connection of its own beside the application's, on the same file; it closes when the
        // coroutine returns.
        SqliteDatabase db(DefaultApp::embeddedDatabasePath(DefaultApp::current()->dataDir()));
        SqliteDatabase::Statement(
            db, "INSERT OR REPLACE INTO documents(collection, id, data) VALUES (?, ?, ?)")
            .bind(1, collection)
            .bind(2, id)
            .bind(3, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)))
            .run();
        // A coroutine cannot use a plain return.
        co_return;
    }
    QNetworkAccessManager network;
    // The markers are numbered by argument and not by place, so %4, the project, comes before %2
    // and %3. One arg() call with all four replaces them in a single pass, so a percent sign
    // within an id is not expanded again.
    QNetworkRequest request(QUrl(u"http://%1/v1/projects/%4/databases/(default)/documents/%2/%3"_qs.arg(
        FirestoreDocumentStore::emulatorHost(), collection, id, EmulatorProject::id())));
    request.setRawHeader("Authorization", "Bearer owner"); // the emulator's admin, past the rules
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject {{u"fields"_qs, firestoreFields}}).toJson();
    // PATCH without an update mask creates the document or replaces it whole, which matches INSERT
    // OR REPLACE in the other branch.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, "PATCH", body));
    co_await reply.get();
    // A refused write ends the test here; otherwise the checks after it would run on a document
    // that was never stored.
    if (reply->error() != QNetworkReply::NoError)
        throw Failure(ErrorCode::Failed, u"the raw write failed: "_qs + QString::fromUtf8(reply->readAll()));
}

// Firestore's REST format wraps each value in an object that names its type: ada becomes
// {"stringValue": "ada"}.
QJsonObject typedText(const QString &text)
{
    return {{u"stringValue"_qs, text}};
}

// The number makes the texts predictable, so 1 gives site1.example and user1, but the id is new at
// each call. Two calls with the same number are two entries; to overwrite one, copy its id. The
// password holds non-ASCII letters, so encryption and both stores must carry UTF-8. The icon is
// left unset.
PasswordModel entry(const QString &uid, int n)
{
    return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
        .uid = uid,
        .site = u"site%1.example"_qs.arg(n),
        .username = u"user%1"_qs.arg(n),
        .password = u"pässwörd #%1"_qs.arg(n),
        .note = u"note %1"_qs.arg(n)};
}

// Gives the same values at each call, so a test can build them again to compare. It fills the
// parts that are stored encrypted (otp, fields, history) as well as those stored as they are.
PasswordDetails withDetails()
{
    return {.otp = u"otpauth://totp/Example:ada?secret=JBFHX9CSUMMI2IFV&issuer=Example"_qs,
        .tags = {u"work"_qs, u"banks/eu"_qs},
        .fields = {{u"PIN"_qs, u"4321"_qs, true}, {u"account"_qs, u"12-34"_qs, false}},
        .history = {{u"old secret"_qs, u"2026-11-30T09:15:00Z"_qs}},
        .urls = {u"https://login.example.com:8443/sign-in"_qs},
        .created = 1'764'000'000'000,
        .modified = 1'765'000'000'000};
}

} // namespace

// The log capture serves the whole run, while folder and application belong to one row. Functions
// outside the slots section are helpers and are not run as tests.
class TestDbService : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogCapture> m_log;
    // Replaced by init, which deletes the previous folder; cleanup has uninstalled the application
    // working in it by then.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A signed-in user on the backend, as the default application.
    QString start(Backend backend, const QString &email = u"owner@example.com"_qs)
    {
        // The earlier application goes first, so the old and the new one are not open on the same
        // folder together.
        DefaultApp::install(nullptr);
        if (backend == Backend::Embedded) {
            auto app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
            // The sign-up also signs the user in, which the uid returned at the end depends on.
            // firebaseApp does the same for the other backend.
            syncWait(app->auth().createUserWithEmailAndPassword(email, u"long enough"_qs)).value();
            DefaultApp::install(std::move(app));
        } else {
            DefaultApp::install(firebaseApp(email));
        }
        return DefaultApp::current()->auth().currentUser()->uid;
    }

    // Builds without installing, so that the rules test can hold a second user's application while
    // the owner's stays current.
    std::unique_ptr<DefaultApp> firebaseApp(const QString &email)
    {
        auto auth = std::make_unique<FirebaseAuthClient>(
            EmulatorProject::options(), SecretStore::system(m_dir->path(), u"session"_qs));
        syncWait(auth->createUserWithEmailAndPassword(email, u"long enough"_qs)).value();
        // The store is given the client by reference. Moving the unique_ptr into the backends
        // below leaves the client where it is in memory, so that reference stays good.
        auto store = std::make_unique<FirestoreDocumentStore>(EmulatorProject::options(), *auth);
        return std::make_unique<DefaultApp>(
            DeploymentSettings {.firebase = EmulatorProject::options(), .google = {}, .source = {}},
            m_dir->path(), DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)});
    }

    DocumentStore &store() const { return DefaultApp::current()->store(); }

    // Keeps only the lines of the application's own log category, so that tests can count them
    // without being upset by messages from Qt or elsewhere.
    QStringList devLog() const
    {
        QStringList lines = m_log->lines();
        lines.removeIf([](const QString &line) { return !line.startsWith(u"quillbox.dev: "_qs); });
        return lines;
    }

    // init looks for the prefix "firestore" in the row's tag, although the enum value is called
    // Firebase. Rows made by other tables need the same prefix.
    static void backends()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("sqlite") << Backend::Embedded;
        QTest::newRow("firestore") << Backend::Firebase;
    }

private Q_SLOTS:
    void initTestCase() { m_log = std::make_unique<LogCapture>(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The rules test has no rows, so its tag is null and gives an empty QByteArray; it is
        // recognised by its function name instead. A new test that runs only on the emulator needs
        // a name beginning with "rules", or it gets neither the check nor the wipe.
        if (QByteArray(QTest::currentDataTag()).startsWith("firestore")
            || QByteArray(QTest::currentTestFunction()).startsWith("rules")) {
            // Both hosts are needed, since the Firestore client signs in through the Auth
            // emulator.
            if (FirestoreDocumentStore::emulatorHost().isEmpty()
                || FirebaseAuthClient::emulatorHost().isEmpty())
                QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
            // start() signs up the same address each time, which would be taken without the wipe.
            syncWait(EmulatorProject::wipe());
        }
    }

    void cleanup()
    {
        // The application goes before the log is cleared, so lines written while it shuts down do
        // not reach the next test.
        DefaultApp::install(nullptr);
        m_log->clear();
    }

    void profileIsWrittenAndReplaced_data() { backends(); }
    void profileIsWrittenAndReplaced()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(uid, u"ada"_qs, u"owner@example.com"_qs)));
        QVERIFY(syncWait(DefaultApp::current()->db().updatePswLen(uid, 42)));
        ValueMap profile = syncWait(DefaultApp::current()->db().getUserData(uid)).value();
        // Compares the whole map, so an extra key would fail as well, and the length must be a
        // 64-bit integer.
        QCOMPARE(profile,
            (ValueMap {{u"uid"_qs, uid}, {u"username"_qs, u"ada"_qs}, {u"email"_qs, u"owner@example.com"_qs},
                {u"pwd_len"_qs, qint64(42)}}));
        // Reading the profile writes it to the log; the expected line is built from the map just
        // returned.
        QVERIFY(devLog().contains(u"quillbox.dev: User data: "_qs + profile.toString()));

        // A second save replaces the profile and does not merge into it: the length set to 42
        // above is back at 16 afterwards.
        QVERIFY(
            syncWait(DefaultApp::current()->db().saveUserData(uid, u"ada l."_qs, u"owner@example.com"_qs)));
        profile = syncWait(DefaultApp::current()->db().getUserData(uid)).value();
        QCOMPARE(*profile.find(u"pwd_len"), Value(qint64(16))); // the integer, not a text
        QCOMPARE(*profile.find(u"username"), Value(u"ada l."_qs));
    }

    void missingProfile_data() { backends(); }
    void missingProfile()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        // start() may have logged something, and the next checks need an empty log.
        m_log->clear();
        // A missing profile is a success with an empty map; a failed read is a different answer,
        // as storeFailuresAreLogged shows.
        QVERIFY(syncWait(DefaultApp::current()->db().getUserData(uid)).value().isEmpty());
        QVERIFY2(devLog().isEmpty(), qPrintable(devLog().join(u'\n'))); // a missing profile is not an error

        // Changing the length needs an existing profile: the call answers false, logs one line and
        // must not create a document.
        QVERIFY(!syncWait(DefaultApp::current()->db().updatePswLen(uid, 20)));
        QCOMPARE(devLog().size(), 1);
        QVERIFY(
            syncWait(DefaultApp::current()->db().getUserData(uid)).value().isEmpty()); // and none was created
    }

    void entriesRoundTripWithTheirPasswordsEncrypted_data() { backends(); }
    void entriesRoundTripWithTheirPasswordsEncrypted()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        m_log->clear();
        // A new user has no entries, which is an empty list and not a failure.
        QVERIFY(syncWait(DefaultApp::current()->db().getPasswords(uid)).value().isEmpty());
        QVERIFY(devLog().isEmpty());

        PasswordModel model = entry(uid, 1);
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(model)));
        // The service returns entries decrypted, so they equal the model's own map.
        QCOMPARE(
            syncWait(DefaultApp::current()->db().getPasswords(uid)).value(), QList<ValueMap> {model.toMap()});

        // The stored document: the seven keys, the stored password text, a null icon.
        const DocumentSnapshot stored = syncWait(store().get(DBService::kPasswords, model.id));
        QVERIFY(stored.exists);
        QCOMPARE(stored.fields.size(), 7);
        // Comparing with a second encryption works only because encryptForUid gives the same text
        // for the same password and uid. If it became randomised, this check would have to decrypt
        // instead.
        QCOMPARE(
            *stored.fields.find(u"password"), Value(PasswordEncryptor::encryptForUid(*model.password, uid)));
        // The key is present with a null value; it is not left out.
        QCOMPARE(*stored.fields.find(u"faviconUrl"), Value(nullptr));

        // Same id again: every field replaced, the icon included.
        PasswordModel changed = entry(uid, 2);
        // Takes over the first entry's id so that the save lands on the same document. A single
        // map in the list afterwards shows that no second entry appeared.
        changed.id = model.id;
        changed.faviconUrl = u"https://site2.example/favicon.ico"_qs;
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(changed)));
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(uid)).value(),
            QList<ValueMap> {changed.toMap()});

        // Goes through the whole log and not only devLog(), as a password must not show up in
        // another category either.
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(*model.password) && !line.contains(*changed.password), qPrintable(line));

        QVERIFY(syncWait(DefaultApp::current()->db().deletePassword(model.id)));
        // Deleting is logged with the id, which is not a secret.
        QVERIFY(devLog().contains(
            u"quillbox.dev: Document with ID: "_qs + model.id + u" deleted successfully."_qs));
        QVERIFY(syncWait(DefaultApp::current()->db().getPasswords(uid)).value().isEmpty());
    }

    // An entry's details live beside it, in a document of their own under its id, written and
    // removed with it; its own document keeps its seven keys. Secrets are encrypted as the
    // password is, and details without their entry are left out and removed by the next write.
    void detailsTravelWithTheirEntry_data() { backends(); }
    void detailsTravelWithTheirEntry()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        // Refers into the current application, so it holds only as long as start() is not called
        // again.
        DBService &db = DefaultApp::current()->db();
        PasswordModel model = entry(uid, 1);
        model.details = withDetails();
        const PasswordModel plain = entry(uid, 2);
        // Both entries go in one call. Only the first has details, so exactly one details document
        // is expected.
        QVERIFY(syncWait(db.savePasswords({model, plain})));

        QCOMPARE(syncWait(store().get(DBService::kPasswords, model.id)).fields.size(), 7);
        // (Firestore's rules refuse to read a document that is not there: the ids come from a query.)
        const auto detailIds = [this, &uid] {
            // Queries the store at each call, so every use below sees the state at that moment.
            QStringList ids;
            for (const DocumentSnapshot &document :
                syncWait(store().whereEqual(DBService::kPasswordDetails, u"uid"_qs, uid)))
                ids << document.id;
            return ids;
        };
        QCOMPARE(detailIds(), QStringList {model.id});
        const ValueMap stored = syncWait(store().get(DBService::kPasswordDetails, model.id)).fields;
        // The same details in unencrypted form, to compare with what was stored.
        const ValueMap clear = model.details->toMap(model.id, uid);
        const QStringList storedKeys = stored.keys();
        const QStringList clearKeys = clear.keys();
        // Compared as sets, so the order of the keys does not count, but a missing or additional
        // one does.
        QCOMPARE(QSet(storedKeys.cbegin(), storedKeys.cend()), QSet(clearKeys.cbegin(), clearKeys.cend()));
        // These three hold secrets and must decrypt with the owner's uid to the clear text; the
        // keys in the next loop are stored unencrypted.
        for (const QString &key : {u"otp"_qs, u"fields"_qs, u"history"_qs})
            QCOMPARE(PasswordEncryptor::decryptForUid(*stored.text(key), uid), *clear.text(key));
        for (const QString &key :
            {u"id"_qs, u"uid"_qs, u"tags"_qs, u"urls"_qs, u"created"_qs, u"modified"_qs})
            QCOMPARE(*stored.find(key), *clear.find(key));
        // Checks that neither the one-time-password secret nor an old password was logged while
        // saving and reading.
        for (const QString &line : m_log->lines())
            QVERIFY2(
                !line.contains(u"JBFHX9CSUMMI2IFV"_qs) && !line.contains(u"old secret"_qs), qPrintable(line));

        // Details of an entry that is gone are left out of the load, and the next write removes them.
        PasswordModel gone = entry(uid, 3);
        // Written past the service, for an entry that was never saved, since the service would not
        // leave such a document behind.
        syncWait(store().set(DBService::kPasswordDetails, gone.id, model.details->toMap(gone.id, uid)));
        DBService::PasswordsLoad load = syncWait(db.loadPasswords(uid)).value();
        // The two real entries load, and the stray details are simply missing from the result;
        // they do not make the load fail.
        QCOMPARE(load.entries.size(), 2);
        QCOMPARE(load.details.keys(), QList<QString> {model.id});
        QCOMPARE(load.details.value(model.id), model.details.get());
        // Saving any entry clears stray details away, even one that has no details itself.
        QVERIFY(syncWait(db.savePassword(plain)));
        QCOMPARE(detailIds(), QStringList {model.id});

        // Saved without details, the entry's go; deleted, the entry goes with them.
        model.details = {};
        // Here an empty value removes what was stored: a save sets the details to exactly what the
        // model holds.
        QVERIFY(syncWait(db.savePassword(model)));
        QVERIFY(detailIds().isEmpty());
        model.details = withDetails();
        QVERIFY(syncWait(db.savePassword(model)));
        QVERIFY(syncWait(db.deletePassword(model.id)));
        QVERIFY(detailIds().isEmpty());
        // The load must agree with the store query above once the entry is deleted.
        QVERIFY(syncWait(db.loadPasswords(uid)).value().details.isEmpty());

        // More entries and details than one commit holds: refused whole, nothing written.
        QList<PasswordModel> tooMany;
        // Each entry takes two documents, and the loop includes its upper bound. A limit of 10
        // would give 6 entries and 12 documents, just over what one commit may hold.
        for (int n = 0; n <= DocumentStore::kMaxCommit / 2; ++n) {
            tooMany.append(entry(uid, n));
            tooMany.last().details = withDetails();
        }
        QVERIFY(!syncWait(db.savePasswords(tooMany)));
        // The one entry left is plain; model was deleted above. A commit split into parts would
        // have left more.
        QCOMPARE(syncWait(db.loadPasswords(uid)).value().entries.size(), 1);
    }

    // One entry that cannot be read abandons the whole load, with one log line.
    void oneBadEntryInTenEmptiesTheLoad_data() { backends(); }
    void oneBadEntryInTenEmptiesTheLoad()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        QString badId;
        for (int i = 0; i < 10; ++i) {
            const PasswordModel model = entry(uid, i);
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(model)));
            // Remembers the id of the seventh entry, which is spoilt below.
            if (i == 6)
                badId = model.id;
        }
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(uid)).value().size(), 10);
        ValueMap bad = entry(uid, 6).toMap();
        // entry() has made a new id, so the original is put back to keep the field equal to the
        // document's id.
        bad.insert(u"id"_qs, badId);
        bad.insert(u"password"_qs, u"not base64!"_qs);
        // Goes straight to the store, since saving through the service would encrypt the text and
        // make it readable again.
        syncWait(store().set(DBService::kPasswords, badId, bad));
        // Drops the lines from the saves and the first load, so the count below covers the failing
        // load alone.
        m_log->clear();
        QVERIFY(!syncWait(DefaultApp::current()->db().getPasswords(uid))); // not nine entries
        QCOMPARE(devLog().filter(u"quillbox.dev: error: "_qs).size(), 1);
    }

    void saveWithoutAPasswordIsAnError_data() { backends(); }
    void saveWithoutAPasswordIsAnError()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        PasswordModel model = entry(uid, 1);
        model.password.reset();
        // A missing password throws, unlike a batch that is too large, which makes the save answer
        // false.
        QVERIFY_THROWS_EXCEPTION(EncryptionError, syncWait(DefaultApp::current()->db().savePassword(model)));
        QVERIFY(
            syncWait(DefaultApp::current()->db().getPasswords(uid)).value().isEmpty()); // nothing was written
    }

    // Documents written by other clients: fields of kinds this app never writes are ignored
    // wherever nobody reads them; where one stands for a field that is read, that entry (or the
    // profile's value) is refused as a value of the wrong type; a count written as 12.0 is 12.
    void unusualDocumentsReadAlikeOnBothStores_data()
    {
        // Each row carries the same value twice, in Firestore's typed form and as plain JSON;
        // writeRaw uses the one its backend needs.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("document"); // "entry" or "profile"
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonObject>("firestoreValue");
        QTest::addColumn<QJsonValue>("jsonValue");
        QTest::addColumn<QString>("outcome"); // "read", "unreadable", or the profile's length

        const QJsonObject map {
            {u"mapValue"_qs, QJsonObject {{u"fields"_qs, QJsonObject {{u"a"_qs, typedText(u"b"_qs)}}}}}};
        // Firestore's REST format writes integers as strings, hence the quoted 1, while the JSON
        // form below holds a number.
        const QJsonObject array {{u"arrayValue"_qs,
            QJsonObject {{u"values"_qs, QJsonArray {QJsonObject {{u"integerValue"_qs, u"1"_qs}}}}}}};
        // Ten cases add or change a field of an entry and three do so for a profile, whose outcome
        // is the length expected after loading.
        const struct {
            const char *name;
            QString document;
            QString field;
            QJsonObject firestore;
            QJsonValue json;
            QString outcome;
        } cases[] = {
            {"extra boolean", u"entry"_qs, u"starred"_qs, {{u"booleanValue"_qs, true}}, true, u"read"_qs},
            {"extra double", u"entry"_qs, u"score"_qs, {{u"doubleValue"_qs, 1.5}}, 1.5, u"read"_qs},
            {"extra timestamp", u"entry"_qs, u"createdAt"_qs,
                {{u"timestampValue"_qs, u"2026-01-02T03:04:05Z"_qs}}, u"2026-01-02T03:04:05Z"_qs, u"read"_qs},
            {"extra map", u"entry"_qs, u"meta"_qs, map, QJsonObject {{u"a"_qs, u"b"_qs}}, u"read"_qs},
            {"extra array", u"entry"_qs, u"tags"_qs, array, QJsonArray {1}, u"read"_qs},
            {"extra bytes", u"entry"_qs, u"blob"_qs, {{u"bytesValue"_qs, u"AAE="_qs}}, u"AAE="_qs,
                u"read"_qs},
            {"extra reference", u"entry"_qs, u"owner"_qs,
                {{u"referenceValue"_qs,
                    QString(u"projects/"_qs + EmulatorProject::id()
                        + u"/databases/(default)/documents/Users/x"_qs)}},
                u"Users/x"_qs, u"read"_qs},
            {"extra geo point", u"entry"_qs, u"where"_qs,
                {{u"geoPointValue"_qs, QJsonObject {{u"latitude"_qs, 1.0}, {u"longitude"_qs, 2.0}}}},
                QJsonObject {{u"latitude"_qs, 1.0}, {u"longitude"_qs, 2.0}}, u"read"_qs},
            {"note as a boolean", u"entry"_qs, u"note"_qs, {{u"booleanValue"_qs, false}}, false,
                u"unreadable"_qs},
            {"site as a map", u"entry"_qs, u"site"_qs, map, QJsonObject {{u"a"_qs, u"b"_qs}},
                u"unreadable"_qs},
            {"profile with extra kinds", u"profile"_qs, u"lastSeen"_qs,
                {{u"timestampValue"_qs, u"2026-01-02T03:04:05Z"_qs}}, true, u"20"_qs},
            {"pwd_len as a whole double", u"profile"_qs, u"pwd_len"_qs, {{u"doubleValue"_qs, 12.0}}, 12.0,
                u"12"_qs},
            {"pwd_len as a fraction", u"profile"_qs, u"pwd_len"_qs, {{u"doubleValue"_qs, 12.5}}, 12.5,
                u"16"_qs},
        };
        // Thirteen cases on two stores make 26 rows. The tag must begin with "firestore" for init
        // to prepare the emulator.
        for (const auto &c : cases) {
            QTest::addRow("sqlite, %s", c.name)
                << Backend::Embedded << c.document << c.field << c.firestore << c.json << c.outcome;
            QTest::addRow("firestore, %s", c.name)
                << Backend::Firebase << c.document << c.field << c.firestore << c.json << c.outcome;
        }
    }

    void unusualDocumentsReadAlikeOnBothStores()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, document);
        QFETCH(QString, field);
        QFETCH(QJsonObject, firestoreValue);
        QFETCH(QJsonValue, jsonValue);
        QFETCH(QString, outcome);
        const QString uid = start(backend);
        const PasswordModel plain = entry(uid, 1);
        // A normal entry saved through the service; it must load whatever state the odd document
        // is in.
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(plain)));

        if (document == u"entry"_qs) {
            const PasswordModel other = entry(uid, 2);
            // Encrypted properly, so that the field under test is the only possible reason for the
            // entry to be unreadable.
            const QString stored = PasswordEncryptor::encryptForUid(*other.password, uid);
            QJsonObject typed {{u"id"_qs, typedText(other.id)}, {u"uid"_qs, typedText(uid)},
                {u"site"_qs, typedText(*other.site)}, {u"username"_qs, typedText(*other.username)},
                {u"password"_qs, typedText(stored)},
                {u"faviconUrl"_qs, QJsonObject {{u"nullValue"_qs, QJsonValue()}}},
                {u"note"_qs, typedText(*other.note)}};
            QJsonObject json {{u"id"_qs, other.id}, {u"uid"_qs, uid}, {u"site"_qs, *other.site},
                {u"username"_qs, *other.username}, {u"password"_qs, stored}, {u"faviconUrl"_qs, QJsonValue()},
                {u"note"_qs, *other.note}};
            // insert() adds a new key or replaces an existing one: "starred" becomes an eighth
            // field, while "note" takes the place of the valid text.
            typed.insert(field, firestoreValue);
            json.insert(field, jsonValue);
            syncWait(writeRaw(DBService::kPasswords, other.id, typed, json));

            PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
            // The provider loads asynchronously, so its lists and counters mean something only
            // after this.
            syncWait(vault.waitUntilLoaded());
            QVERIFY(!vault.loadFailed());
            // Kept in site order, site1 before site2, which the sort below brings about in the
            // loaded list too.
            QList<PasswordModel> expected {plain};
            if (outcome == u"read"_qs)
                expected << other;
            QList<PasswordModel> loaded = vault.passwords();
            // The order in which entries arrive is not what is tested, so they are sorted before
            // comparing.
            std::sort(
                loaded.begin(), loaded.end(), [](const auto &a, const auto &b) { return a.site < b.site; });
            QCOMPARE(loaded, expected);
            // The provider counts an entry it cannot read and keeps the others, whereas
            // getPasswords in oneBadEntryInTenEmptiesTheLoad gives up the whole load.
            QCOMPARE(vault.unreadableEntries(), outcome == u"unreadable"_qs ? 1 : 0);
            return;
        }

        // The profile starts with a length of 20, so a row that only adds another field must still
        // read 20.
        QJsonObject typed {{u"uid"_qs, typedText(uid)}, {u"username"_qs, typedText(u"ada"_qs)},
            {u"email"_qs, typedText(u"owner@example.com"_qs)},
            {u"pwd_len"_qs, QJsonObject {{u"integerValue"_qs, u"20"_qs}}}};
        QJsonObject json {{u"uid"_qs, uid}, {u"username"_qs, u"ada"_qs},
            {u"email"_qs, u"owner@example.com"_qs}, {u"pwd_len"_qs, 20}};
        typed.insert(field, firestoreValue);
        json.insert(field, jsonValue);
        syncWait(writeRaw(DBService::kUsers, uid, typed, json));

        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(vault.waitUntilLoaded());
        // The outcome is a number written as text. A length of 12.0 is read as 12, while 12.5 is
        // no whole number and gives 16, the same length a newly saved profile has.
        QCOMPARE(vault.passwordLength(), outcome.toLongLong());
        QCOMPARE(vault.passwords(), QList<PasswordModel> {plain}); // the entries load all the same
        // In these rows the odd field is the length itself, so there is no additional field left
        // to follow.
        if (field == u"pwd_len"_qs)
            return;
        QCOMPARE(vault.profileName(), std::optional<QString>(u"ada"_qs));
        // A length change leaves the fields this app does not know as they were.
        QVERIFY(syncWait(vault.updatePasswordLen(30)));
        const ValueMap profile = syncWait(DefaultApp::current()->db().getUserData(uid)).value();
        QCOMPARE(*profile.find(u"pwd_len"), Value(qint64(30)));
        // A value of a kind the app does not use is held as OtherValue. It has to be there after
        // the update, still as that kind.
        QVERIFY(profile.find(field) && std::holds_alternative<OtherValue>(*profile.find(field)));
        QCOMPARE(*profile.find(u"username"), Value(u"ada"_qs));
    }

    // Store failures reach the log with their prefix and answer the empty result.
    void storeFailuresAreLogged_data() { backends(); }
    void storeFailuresAreLogged()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        const PasswordModel model = entry(uid, 1);
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(model)));
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(uid, u"ada"_qs, u"owner@example.com"_qs)));
        // Signed out: the embedded store goes on answering, so break it the way each can break.
        if (backend == Backend::Embedded) {
            // A second connection drops the table under the running application, so its next
            // statements fail.
            SqliteDatabase db(DefaultApp::embeddedDatabasePath(DefaultApp::current()->dataDir()));
            db.exec("DROP TABLE documents");
        } else {
            syncWait(DefaultApp::current()->auth().signOut()).value(); // the rules refuse a stranger
        }
        // Cleared after the damage is done, so only the two calls below are counted.
        m_log->clear();
        // The order of these two calls decides which line is lines[0] and which is lines[1].
        const Result<ValueMap> profile = syncWait(DefaultApp::current()->db().getUserData(uid));
        const Result<void> deleted = syncWait(DefaultApp::current()->db().deletePassword(model.id));
        QVERIFY(!profile && !deleted);
        const QStringList lines = devLog();
        // Each failure is logged once; a second report from another layer would break the count.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(u"quillbox.dev: Failed to get user data: "_qs), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"quillbox.dev: Failed to delete document: "_qs), qPrintable(lines[1]));
        // Each failure comes back with its call, as the store put it.
        QVERIFY(lines[0].endsWith(profile.message()));
        QVERIFY(lines[1].endsWith(deleted.message()));
    }

    // Another signed-in user can neither read, query, overwrite nor delete someone's data.
    void rulesKeepEachVaultToItsOwner()
    {
        // The owner's application stays the installed one throughout, so DefaultApp::current()
        // means the owner and theirs means the other user.
        const QString owner = start(Backend::Firebase, u"owner@example.com"_qs);
        QVERIFY(
            syncWait(DefaultApp::current()->db().saveUserData(owner, u"owner"_qs, u"owner@example.com"_qs)));
        PasswordModel mine = entry(owner, 1);
        mine.details = withDetails();
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(mine)));

        auto intruderApp = firebaseApp(u"intruder@example.com"_qs);
        const QString intruder = intruderApp->auth().currentUser()->uid;
        // Calls the store directly, so each refusal comes from the security rules and not from a
        // check in the service.
        DocumentStore &theirs = intruderApp->store();
        // True only for a Failure whose message begins with PERMISSION_DENIED. A call that
        // succeeds, or fails for another reason, gives false, so an unreachable emulator is not
        // taken for a refusal.
        const auto denied = [](QCoro::Task<> task) {
            try {
                syncWait(std::move(task));
            } catch (const Failure &error) {
                return error.message().startsWith(u"PERMISSION_DENIED"_qs);
            }
            return false;
        };
        // The same for tasks that return a value. It is generic because a single read and a query
        // have different result types.
        const auto deniedRead = [](auto task) {
            try {
                syncWait(std::move(task));
            } catch (const Failure &error) {
                return error.message().startsWith(u"PERMISSION_DENIED"_qs);
            }
            return false;
        };
        QVERIFY(deniedRead(theirs.get(DBService::kUsers, owner)));
        QVERIFY(deniedRead(theirs.get(DBService::kPasswords, mine.id)));
        // The query is refused as a whole; an empty answer would not count as denied.
        QVERIFY(deniedRead(theirs.whereEqual(DBService::kPasswords, u"uid"_qs, owner)));
        QVERIFY(denied(theirs.update(DBService::kUsers, owner, {{u"pwd_len"_qs, qint64(8)}})));
        QVERIFY(denied(theirs.remove(DBService::kPasswords, mine.id)));
        ValueMap takeOver = mine.toMap();
        // Puts the other user's own uid into the owner's document. A rule that looked only at the
        // new data would let this through, so the stored owner has to be checked too.
        takeOver.insert(u"uid"_qs, intruder);
        QVERIFY(denied(theirs.set(DBService::kPasswords, mine.id, takeOver)));
        QVERIFY(denied(theirs.set(DBService::kPasswords, u"planted"_qs, mine.toMap()))); // someone else's uid
        // The details beside the entries alike.
        const ValueMap details = withDetails().toMap(mine.id, owner);
        QVERIFY(deniedRead(theirs.get(DBService::kPasswordDetails, mine.id)));
        QVERIFY(deniedRead(theirs.whereEqual(DBService::kPasswordDetails, u"uid"_qs, owner)));
        QVERIFY(denied(theirs.remove(DBService::kPasswordDetails, mine.id)));
        ValueMap takeDetails = details;
        takeDetails.insert(u"uid"_qs, intruder);
        QVERIFY(denied(theirs.set(DBService::kPasswordDetails, mine.id, takeDetails)));
        QVERIFY(denied(theirs.set(DBService::kPasswordDetails, u"planted"_qs, details)));
        // One commit for an entry and its details must be refused just as the single writes are.
        QVERIFY(denied(theirs.commit({{DBService::kPasswords, mine.id, std::nullopt},
            {DBService::kPasswordDetails, mine.id, std::nullopt}})));

        // Their own vault works, and the owner's is intact.
        QVERIFY(syncWait(theirs.whereEqual(DBService::kPasswords, u"uid"_qs, intruder)).empty());
        // Read after all the attempts, so it shows that none of them changed anything.
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(owner)).value(),
            QList<ValueMap> {mine.toMap()});
        QCOMPARE(syncWait(DefaultApp::current()->db().loadPasswords(owner)).value().details.value(mine.id),
            mine.details.get());

        // A protected vault's keys are the owner's alone as well: nobody else may read them,
        // swap the sealed vault key, or end a change under way.
        VaultProtection protection(
            DefaultApp::current()->db(), DefaultApp::current()->knownVaults(), {1, 8192});
        // From here on the profile also holds the vault's keys, so reading it is tried again
        // below.
        const VaultProtection::Protection on = syncWait(protection.protect(owner, u"owner's passphrase"_qs));
        QVERIFY(deniedRead(theirs.get(DBService::kUsers, owner)));
        // The four fields are tried one at a time, since a single writable one would be enough to
        // do harm and a joint update would hide which it was. The name is printed when a check
        // fails.
        for (const char *key : {"vault_key", "vault_recovery", "vault_salt", "vault_migration"})
            QVERIFY2(
                denied(theirs.update(DBService::kUsers, owner, {{QString::fromLatin1(key), u"x"_qs}})), key);
        // The owner carries the change on with the key that protect() returned. Only then is the
        // vault unlocked with the passphrase and the key handed to the service, which needs it for
        // the load below.
        syncWait(protection.resume(owner, on.key));
        DefaultApp::current()->db().setVaultKey(syncWait(protection.unlock(owner, u"owner's passphrase"_qs)));
        const DBService::PasswordsLoad sealed
            = syncWait(DefaultApp::current()->db().loadPasswords(owner)).value();
        // The protected vault reads back as the same entry as before; protection alters what is
        // stored and not what the owner sees.
        QCOMPARE(sealed.entries, QList<ValueMap> {mine.toMap()});
        QCOMPARE(sealed.details.value(mine.id), mine.details.get());
        // Tried once more, because the owner's documents have been through the change since the
        // first refusals.
        QVERIFY(deniedRead(theirs.whereEqual(DBService::kPasswords, u"uid"_qs, owner)));
        QVERIFY(deniedRead(theirs.get(DBService::kPasswordDetails, mine.id)));
        DefaultApp::current()->db().setVaultUnprotected();
    }
};

// The class has Q_OBJECT in a source file, so its moc output is included after it.
QUILLBOX_TEST_GUILESS_MAIN(TestDbService)
#include "tst_db_service.moc"
