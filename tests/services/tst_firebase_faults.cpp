// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase path under network faults: a proxy on 127.0.0.1 between the clients and the
// emulators drops connections, answers 500, 503 or 401, stalls, and breaks or cuts bodies. Each
// operation either succeeds with its write made, or tells its caller that it failed and why;
// nothing reports success without the write, and nothing stored before the fault is lost.
//
// Retried, and so expected to succeed after one fault: every Firestore request (all of them
// leave the same state however often they arrive), after a lost connection, a broken body, 500
// or 503; and any request after a 401 (once, with a refreshed token). Not retried: a time-out
// (it has waited long already), and the account service's requests.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "platform/store/firestore_document_store.h"
#include "providers/vault/password_provider.h"
#include "services/auth_service.h"
#include "services/db_service.h"
#include "support/emulator_project.h"
#include "support/fault_proxy.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using Fault = FaultProxy::Fault;
Q_DECLARE_METATYPE(Fault)

namespace {

const QString kEmail = u"faults@example.com"_qs;
const QString kPassword = u"long enough"_qs;

FirebaseOptions emulatorProject()
{
    return {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"demo-quillbox.local"_qs,
        u"bucket"_qs};
}

std::pair<QString, quint16> split(const QString &hostPort)
{
    return {hostPort.section(u':', 0, 0), hostPort.section(u':', 1).toUShort()};
}

QCoro::Task<> wipe(QString authHost, QString storeHost)
{
    QNetworkAccessManager network;
    // (Built before the loop: GCC 12 loses temporaries of a range across a co_await.)
    const QString project = EmulatorProject::id();
    const QStringList urls {
        u"http://"_qs + authHost + u"/emulator/v1/projects/"_qs + project + u"/accounts"_qs,
        u"http://"_qs + storeHost + u"/emulator/v1/projects/"_qs + project
            + u"/databases/(default)/documents"_qs};
    for (const QString &url : urls) {
        std::unique_ptr<QNetworkReply> reply(network.deleteResource(QNetworkRequest(QUrl(url))));
        co_await reply.get();
    }
}

enum class Operation { SignIn, Load, Add, Edit, Delete, Length, TokenRefresh };

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestFirebaseFaults : public QObject
{
    Q_OBJECT

    QString m_authHost;
    QString m_storeHost;
    std::unique_ptr<FaultProxy> m_authProxy;
    std::unique_ptr<FaultProxy> m_storeProxy;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_uid;
    QList<PasswordModel> m_stored; // the vault before the fault

    // The app on the proxies, as the default application, with short time limits.
    void startApp()
    {
        DefaultApp::install(nullptr);
        auto auth = std::make_unique<FirebaseAuthClient>(
            emulatorProject(), SecretStore::system(m_dir->path(), u"session"_qs));
        auth->setRequestTimeout(std::chrono::milliseconds(1500));
        auto store = std::make_unique<FirestoreDocumentStore>(emulatorProject(), *auth);
        store->setRequestTimeout(std::chrono::milliseconds(1500));
        DefaultApp::install(std::make_unique<DefaultApp>(
            DeploymentSettings {.firebase = emulatorProject(), .google = {}, .source = {}}, m_dir->path(),
            DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)}));
    }

    // What is stored now, read through the proxies with no fault.
    QList<PasswordModel> storedEntries()
    {
        m_storeProxy->passAll();
        m_authProxy->passAll();
        if (!DefaultApp::current()->auth().currentUser())
            syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(kEmail, kPassword)).value();
        const Result<DBService::PasswordsLoad> loaded
            = syncWait(DefaultApp::current()->db().loadPasswords(m_uid));
        if (!loaded)
            qFatal("cannot read the vault back: %s", qPrintable(loaded.message()));
        const DBService::PasswordsLoad &load = *loaded;
        QList<PasswordModel> entries;
        for (const ValueMap &map : load.entries)
            entries << PasswordModel::fromMap(map);
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        return entries;
    }

    static bool isStore(Operation op) { return op != Operation::SignIn; }

