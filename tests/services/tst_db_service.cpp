// The document-store access, run as one table against both stores: SQLite in a temporary
// folder and Firestore on its emulator (signed in through the Auth emulator). Then the
// project's security rules, in the Firestore emulator.

#include "platform/auth/firebase_auth_client.h"
#include "platform/default_app.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/firestore_document_store.h"
#include "platform/sync_wait.h"
#include "services/db_service.h"
#include "services/password_encryptor.h"
#include "support/log_capture.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

enum class Backend { Embedded, Firebase };
Q_DECLARE_METATYPE(Backend)

namespace {

FirebaseOptions emulatorProject()
{
    return {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, u"demo-quillbox"_qs, u"demo-quillbox.local"_qs,
        u"bucket"_qs};
}

QCoro::Task<> wipeEmulators()
{
    QNetworkAccessManager network;
    const QStringList urls {u"http://"_qs + FirebaseAuthClient::emulatorHost()
            + u"/emulator/v1/projects/demo-quillbox/accounts"_qs,
        u"http://"_qs + FirestoreDocumentStore::emulatorHost()
            + u"/emulator/v1/projects/demo-quillbox/databases/(default)/documents"_qs};
    for (const QString &url : urls) {
        std::unique_ptr<QNetworkReply> reply(network.deleteResource(QNetworkRequest(QUrl(url))));
        co_await reply.get();
    }
}

PasswordModel entry(const QString &uid, int n)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), uid, u"site%1.example"_qs.arg(n),
        u"user%1"_qs.arg(n), u"pässwörd #%1"_qs.arg(n), std::nullopt, u"note %1"_qs.arg(n)};
}

} // namespace

