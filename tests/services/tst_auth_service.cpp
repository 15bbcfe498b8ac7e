// SPDX-License-Identifier: GPL-3.0-or-later
// The account operations, run as one table against both account services: the embedded one on
// a temporary data folder and Firebase Authentication on its emulator, so the two cannot drift.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/auth/local_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "services/auth_service.h"
#include "support/emulator_project.h"
#include "support/log_capture.h"
#include "support/reset_mail.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

// Puts each account operation through both services by running one test body per backend row. For
// each row, init adds a new data folder and, on a Firebase row, empties the emulator project;
// start then builds an application on that folder and installs it, and the bodies reach it through
// DefaultApp::current() and auth(). Calls are coroutines, so syncWait turns each into a plain
// answer. cleanup uninstalls the application, but folders and used passwords are kept for the
// whole run, because cleanupTestCase searches for those passwords after the last test.
enum class Backend { Embedded, Firebase };
// Lets the enum be a column type: QTest stores each cell as a meta type and QFETCH reads it back
// by that type.
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(ErrorCode)

namespace {

// The client options and the paths of the admin requests both take the id from here, so a wipe or
// a code look-up concerns the project the client talks to.
const QString kProject = EmulatorProject::id();

// The auth client and the deployment settings both get these options, so the application and its
// client name the same project.
FirebaseOptions emulatorProject()
{
    return {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, kProject, u"demo-quillbox.local"_qs,
        u"demo-quillbox.bucket"_qs};
}

// A Google sign-in client whose sign-out fails, as one might when its platform service is gone.
class FailingGoogleSignIn : public GoogleSignInClient
{
public:
    // The failure is an answer and not an exception. Its message is what
    // logoutWhenTheGoogleClientFails looks for in the log.
    QCoro::Task<Result<void>> signOut() override
    {
        co_return Error {ErrorCode::Failed, u"google sign-out failed"_qs};
    }
};

// The parameters are taken by value because the coroutine keeps them in its frame; a reference to
// a temporary could dangle once the request is awaited.
QCoro::Task<QByteArray> emulatorRequest(QByteArray verb, QString path)
{
    // Lives in the coroutine's frame, so it outlasts the request. A manager destroyed earlier
    // would take its running reply with it.
    QNetworkAccessManager network;
    // Nothing is put between host and path, so the path must begin with a slash.
    const QUrl url(u"http://"_qs + FirebaseAuthClient::emulatorHost() + path);
    // The reply is a child of the manager. Declared after it, the reply is destroyed first and
    // leaves the manager's children, so it is deleted once.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(QNetworkRequest(url), verb));
    // Resumes when the reply has finished, so readAll below returns the whole body and not just a
    // first part.
    co_await reply.get();
    co_return reply->readAll();
}

} // namespace

