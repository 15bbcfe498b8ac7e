// SPDX-License-Identifier: GPL-3.0-or-later
// What the Firebase client does beyond the shared account behaviours: ID tokens, the end of a
// kept session, and an unreachable service. Runs against the Auth emulator.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "services/auth_service.h"
#include "support/emulator_project.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates accounts, plants a kept session and points the client at a dead port to see how it
// reports each outcome. Every client from makeClient() reads the same secret store in m_dir, so a
// second client stands for a restart of the app. That sharing is also why init() wipes the
// emulator's accounts and signs out before each test. The key below has to be the one the client
// uses for its session, as a test writes an entry under it and expects it to be gone later.
const QString kSessionKey = u"firebase-session/"_qs + EmulatorProject::id();

FirebaseOptions emulatorProject()
{
    return {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"demo-quillbox.local"_qs,
        u"bucket"_qs};
}

QCoro::Task<> wipeEmulatorAccounts()
{
    QNetworkAccessManager network;
    const QUrl url(u"http://"_qs + FirebaseAuthClient::emulatorHost() + u"/emulator/v1/projects/"_qs
        + EmulatorProject::id() + u"/accounts"_qs);
    // Declared after the network manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(network.deleteResource(QNetworkRequest(url)));
    co_await reply.get();
}

// A JWT is three base64url parts joined by dots, header.payload.signature, and section 1 is the
// middle one: "a.b.c" gives "b".
QByteArray payloadOf(const QString &jwt)
{
    return QByteArray::fromBase64(jwt.section(u'.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
}

} // namespace

class TestFirebaseAuthClient : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Waits for the restore to finish, so callers can ask for currentUser() at once.
    std::unique_ptr<FirebaseAuthClient> makeClient()
    {
        auto client = std::make_unique<FirebaseAuthClient>(
            emulatorProject(), SecretStore::system(m_dir.path(), u"session"_qs));
        syncWait(client->restoreSession());
        return client;
    }

private Q_SLOTS:
    void init()
    {
        // QSKIP in init() skips the test about to run, so without an emulator no test body is
        // entered.
        if (FirebaseAuthClient::emulatorHost().isEmpty())
            QSKIP("FIREBASE_AUTH_EMULATOR_HOST is not set: run through ctest, which starts the emulator");
        syncWait(wipeEmulatorAccounts());
        syncWait(makeClient()->signOut()).value();
    }

    void idTokensBelongToTheUserAndRefreshOnDemand()
    {
        auto client = makeClient();
        const AuthUser user
            = syncWait(client->createUserWithEmailAndPassword(u"hana@example.com"_qs, u"hana's secret"_qs))
                  .value();
        const QString first = syncWait(client->idToken()).value();
        QCOMPARE(
            QJsonDocument::fromJson(payloadOf(first)).object().value(QLatin1StringView("user_id")).toString(),
            user.uid);
        QCOMPARE(syncWait(client->idToken()).value(), first); // still fresh: no refresh
        // Passing true asks for a refresh even though the token is fresh. The result is checked
        // for its user, not for being different from the first.
        const QString forced = syncWait(client->idToken(true)).value();
        QCOMPARE(QJsonDocument::fromJson(payloadOf(forced))
                     .object()
                     .value(QLatin1StringView("user_id"))
                     .toString(),
            user.uid);
    }

    // A kept session whose refresh token the service no longer takes ends: nobody is signed in,
    // now or after a restart.
    void rejectedRefreshTokenEndsTheSession()
    {
        // Same folder and name as in makeClient(), so the client made below finds the planted
        // entry.
        auto secrets = SecretStore::system(m_dir.path(), u"session"_qs);
        syncWait(secrets->write(
            kSessionKey, uR"({"uid":"gone-user","email":"gone@example.com","refreshToken":"revoked"})"_qs));
        auto client = makeClient();
        QCOMPARE(client->currentUser()->uid, u"gone-user"_qs);

        // The planted entry holds no ID token, so the client has to use the refresh token, which
        // the service rejects.
        QCOMPARE(syncWait(client->idToken()).code(), ErrorCode::SessionEnded);
        QVERIFY(!client->currentUser());
        QVERIFY(!syncWait(secrets->read(kSessionKey)).has_value());
        QVERIFY(!makeClient()->currentUser());
    }

    void unreachableServiceIsAFailureNotARefusal()
    {
        // Set before the client is made, so that its requests go to a port where nothing is
        // expected to listen.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:1");
        LogCapture log;
        DefaultApp::install(std::make_unique<DefaultApp>(
            DeploymentSettings {.firebase = emulatorProject(), .google = {}, .source = {}}, m_dir.path(),
            DefaultApp::Backends {.auth = makeClient(),
                .googleSignIn = std::make_unique<GoogleSignInClient>(),
                .database = {}}));
        // The user gets only the general text; the cause goes to the log, which must not contain
        // the API key.
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"ivy@example.com"_qs, u"ivy's secret"_qs))),
            u"Failed to login"_qs);
        QVERIFY(log.contains(u"loginWithEmail : cannot reach the authentication service"_qs));
        QVERIFY(!log.contains(u"fake-api-key"_qs));
        // Removes the app while its folder still exists, since m_dir outlives this test.
        DefaultApp::install(nullptr);
        // Without this, anything run later in the process would still be sent to the dead port.
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099");
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestFirebaseAuthClient)
#include "tst_firebase_auth_client.moc"