class TestDbService : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QTemporaryDir> m_dir;

    // A signed-in user on the backend, as the default application.
    QString start(Backend backend, const QString &email = u"owner@example.com"_qs)
    {
        DefaultApp::install(nullptr);
        if (backend == Backend::Embedded) {
            auto app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
            syncWait(app->auth().createUserWithEmailAndPassword(email, u"long enough"_qs));
            DefaultApp::install(std::move(app));
        } else {
            DefaultApp::install(firebaseApp(email));
        }
        return DefaultApp::current()->auth().currentUser()->uid;
    }

    std::unique_ptr<DefaultApp> firebaseApp(const QString &email)
    {
        auto auth = std::make_unique<FirebaseAuthClient>(
            emulatorProject(), SecretStore::system(m_dir->path(), u"session"_qs));
        syncWait(auth->createUserWithEmailAndPassword(email, u"long enough"_qs));
        auto store = std::make_unique<FirestoreDocumentStore>(emulatorProject(), *auth);
        return std::make_unique<DefaultApp>(
            DeploymentSettings {.firebase = emulatorProject(), .google = {}, .source = {}}, m_dir->path(),
            DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)});
    }

    DocumentStore &store() const { return DefaultApp::current()->store(); }

    QStringList devLog() const
    {
        QStringList lines = m_log->lines();
        lines.removeIf([](const QString &line) { return !line.startsWith(u"quillbox.dev: "_qs); });
        return lines;
    }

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
        if (QByteArray(QTest::currentDataTag()).startsWith("firestore")
            || QByteArray(QTest::currentTestFunction()).startsWith("rules")) {
            if (FirestoreDocumentStore::emulatorHost().isEmpty()
                || FirebaseAuthClient::emulatorHost().isEmpty())
                QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
            syncWait(wipeEmulators());
        }
    }

    void cleanup()
    {
        DefaultApp::install(nullptr);
        m_log->clear();
    }

    void profileIsWrittenAndReplaced_data() { backends(); }
    void profileIsWrittenAndReplaced()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        QVERIFY(syncWait(DBService::saveUserData(uid, u"ada"_qs, u"owner@example.com"_qs)));
        QVERIFY(syncWait(DBService::updatePswLen(uid, 42)));
        ValueMap profile = syncWait(DBService::getUserData(uid));
        QCOMPARE(profile,
            (ValueMap {{u"uid"_qs, uid}, {u"username"_qs, u"ada"_qs}, {u"email"_qs, u"owner@example.com"_qs},
                {u"pwd_len"_qs, qint64(42)}}));
        QVERIFY(devLog().contains(u"quillbox.dev: User data: "_qs + profile.toString()));

        QVERIFY(syncWait(DBService::saveUserData(uid, u"ada l."_qs, u"owner@example.com"_qs)));
        profile = syncWait(DBService::getUserData(uid));
        QCOMPARE(*profile.find(u"pwd_len"), Value(qint64(16))); // the integer, not a text
        QCOMPARE(*profile.find(u"username"), Value(u"ada l."_qs));
    }

    void missingProfile_data() { backends(); }
    void missingProfile()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        m_log->clear();
        QVERIFY(syncWait(DBService::getUserData(uid)).isEmpty());
        QVERIFY2(devLog().isEmpty(), qPrintable(devLog().join(u'\n'))); // a missing profile is not an error

        QVERIFY(!syncWait(DBService::updatePswLen(uid, 20)));
        QCOMPARE(devLog().size(), 1);
        QVERIFY(syncWait(DBService::getUserData(uid)).isEmpty()); // and none was created
    }

    void entriesRoundTripWithTheirPasswordsEncrypted_data() { backends(); }
    void entriesRoundTripWithTheirPasswordsEncrypted()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        m_log->clear();
        QVERIFY(syncWait(DBService::getPasswords(uid)).isEmpty());
        QVERIFY(devLog().isEmpty());

        PasswordModel model = entry(uid, 1);
        QVERIFY(syncWait(DBService::savePassword(model)));
        QCOMPARE(syncWait(DBService::getPasswords(uid)), QList<ValueMap> {model.toMap()});

        // The stored document: the seven keys, the stored password text, a null icon.
        const DocumentSnapshot stored = syncWait(store().get(DBService::kPasswords, model.id));
        QVERIFY(stored.exists);
        QCOMPARE(stored.fields.size(), 7);
        QCOMPARE(
            *stored.fields.find(u"password"), Value(PasswordEncryptor::encryptForUid(*model.password, uid)));
        QCOMPARE(*stored.fields.find(u"faviconUrl"), Value(nullptr));

        // Same id again: every field replaced, the icon included.
        PasswordModel changed = entry(uid, 2);
        changed.id = model.id;
        changed.faviconUrl = u"https://site2.example/favicon.ico"_qs;
        QVERIFY(syncWait(DBService::savePassword(changed)));
        QCOMPARE(syncWait(DBService::getPasswords(uid)), QList<ValueMap> {changed.toMap()});

        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(*model.password) && !line.contains(*changed.password), qPrintable(line));

        QVERIFY(syncWait(DBService::deletePassword(model.id)));
        QVERIFY(devLog().contains(
            u"quillbox.dev: Document with ID: "_qs + model.id + u" deleted successfully."_qs));
        QVERIFY(syncWait(DBService::getPasswords(uid)).isEmpty());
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
            QVERIFY(syncWait(DBService::savePassword(model)));
            if (i == 6)
                badId = model.id;
        }
        QCOMPARE(syncWait(DBService::getPasswords(uid)).size(), 10);
        ValueMap bad = entry(uid, 6).toMap();
        bad.insert(u"id"_qs, badId);
        bad.insert(u"password"_qs, u"not base64!"_qs);
        syncWait(store().set(DBService::kPasswords, badId, bad));
        m_log->clear();
        QVERIFY(syncWait(DBService::getPasswords(uid)).isEmpty());
        QCOMPARE(devLog().filter(u"quillbox.dev: error: "_qs).size(), 1);
    }

    void saveWithoutAPasswordIsAnError_data() { backends(); }
    void saveWithoutAPasswordIsAnError()
    {
        QFETCH(Backend, backend);
        const QString uid = start(backend);
        PasswordModel model = entry(uid, 1);
        model.password.reset();
        QVERIFY_THROWS_EXCEPTION(EncryptionError, syncWait(DBService::savePassword(model)));
        QVERIFY(syncWait(DBService::getPasswords(uid)).isEmpty()); // nothing was written
    }

    // Another signed-in user can neither read, query, overwrite nor delete someone's data.
    void rulesKeepEachVaultToItsOwner()
    {
        const QString owner = start(Backend::Firebase, u"owner@example.com"_qs);
        QVERIFY(syncWait(DBService::saveUserData(owner, u"owner"_qs, u"owner@example.com"_qs)));
        const PasswordModel mine = entry(owner, 1);
        QVERIFY(syncWait(DBService::savePassword(mine)));

        auto intruderApp = firebaseApp(u"intruder@example.com"_qs);
        const QString intruder = intruderApp->auth().currentUser()->uid;
        DocumentStore &theirs = intruderApp->store();
        const auto denied = [](QCoro::Task<> task) {
            try {
                syncWait(std::move(task));
            } catch (const StoreError &error) {
                return error.message().startsWith(u"PERMISSION_DENIED"_qs);
            }
            return false;
        };
        const auto deniedRead = [](auto task) {
            try {
                syncWait(std::move(task));
            } catch (const StoreError &error) {
                return error.message().startsWith(u"PERMISSION_DENIED"_qs);
            }
            return false;
        };
        QVERIFY(deniedRead(theirs.get(DBService::kUsers, owner)));
        QVERIFY(deniedRead(theirs.get(DBService::kPasswords, mine.id)));
        QVERIFY(deniedRead(theirs.whereEqual(DBService::kPasswords, u"uid"_qs, owner)));
        QVERIFY(denied(theirs.update(DBService::kUsers, owner, {{u"pwd_len"_qs, qint64(8)}})));
        QVERIFY(denied(theirs.remove(DBService::kPasswords, mine.id)));
        ValueMap takeOver = mine.toMap();
        takeOver.insert(u"uid"_qs, intruder);
        QVERIFY(denied(theirs.set(DBService::kPasswords, mine.id, takeOver)));
        QVERIFY(denied(theirs.set(DBService::kPasswords, u"planted"_qs, mine.toMap()))); // someone else's uid

        // Their own vault works, and the owner's is intact.
        QVERIFY(syncWait(theirs.whereEqual(DBService::kPasswords, u"uid"_qs, intruder)).empty());
        QCOMPARE(syncWait(DBService::getPasswords(owner)), QList<ValueMap> {mine.toMap()});
    }
};

QTEST_GUILESS_MAIN(TestDbService)
#include "tst_db_service.moc"