// QtTest runs the private slots by name: a slot ending in _data fills the table of its test, and
// init and cleanup run around each row. The helpers stand before the slots section so that they
// are not taken for tests.
class TestAuthService : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogCapture> m_logCapture; // installed after QtTest's own handler
    // A QTemporaryDir removes its folder when destroyed, so dropping one early would take that
    // test's files out of the final scan.
    std::vector<std::unique_ptr<QTemporaryDir>> m_dataDirs; // kept until the end, for the scan
    QStringList m_passwords; // every password the tests used

    // Passes the text through and notes it on the way, so wrapping a literal where it is used is
    // enough to have it searched for at the end.
    QString password(const char *text)
    {
        const QString p = QString::fromUtf8(text);
        // Many tests use the same password twice, to sign up and to log in; one copy keeps the
        // final scan from repeating itself.
        if (!m_passwords.contains(p))
            m_passwords << p;
        return p;
    }

    // The folder of the latest init, which must have run, as back() needs a non-empty vector. It
    // stays the same within a row, so a second start() finds what the first one left.
    QString dataDir() const { return m_dataDirs.back()->path(); }

    // Builds an application on the current folder without installing it. The Google client is a
    // parameter so that a test can hand in one that fails.
    std::unique_ptr<DefaultApp> makeApp(
        Backend backend, std::unique_ptr<GoogleSignInClient> google = std::make_unique<GoogleSignInClient>())
    {
        if (backend == Backend::Embedded) {
            auto app = syncWait(DefaultApp::create(DeploymentSettings {}, dataDir()));
            // Same database and accounts; only the Google client is the test's.
            DefaultApp::Backends backends {
                .auth = nullptr, .googleSignIn = std::move(google), .database = app->database()};
            // Made in a second step because it takes the database that the backends already hold.
            backends.auth = std::make_unique<LocalAuthClient>(backends.database, dataDir());
            return std::make_unique<DefaultApp>(DeploymentSettings {}, dataDir(), std::move(backends));
        }
        // init opens the secret store under the same name, which is how it can clear a session
        // kept by this client.
        auto auth = std::make_unique<FirebaseAuthClient>(
            emulatorProject(), SecretStore::system(dataDir(), u"session"_qs));
        // Awaited before the application is built, so a user kept from an earlier start is already
        // known at the first isLoggedIn().
        syncWait(auth->restoreSession());
        DeploymentSettings settings;
        settings.firebase = emulatorProject();
        return std::make_unique<DefaultApp>(settings, dataDir(),
            DefaultApp::Backends {
                .auth = std::move(auth), .googleSignIn = std::move(google), .database = {}});
    }

    void start(
        Backend backend, std::unique_ptr<GoogleSignInClient> google = std::make_unique<GoogleSignInClient>())
    {
        // The argument is evaluated first: on a restart the new application is built while the
        // previous one is still installed.
        DefaultApp::install(makeApp(backend, std::move(google)));
    }

    // Belongs to the application installed at the moment of the call, so ask again after each
    // start() and do not keep the reference.
    AuthClient &auth() const { return DefaultApp::current()->auth(); }

    // The one-time code of the latest reset mail sent to `email`.
    QString resetCode(Backend backend, const QString &email)
    {
        // The embedded service leaves its mails as files in the outbox folder, while the emulator
        // lists its codes over HTTP.
        if (backend == Backend::Embedded) {
            // Only the latest mail is looked at. If it went to another address the answer is
            // empty, so a code meant for someone else is not returned.
            const QString text = ResetMail::latest(QDir(dataDir()).filePath(u"outbox"_qs));
            return text.contains(u"To: <"_qs + email + u">"_qs) ? ResetMail::code(text) : QString();
        }
        const QByteArray body
            = syncWait(emulatorRequest("GET", u"/emulator/v1/projects/"_qs + kProject + u"/oobCodes"_qs));
        QString code;
        // The loop runs to the end without a break, so the last entry for the address wins. A body
        // that is not JSON gives an empty array and so an empty code.
        for (const QJsonValue entry :
            QJsonDocument::fromJson(body).object().value(QLatin1StringView("oobCodes")).toArray())
            if (entry[QLatin1StringView("email")].toString() == email)
                code = entry[QLatin1StringView("oobCode")].toString();
        return code;
    }

    // The tags matter: init recognises a row that needs the emulator by the prefix "firebase", so
    // a renamed row would miss its set-up.
    static void backends()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("embedded") << Backend::Embedded;
        QTest::newRow("firebase") << Backend::Firebase;
    }