private Q_SLOTS:
    void initTestCase()
    {
        m_authHost = FirebaseAuthClient::emulatorHost();
        m_storeHost = FirestoreDocumentStore::emulatorHost();
        if (m_authHost.isEmpty() || m_storeHost.isEmpty())
            QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
        const auto [authName, authPort] = split(m_authHost);
        const auto [storeName, storePort] = split(m_storeHost);
        m_authProxy = std::make_unique<FaultProxy>(authName, authPort);
        m_storeProxy = std::make_unique<FaultProxy>(storeName, storePort);
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_authProxy->host().toLatin1());
        qputenv("FIRESTORE_EMULATOR_HOST", m_storeProxy->host().toLatin1());
    }

    void cleanupTestCase()
    {
        DefaultApp::install(nullptr);
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", m_authHost.toLatin1());
        qputenv("FIRESTORE_EMULATOR_HOST", m_storeHost.toLatin1());
    }

    // A user with a profile and three entries, before each case.
    void init()
    {
        m_authProxy->passAll();
        m_storeProxy->passAll();
        syncWait(wipe(m_authHost, m_storeHost));
        m_dir = std::make_unique<QTemporaryDir>();
        startApp();
        syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(kEmail, kPassword)).value();
        m_uid = DefaultApp::current()->auth().currentUser()->uid;
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(m_uid, u"faults"_qs, kEmail)));
        for (int i = 0; i < 3; ++i) {
            const PasswordModel entry {.id = u"0000000%1-0000-4000-8000-000000000000"_qs.arg(i),
                .uid = m_uid,
                .site = u"site%1"_qs.arg(i),
                .username = u"user%1"_qs.arg(i),
                .password = u"secret %1"_qs.arg(i),
                .note = u"note"_qs};
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(entry)));
        }
        m_stored = storedEntries();
        QCOMPARE(m_stored.size(), 3);
    }

    void cleanup() { DefaultApp::install(nullptr); }

    // A query pages through the result by document name: a vault of any size arrives whole,
    // each answer within its cap (a page over it asked for again at half the size), and a
    // page broken off midway is an error, never a shorter vault.
    void queriesPageThroughTheVault()
    {
        auto &store = static_cast<FirestoreDocumentStore &>(DefaultApp::current()->store());
        // 3 entries from the set-up, then 20 more, 5 of them with notes of 20 kB.
        for (int i = 0; i < 20; ++i) {
            const PasswordModel entry {.id = u"1%1-0000-4000-8000-000000000000"_qs.arg(i, 7, 10, QChar(u'0')),
                .uid = m_uid,
                .site = u"paged"_qs,
                .username = u"user"_qs,
                .password = u"secret"_qs,
                .note = i % 4 == 0 ? QString(20000, u'n') : u"short"_qs};
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(entry)));
        }
        store.setPageSize(4);
        store.setMaxPageBytes(30000); // at most one long note per page
        QList<int> limits; // of each page asked for
        m_storeProxy->setSchedule([&limits](const FaultProxy::Request &r) {
            if (r.target.contains(":runQuery"))
                limits << QJsonDocument::fromJson(r.body)[u"structuredQuery"_qs][u"limit"_qs].toInt();
            return Fault::None;
        });
        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(vault.waitUntilLoaded());
        QVERIFY(!vault.loadFailed());
        QCOMPARE(vault.passwords().size(), 23);
        QSet<QString> ids;
        for (const PasswordModel &entry : vault.passwords())
            ids.insert(entry.id);
        QCOMPARE(ids.size(), 23); // none twice
        // Page by page: the first as asked, one over the cap asked for again at half the size.
        QVERIFY2(limits.size() > 2 && limits.first() == 4, qPrintable(QString::number(limits.size())));
        QVERIFY(std::adjacent_find(limits.cbegin(), limits.cend(), [](int a, int b) { return b == a / 2; })
            != limits.cend());

        // A later page lost for good: the load fails, with its cause.
        m_storeProxy->failNext(
            [](const FaultProxy::Request &r) {
                return r.target.contains(":runQuery") && r.body.contains("startAt");
            },
            Fault::Stall, 1);
        PasswordProvider broken(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(broken.waitUntilLoaded());
        QVERIFY(broken.loadFailed());
        QVERIFY(broken.passwords().isEmpty());
    }

    void operationsUnderFaults_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("times"); // how many matching requests get the fault
        QTest::addColumn<bool>("succeeds");

        const std::pair<const char *, Operation> operations[]
            = {{"sign-in", Operation::SignIn}, {"load", Operation::Load}, {"add", Operation::Add},
                {"edit", Operation::Edit}, {"delete", Operation::Delete}, {"length", Operation::Length},
                {"token refresh", Operation::TokenRefresh}};
        const std::pair<const char *, Fault> faults[]
            = {{"dropped before", Fault::DropBefore}, {"dropped after", Fault::DropAfter},
                {"500", Fault::Status500}, {"503", Fault::Status503}, {"stalled", Fault::Stall},
                {"body broken off", Fault::BreakBody}, {"body cut short", Fault::CutBody}};
        for (const auto &[opName, op] : operations) {
            for (const auto &[faultName, fault] : faults) {
                // Firestore requests are retried after one lost or refused exchange; a write's
                // answer body is not read, so a cut one still reports the write that was made.
                // Qt's HTTP client itself sends a request once more when its connection closes
                // before any answer.
                const bool dropped = fault == Fault::DropBefore || fault == Fault::DropAfter;
                const bool retried
                    = dropped || (isStore(op) && fault != Fault::Stall && fault != Fault::CutBody);
                const bool cutWrite = fault == Fault::CutBody
                    && (op == Operation::Add || op == Operation::Edit || op == Operation::Delete
                        || op == Operation::Length);
                QTest::addRow("%s, %s once", opName, faultName)
                    << op << fault << 1
                    << ((op != Operation::TokenRefresh || dropped) && (retried || cutWrite));
            }
            QTest::addRow("%s, 503 every time", opName) << op << Fault::Status503 << 100 << false;
        }
    }

    void operationsUnderFaults()
    {
        QFETCH(Operation, operation);
        QFETCH(Fault, fault);
        QFETCH(int, times);
        QFETCH(bool, succeeds);

        // A fresh app (no token cached from the set-up's requests beyond the kept session).
        startApp();
        if (operation == Operation::SignIn)
            syncWait(DefaultApp::current()->auth().signOut()).value();
        else
            syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(kEmail, kPassword)).value();

        const PasswordModel &first = m_stored.first();
        const auto storeRequest = [](QByteArray part) {
            return [part](const FaultProxy::Request &r) { return r.target.contains(part); };
        };
        switch (operation) {
        case Operation::SignIn:
            m_authProxy->failNext(storeRequest("signInWithPassword"), fault, times);
            break;
        case Operation::Load:
            m_storeProxy->failNext(storeRequest(":runQuery"), fault, times);
            break;
        case Operation::Add:
        case Operation::Edit:
        case Operation::Delete:
            m_storeProxy->failNext(
                [](const FaultProxy::Request &r) { return r.target.contains("/Passwords/"); }, fault, times);
            break;
        case Operation::Length:
            m_storeProxy->failNext(storeRequest("/Users/"), fault, times);
            break;
        case Operation::TokenRefresh:
            // The store refuses the token once; the refresh that follows meets the fault.
            m_storeProxy->failNext(storeRequest(":runQuery"), Fault::Status401, 1);
            m_authProxy->failNext(storeRequest("securetoken"), fault, times);
            break;
        }

        const int faultsBefore = m_authProxy->faults() + m_storeProxy->faults();
        bool succeeded = false;
        QString cause;
        Result<void> answer = Error {};
        std::optional<PasswordModel> written; // what a successful write must have stored
        bool deleted = false;
        switch (operation) {
        case Operation::SignIn: {
            const QString status
                = text(syncWait(DefaultApp::current()->authService().loginWithEmail(kEmail, kPassword)));
            succeeded = status == u"Login Successful"_qs;
            cause = succeeded ? QString() : status;
            QCOMPARE(DefaultApp::current()->auth().currentUser().has_value(), succeeded);
            break;
        }
        case Operation::Load:
        case Operation::TokenRefresh: {
            PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
            syncWait(vault.waitUntilLoaded());
            succeeded = !vault.loadFailed();
            cause = vault.loadError().value_or(QString());
            // Never an empty vault that is not: whole, or failed.
            if (succeeded)
                QCOMPARE(vault.passwords().size(), m_stored.size());
            else
                QVERIFY(vault.passwords().isEmpty());
            break;
        }
        case Operation::Add:
        case Operation::Edit:
        case Operation::Delete:
        case Operation::Length: {
            m_storeProxy->setSchedule({}); // the load before the operation passes
            PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
            syncWait(vault.waitUntilLoaded());
            QVERIFY(!vault.loadFailed());
            if (operation == Operation::Add)
                m_storeProxy->failNext(storeRequest("/Passwords/"), fault, times);
            else if (operation == Operation::Length)
                m_storeProxy->failNext(storeRequest("/Users/"), fault, times);
            else if (operation == Operation::Delete) // the entry and its details in one commit
                m_storeProxy->failNext(storeRequest(":commit"), fault, times);
            else
                m_storeProxy->failNext(storeRequest(first.id.toLatin1()), fault, times);
            if (operation == Operation::Add) {
                answer = syncWait(vault.add_password({.site = u"app:new"_qs,
                    .username = u"new user"_qs,
                    .password = u"new secret"_qs,
                    .note = u"n"_qs}));
                succeeded = answer.ok();
                if (succeeded)
                    written = vault.passwords().last();
            } else if (operation == Operation::Edit) {
                answer = syncWait(vault.update_password({.id = first.id,
                    .site = u"app:site0"_qs,
                    .username = u"user0"_qs,
                    .password = u"changed"_qs,
                    .note = u"edited"_qs}));
                succeeded = answer.ok();
                if (succeeded)
                    written = vault.passwords().first();
            } else if (operation == Operation::Delete) {
                answer = syncWait(vault.delete_password(first.id));
                succeeded = answer.ok();
                deleted = succeeded;
            } else {
                answer = syncWait(vault.updatePasswordLen(24));
                succeeded = answer.ok();
                QCOMPARE(vault.passwordLength(), succeeded ? 24 : 16);
            }
            cause = succeeded ? QString() : answer.message();
            break;
        }
        }

        QCOMPARE(succeeded, succeeds);
        if (!succeeded)
            QVERIFY2(!cause.isEmpty(), "a failure reaches its caller with its cause");
        QVERIFY(m_authProxy->faults() + m_storeProxy->faults() > faultsBefore); // the fault did happen

        // What is stored: every entry from before, whole, with only the reported change.
        const QList<PasswordModel> now = storedEntries();
        for (const PasswordModel &before : std::as_const(m_stored)) {
            const auto it
                = std::find_if(now.cbegin(), now.cend(), [&](const auto &e) { return e.id == before.id; });
            if (deleted && before.id == first.id) {
                QVERIFY(it == now.cend());
                continue;
            }
            if (it == now.cend()) {
                // Only a delete that reported failure may have been carried out all the same.
                QVERIFY2(operation == Operation::Delete && before.id == first.id, qPrintable(before.id));
                continue;
            }
            if (written && written->id == before.id)
                QCOMPARE(*it, *written);
            else if (before.id != first.id || operation != Operation::Edit)
                QCOMPARE(*it, before);
            else
                QVERIFY(*it == before || it->note == u"edited"_qs); // a failed edit: old or new, whole
        }
        if (written && operation == Operation::Add)
            QVERIFY(std::find(now.cbegin(), now.cend(), *written) != now.cend());
        if (operation == Operation::Length) {
            const ValueMap profile = syncWait(DefaultApp::current()->db().getUserData(m_uid)).value();
            const Value *length = profile.find(u"pwd_len");
            QVERIFY(length);
            if (succeeded)
                QCOMPARE(*length, Value(qint64(24)));
            else
                QVERIFY(*length == Value(qint64(24)) || *length == Value(qint64(16)));
        }
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestFirebaseFaults)
#include "tst_firebase_faults.moc"