private Q_SLOTS:
    void initTestCase() { m_logCapture = std::make_unique<LogCapture>(); }

    void init()
    {
        // Comes first, since the secret store opened below already works in dataDir().
        m_dataDirs.push_back(std::make_unique<QTemporaryDir>());
        // The tag is null in a test without rows. Tags such as "firebase: weak password" match as
        // well, because only the prefix counts.
        if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("firebase")) {
            if (FirebaseAuthClient::emulatorHost().isEmpty())
                QSKIP("FIREBASE_AUTH_EMULATOR_HOST is not set: run through ctest, which starts the emulator");
            // Deletes the accounts of the project, so the fixed addresses can be signed up afresh;
            // a leftover one would make the first sign-up fail as a duplicate.
            syncWait(emulatorRequest("DELETE", u"/emulator/v1/projects/"_qs + kProject + u"/accounts"_qs));
            // Forget any session an earlier test kept in the keyring.
            FirebaseAuthClient leftover(emulatorProject(), SecretStore::system(dataDir(), u"session"_qs));
            syncWait(leftover.signOut()).value();
        }
        // Cleared last, so the log a test examines holds nothing from this set-up.
        m_logCapture->clear();
    }

    // Takes the application away but leaves its folder, which m_dataDirs still holds.
    void cleanup() { DefaultApp::install(nullptr); }

    void signUpThenSignIn_data() { backends(); }
    // Signs up, out and in again, and compares the uid to show that the login reached the same
    // account.
    void signUpThenSignIn()
    {
        QFETCH(Backend, backend);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"Ada@Example.com"_qs, password("correct horse 1")))),
            u"Account Created"_qs);
        // Signing up also signs in; no login has been made at this point.
        QVERIFY(syncWait(DefaultApp::current()->authService().isLoggedIn()));
        // A copy, so the uid can still be compared after the logout.
        const std::optional<AuthUser> created = auth().currentUser();
        QVERIFY(created && !created->uid.isEmpty());
        // Lower-cased before comparing, so a service may keep the address as typed or fold its
        // case.
        QCOMPARE(created->email.toLower(), u"ada@example.com"_qs);

        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"logged out"_qs);
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"Ada@Example.com"_qs, password("correct horse 1")))),
            u"Login Successful"_qs);
        QCOMPARE(auth().currentUser()->uid, created->uid);
    }

    void wrongPasswordIsRefusedWithTheServicesText_data() { backends(); }
    // The caller gets one general text, while the service's own reason goes to the log; both are
    // checked.
    void wrongPasswordIsRefusedWithTheServicesText()
    {
        QFETCH(Backend, backend);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"bob@example.com"_qs, password("hunter2hunter2")))),
            u"Account Created"_qs);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"logged out"_qs);
        // Cleared here so that the line found below can only come from the refused login.
        m_logCapture->clear();
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"bob@example.com"_qs, password("hunter3hunter3")))),
            u"Failed to login"_qs);
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
        // The embedded service answers as the hosted one does with e-mail enumeration
        // protection; the emulator still names the cause.
        const QString text
            = backend == Backend::Embedded ? u"INVALID_LOGIN_CREDENTIALS"_qs : u"INVALID_PASSWORD"_qs;
        // The local string named text hides the helper function of that name from its declaration
        // on, so calls of the helper must stand above it.
        QVERIFY2(m_logCapture->contains(u"loginWithEmail : "_qs + text),
            qPrintable(m_logCapture->lines().join(u'\n')));
    }

    void duplicateSignUpFails_data() { backends(); }
    void duplicateSignUpFails()
    {
        QFETCH(Backend, backend);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"carol@example.com"_qs, password("first-secret")))),
            u"Account Created"_qs);
        const QString uid = auth().currentUser()->uid;
        // Another password for a taken address: the refusal must neither replace the account nor
        // sign its user out.
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"carol@example.com"_qs, password("second-secret")))),
            u"Failed to signup"_qs);
        QVERIFY(m_logCapture->contains(u"EMAIL_EXISTS"_qs));
        QCOMPARE(auth().currentUser()->uid, uid); // still the first account, signed in
    }

    // Empty text goes to the service unchanged; whatever it says, the answer is the failure string.
    // Both services' refusals come to the same codes, whatever their texts: the hosted one's
    // are read in one table, the embedded one answers codes of its own.
    void refusalsComeToTheSameCodes_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<ErrorCode>("code");
        // Plain literals, crossed below with both backends: six cases make twelve rows.
        const struct {
            const char *name;
            const char *operation;
            const char *email;
            const char *secret;
            ErrorCode code;
        } rows[] = {
            {"wrong password", "signIn", "dora@example.com", "not her password",
                ErrorCode::InvalidCredentials},
            {"unknown address", "signIn", "nobody@example.com", "any password",
                ErrorCode::InvalidCredentials},
            {"address taken", "signUp", "dora@example.com", "another secret", ErrorCode::EmailExists},
            {"weak password", "signUp", "erin@example.com", "short", ErrorCode::WeakPassword},
            {"malformed address", "signUp", "not an address", "long enough", ErrorCode::InvalidEmail},
            {"wrong reset code", "reset", "", "new password 9", ErrorCode::ResetCodeInvalid},
        };
        // The tag becomes the front part of the row's name, where init looks for it.
        for (const auto &[tag, backend] :
            {std::pair {"embedded", Backend::Embedded}, std::pair {"firebase", Backend::Firebase}})
            for (const auto &row : rows)
                QTest::addRow("%s: %s", tag, row.name)
                    << backend << QString::fromLatin1(row.operation) << QString::fromLatin1(row.email)
                    << password(row.secret) << row.code;
    }
    void refusalsComeToTheSameCodes()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, secret);
        QFETCH(ErrorCode, code);
        start(backend);
        // The account that "wrong password" and "address taken" rely on; it is made anew for each
        // row, since init has started from nothing.
        syncWait(auth().createUserWithEmailAndPassword(u"dora@example.com"_qs, password("dora's secret 1")))
            .value();
        // Signing up has signed the user in, so this lets the operation under test start with
        // nobody signed in.
        syncWait(auth().signOut()).value();
        // Generic because the operations answer with different result types. Success becomes an
        // empty optional, so an operation that was wrongly accepted cannot equal the expected
        // code.
        const auto codeOf
            = [](const auto &answer) { return answer ? std::optional<ErrorCode>() : answer.code(); };
        std::optional<ErrorCode> answered;
        // The operation column selects the call. Anything but signIn and signUp is a reset, which
        // ignores the e-mail and sends a made-up code.
        if (operation == u"signIn"_qs)
            answered = codeOf(syncWait(auth().signInWithEmailAndPassword(email, secret)));
        else if (operation == u"signUp"_qs)
            answered = codeOf(syncWait(auth().createUserWithEmailAndPassword(email, secret)));
        else
            answered = codeOf(syncWait(auth().confirmPasswordReset(u"NOT-A-CODE-EVER-ISSUED"_qs, secret)));
        QCOMPARE(answered, std::optional(code));
    }

    void emptyInputsAnswerWithTheFailureString_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // Four inputs for each backend, eight rows in all.
        for (const auto &[tag, backend] :
            {std::pair {"embedded", Backend::Embedded}, std::pair {"firebase", Backend::Firebase}}) {
            QTest::addRow("%s: empty e-mail", tag) << backend << QString() << u"long enough 1"_qs;
            QTest::addRow("%s: empty password", tag) << backend << u"dave@example.com"_qs << QString();
            QTest::addRow("%s: both empty", tag) << backend << QString() << QString();
            QTest::addRow("%s: malformed e-mail", tag)
                << backend << u"dave at example"_qs << u"long enough 1"_qs;
        }
    }
    void emptyInputsAnswerWithTheFailureString()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, email);
        // Hides the helper password() inside this body; the text comes from the table.
        QFETCH(QString, password);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(email, password))),
            u"Failed to signup"_qs);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(email, password))),
            u"Failed to login"_qs);
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
        // Only the rows without an address ask for a reset; what a malformed or unknown address
        // gets is left open here.
        if (email.isEmpty())
            QCOMPARE(text(syncWait(DefaultApp::current()->authService().forgotPassword(email))),
                u"Failed to sent password reset link"_qs);
    }

    void passwordResetSetsANewPasswordOnce_data() { backends(); }
    void passwordResetSetsANewPasswordOnce()
    {
        QFETCH(Backend, backend);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"erin@example.com"_qs, password("old password 1")))),
            u"Account Created"_qs);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"logged out"_qs);

        QCOMPARE(text(syncWait(DefaultApp::current()->authService().forgotPassword(u"erin@example.com"_qs))),
            u"Password reset link sent to your email!"_qs);
        const QString code = resetCode(backend, u"erin@example.com"_qs);
        // Stops here when no code was found, before an empty one is sent and refused for another
        // reason.
        QVERIFY(!code.isEmpty());
        const PasswordChange change = syncWait(
            DefaultApp::current()->authService().confirmPasswordReset(code, password("new password 2")));
        // No address is passed in, so the one in the answer shows that the code alone led to the
        // account.
        QCOMPARE(change.outcome, AuthOutcome::PasswordChanged);
        QCOMPARE(change.email, u"erin@example.com"_qs);

        // The old password is tried first, while nobody is signed in; then the new one must work.
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"erin@example.com"_qs, password("old password 1")))),
            u"Failed to login"_qs);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"erin@example.com"_qs, password("new password 2")))),
            u"Login Successful"_qs);
        // A second use: the embedded service knows the code was used; the hosted one has
        // forgotten it.
        QCOMPARE(
            syncWait(DefaultApp::current()->authService().confirmPasswordReset(code, password("third one 3")))
                .outcome,
            backend == Backend::Embedded ? AuthOutcome::ResetCodeUsed : AuthOutcome::ResetCodeWrong);
    }

    void logoutWhenTheGoogleClientFails_data() { backends(); }
    void logoutWhenTheGoogleClientFails()
    {
        QFETCH(Backend, backend);
        start(backend, std::make_unique<FailingGoogleSignIn>());
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"frank@example.com"_qs, password("frank's secret")))),
            u"Account Created"_qs);
        // The logout reports the failure, yet the account itself is signed out, as the last check
        // shows: a failing Google client must not keep the session alive.
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"Failed to logout"_qs);
        QVERIFY(m_logCapture->contains(u"logout : google sign-out failed"_qs));
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
    }

    void logoutWithNobodySignedIn_data() { backends(); }
    void logoutWithNobodySignedIn()
    {
        QFETCH(Backend, backend);
        start(backend);
        // Logging out twice in a row is thus harmless to a caller, who gets the usual answer.
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"logged out"_qs);
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
    }

    // A new process on the same data folder (and keyring) starts signed in, until sign-out.
    void signedInUserSurvivesARestart_data() { backends(); }
    void signedInUserSurvivesARestart()
    {
        QFETCH(Backend, backend);
        start(backend);
        QCOMPARE(text(syncWait(DefaultApp::current()->authService().createAccountWithEmail(
                     u"grace@example.com"_qs, password("grace's secret")))),
            u"Account Created"_qs);
        // Copied out, because the next start() replaces the application the user came from.
        const AuthUser user = *auth().currentUser();

        // No init runs in between, so this instance opens the same folder.
        start(backend); // the earlier instance is gone
        QVERIFY(syncWait(DefaultApp::current()->authService().isLoggedIn()));
        QCOMPARE(*auth().currentUser(), user);
        if (backend == Backend::Firebase) {
            // The kept refresh token still buys ID tokens.
            auto &firebase = static_cast<FirebaseAuthClient &>(auth());
            // The unchecked cast holds because makeApp gives this backend a FirebaseAuthClient.
            QVERIFY(!syncWait(firebase.idToken()).value().isEmpty());
        }

        QCOMPARE(text(syncWait(DefaultApp::current()->authService().logout())), u"logged out"_qs);
        // A third instance shows that the logout also removed the kept session and not only the
        // one in memory.
        start(backend);
        QVERIFY(!syncWait(DefaultApp::current()->authService().isLoggedIn()));
    }

    // Nothing any test did left a password in the developer log or in a file it wrote.
    void cleanupTestCase()
    {
        // With an empty list the loops below would check nothing and still pass.
        QVERIFY(!m_passwords.isEmpty());
        const QStringList log = m_logCapture->lines();
        for (const QString &pw : std::as_const(m_passwords)) {
            for (const QString &line : log)
                QVERIFY2(!line.contains(pw), qPrintable(u"a password reached the log: "_qs + line));
            for (const auto &dir : m_dataDirs) {
                // Hidden files and subfolders are included, so files such as those in the outbox
                // are read too.
                QDirIterator files(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (files.hasNext()) {
                    QFile file(files.next());
                    // A file that cannot be opened fails the test; skipping it would leave it
                    // unsearched.
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    const QByteArray bytes = file.readAll();
                    // Compares raw bytes with the password's UTF-8 form, so binary files are
                    // searched the same way as text.
                    QVERIFY2(
                        !bytes.contains(pw.toUtf8()), qPrintable(u"a password is in "_qs + file.fileName()));
                }
            }
        }
    }
};

// The class has Q_OBJECT in a source file, so the code moc generates for it is included below.
QUILLBOX_TEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
