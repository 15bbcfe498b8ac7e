// SPDX-License-Identifier: GPL-3.0-or-later
// What the embedded account service adds to the shared account behaviours: how it stores
// accounts, how it answers without revealing which accounts exist, and its reset mail.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/local_auth_client.h"
#include "platform/auth/password_hasher.h"
#include "platform/crypto/jwt.h"
#include "platform/store/sqlite_database.h"
#include "support/reset_mail.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The service's text of a refusal, or nothing when the operation succeeded.
template<typename T> QString refusal(QCoro::Task<Result<T>> task)
{
    const Result<T> answer = syncWait(std::move(task));
    return answer ? QString() : answer.message();
}

// The service's text of a refusal, or nothing, once the operation has answered.
template<typename T> QCoro::Task<QString> refusalOf(QCoro::Task<Result<T>> task)
{
    const Result<T> answer = co_await std::move(task);
    co_return answer ? QString() : answer.message();
}

// A token of this header and an empty payload, with a signature of no value.
QString unsignedToken(const QJsonObject &header)
{
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(QJsonDocument(header).toJson(QJsonDocument::Compact)) + u'.' + part("{}") + u".c2ln"_qs;
}

} // namespace

class TestLocalAuthClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DefaultApp> m_app;

    LocalAuthClient &client() const { return static_cast<LocalAuthClient &>(m_app->auth()); }

    QStringList outbox() const { return QDir(client().outboxDir()).entryList(QDir::Files); }

    // Sends a reset mail to `email` and answers the code in the one new mail of the outbox.
    QString requestCode(const QString &email)
    {
        const QStringList before = outbox();
        syncWait(client().sendPasswordResetEmail(email)).value();
        QStringList added = outbox();
        for (const QString &old : before)
            added.removeAll(old);
        if (added.size() != 1)
            return {};
        m_latestMail = QDir(client().outboxDir()).filePath(added.first());
        QFile mail(m_latestMail);
        if (!mail.open(QIODevice::ReadOnly))
            return {};
        return ResetMail::code(QString::fromUtf8(mail.readAll()));
    }

    QString m_latestMail;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
        syncWait(
            client().createUserWithEmailAndPassword(u"Ada.Lovelace@Example.COM"_qs, u"analytical engine"_qs))
            .value();
        syncWait(client().signOut()).value();
    }

    void cleanup() { m_app.reset(); }

    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");

        const QString known = u"ada.lovelace@example.com"_qs;
        QTest::newRow("sign-up, taken in another case")
            << u"signUp"_qs << known << u"another one"_qs << u"EMAIL_EXISTS"_qs;
        QTest::newRow("sign-up, short password")
            << u"signUp"_qs << u"new@example.com"_qs << u"12345"_qs
            << u"WEAK_PASSWORD : Password should be at least 6 characters"_qs;
        QTest::newRow("sign-up, no domain")
            << u"signUp"_qs << u"new@"_qs << u"long enough"_qs << u"INVALID_EMAIL"_qs;
        QTest::newRow("sign-up, two @")
            << u"signUp"_qs << u"a@b@example.com"_qs << u"long enough"_qs << u"INVALID_EMAIL"_qs;
        QTest::newRow("sign-up, line break") << u"signUp"_qs << u"new@example.com\r\nBcc: x@y.z"_qs
                                             << u"long enough"_qs << u"INVALID_EMAIL"_qs;
        // Unknown address and wrong password answer alike.
        QTest::newRow("sign-in, wrong password")
            << u"signIn"_qs << known << u"difference engine"_qs << u"INVALID_LOGIN_CREDENTIALS"_qs;
        QTest::newRow("sign-in, unknown address")
            << u"signIn"_qs << u"nobody@example.com"_qs << u"analytical engine"_qs
            << u"INVALID_LOGIN_CREDENTIALS"_qs;
        QTest::newRow("sign-in, empty password")
            << u"signIn"_qs << known << QString() << u"MISSING_PASSWORD"_qs;
    }

    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const QString answer = operation == u"signUp"_qs
            ? refusal(client().createUserWithEmailAndPassword(email, password))
            : refusal(client().signInWithEmailAndPassword(email, password));
        QCOMPARE(answer, message);
        QVERIFY(!client().currentUser());
    }

    void accountsAreStoredAsTyped_withAnArgon2idHash()
    {
        const AuthUser user = syncWait(
            client().signInWithEmailAndPassword(u"ADA.LOVELACE@example.com"_qs, u"analytical engine"_qs))
                                  .value();
        QCOMPARE(user.email, u"Ada.Lovelace@Example.COM"_qs);
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9]{28}$"_qs).match(user.uid).hasMatch());

        SqliteDatabase::Statement row(*m_app->database(), "SELECT password_hash FROM accounts WHERE uid = ?");
        row.bind(1, user.uid);
        QVERIFY(row.next());
        QVERIFY(row.text(0).startsWith(u"$argon2id$"_qs));
    }

    void resetForAnUnknownAddressSucceedsAndWritesNothing()
    {
        syncWait(client().sendPasswordResetEmail(u"nobody@example.com"_qs)).value();
        QVERIFY(outbox().isEmpty());
    }

    void resetMailIsAPrivateMessageWithOnlyTheLatestCodeWorking()
    {
        const QString first = requestCode(u"ada.lovelace@example.com"_qs);
        const QString second = requestCode(u"ada.lovelace@example.com"_qs);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

        QFile mail(m_latestMail);
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(mail.readAll());
        for (const QString &header : {u"From: "_qs, u"To: <Ada.Lovelace@Example.COM>"_qs, u"Subject: "_qs,
                 u"Date: "_qs, u"Message-ID: <"_qs})
            QVERIFY2(text.contains(u"\r\n"_qs + header) || text.startsWith(header), qPrintable(header));
        QVERIFY(text.contains(u"\r\n\r\n"_qs)); // headers, blank line, body
#ifdef Q_OS_UNIX
        QCOMPARE(mail.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif

        QCOMPARE(refusal(client().confirmPasswordReset(first, u"new password"_qs)), u"INVALID_OOB_CODE"_qs);
        QCOMPARE(refusal(client().confirmPasswordReset(second.toLower(), u"short"_qs)),
            u"WEAK_PASSWORD : Password should be at least 6 characters"_qs);
        QVERIFY(syncWait(client().awaitsResetCode()));
        // Case and blanks anywhere are ignored: the code typed in groups, with the mail's indent.
        QString grouped = u"  "_qs;
        for (qsizetype at = 0; at < second.size(); at += 4)
            grouped += second.mid(at, 4).toLower() + u' ';
        QCOMPARE(syncWait(client().confirmPasswordReset(grouped, u"new password"_qs)).value(),
            u"Ada.Lovelace@Example.COM"_qs); // the account's address, as it was given
        QVERIFY(!syncWait(client().awaitsResetCode()));
        QCOMPARE(refusal(client().confirmPasswordReset(second, u"other password"_qs)), u"USED_OOB_CODE"_qs);
        syncWait(client().signInWithEmailAndPassword(u"ada.lovelace@example.com"_qs, u"new password"_qs))
            .value();
    }

    void resetCodeExpires()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        client().setClock([&now] { return now; });
        const QString code = requestCode(u"ada.lovelace@example.com"_qs);
        QVERIFY(!code.isEmpty());
        QVERIFY(syncWait(client().awaitsResetCode()));
        now = now.addSecs(LocalAuthClient::kResetCodeLifetimeSeconds + 1);
        QVERIFY(!syncWait(client().awaitsResetCode()));
        // Expired, and still expired on a second try: it never becomes "wrong".
        QCOMPARE(refusal(client().confirmPasswordReset(code, u"new password"_qs)), u"EXPIRED_OOB_CODE"_qs);
        QCOMPARE(refusal(client().confirmPasswordReset(code, u"new password"_qs)), u"EXPIRED_OOB_CODE"_qs);
        syncWait(client().signInWithEmailAndPassword(u"ada.lovelace@example.com"_qs, u"analytical engine"_qs))
            .value();
    }

    // A data file of the release before used codes were kept: it opens, and the code it was
    // waiting on still works, once.
    void resetCodeFromAnEarlierFileWorksOnce()
    {
        const QString code = requestCode(u"ada.lovelace@example.com"_qs);
        QVERIFY(!code.isEmpty());
        m_app.reset();
        const QString file = m_dir->filePath(u"quillbox.sqlite3"_qs);
        {
            SqliteDatabase earlier(file);
            earlier.exec("ALTER TABLE password_resets DROP COLUMN used_at");
            earlier.setUserVersion(2);
        }
        m_app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
        QVERIFY(syncWait(client().awaitsResetCode()));
        QCOMPARE(syncWait(client().confirmPasswordReset(code, u"new password"_qs)).value(),
            u"Ada.Lovelace@Example.COM"_qs);
        QCOMPARE(refusal(client().confirmPasswordReset(code, u"new password"_qs)), u"USED_OOB_CODE"_qs);
        syncWait(client().signInWithEmailAndPassword(u"ada.lovelace@example.com"_qs, u"new password"_qs))
            .value();
    }

    // Each operation waits for the file off the event loop: while another connection (the
    // command-line tool, say) holds the file's write lock, the operation is under way, hashing
    // included, and the loop keeps turning; once the loop itself lets the lock go, the operation
    // completes. Run on the loop's thread, its statement would hold the loop until SQLite gave
    // up waiting, and fail.
    void operationsWaitForTheFileOffTheEventLoop_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"sign-in", "sign-up", "reset mail", "reset code", "sign-out"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    void operationsWaitForTheFileOffTheEventLoop()
    {
        QFETCH(QString, operation);
        const QString known = u"ada.lovelace@example.com"_qs;
        const QString code = operation == u"reset code"_qs ? requestCode(known) : QString();
        if (operation == u"sign-out"_qs)
            syncWait(client().signInWithEmailAndPassword(known, u"analytical engine"_qs)).value();
        SqliteDatabase other(m_dir->filePath(u"quillbox.sqlite3"_qs));
        std::optional<SqliteDatabase::Transaction> writeLock;
        writeLock.emplace(other);

        QElapsedTimer held;
        held.start();
        QCoro::Task<QString> answering = operation == u"sign-in"_qs
            ? refusalOf(client().signInWithEmailAndPassword(known, u"analytical engine"_qs))
            : operation == u"sign-up"_qs
            ? refusalOf(client().createUserWithEmailAndPassword(u"new@example.com"_qs, u"long enough"_qs))
            : operation == u"reset mail"_qs ? refusalOf(client().sendPasswordResetEmail(known))
            : operation == u"reset code"_qs
            ? refusalOf(client().confirmPasswordReset(code, u"new password"_qs))
            : refusalOf(client().signOut());
        // A second, long enough for the hashing and well short of SQLite's five of waiting.
        int turns = 0;
        while (held.elapsed() < 1000) {
            QTest::qWait(10);
            ++turns;
            if (answering.isReady())
                QFAIL(qPrintable(u"answered while the file was locked, after %1 ms and %2 turns: \"%3\""_qs
                                     .arg(held.elapsed())
                                     .arg(turns)
                                     .arg(syncWait(std::move(answering)))));
        }
        writeLock.reset();
        QCOMPARE(syncWait(std::move(answering)), QString());
        const bool signsIn = operation == u"sign-in"_qs || operation == u"sign-up"_qs;
        QCOMPARE(client().currentUser().has_value(), signsIn);
    }

    // The decoy that an unknown address is checked against costs what a real hash costs: the
    // same algorithm and limits, ready without hashing anything, and matched by no password.
    void decoyHashCostsWhatARealHashCosts()
    {
        SqliteDatabase::Statement row(*m_app->database(), "SELECT password_hash FROM accounts");
        QVERIFY(row.next());
        const QString real = row.text(0);
        const QString decoy = PasswordHasher::decoyHash();
        QCOMPARE(decoy.section(u'$', 0, 3), real.section(u'$', 0, 3));
        QCOMPARE(decoy.size(), real.size());
        QCOMPARE(PasswordHasher::decoyHash(), decoy);
        QCOMPARE(syncWait(PasswordHasher::verify(decoy, QString())), PasswordHasher::Verdict::Mismatch);
    }

    void googleCredentialIsNotTakenUnverified()
    {
        QVERIFY(refusal(client().signInWithGoogleCredential(u"header.payload.signature"_qs, u"token"_qs))
                    .startsWith(u"INVALID_IDP_RESPONSE : "_qs));
        QVERIFY(!client().currentUser());
    }

    // The issuer's keys decide which tokens verify: they are not fetched over plain http from
    // another machine.
    void googleKeysComeOverHttps()
    {
        m_app.reset();
        DeploymentSettings settings;
        settings.google.clientId = u"client"_qs;
        settings.google.keysUrl = u"http://keys.example/certs"_qs;
        m_app = syncWait(DefaultApp::create(settings, m_dir->path()));
        const QString token = unsignedToken({{u"alg"_qs, u"RS256"_qs}});
        QCOMPARE(refusal(client().signInWithGoogleCredential(token, u"token"_qs)),
            u"INVALID_IDP_RESPONSE : the issuer's keys address is not https"_qs);
    }

    // With an exponent of 1 the "signature" is the padded digest itself, which anyone can write
    // down; such keys, and even exponents, verify nothing.
    void untrustworthyRsaKeysVerifyNothing_data()
    {
        QTest::addColumn<QByteArray>("exponent");
        QTest::newRow("1") << QByteArray("\x01", 1);
        QTest::newRow("even") << QByteArray("\x01\x00\x00", 3);
        QTest::newRow("over 256 bits") << QByteArray(33, '\x01');
    }

    void untrustworthyRsaKeysVerifyNothing()
    {
        QFETCH(QByteArray, exponent);
        const QString input = u"eyJhbGciOiJSUzI1NiJ9.e30"_qs; // {"alg":"RS256"}.{}
        // EMSA-PKCS1-v1_5 of the input's SHA-256 for a 2048-bit modulus.
        const QByteArray digestInfo = QByteArray::fromHex("3031300d060960864801650304020105000420")
            + QCryptographicHash::hash(input.toLatin1(), QCryptographicHash::Sha256);
        const QByteArray encoded = QByteArray("\x00\x01", 2) + QByteArray(256 - 3 - digestInfo.size(), '\xff')
            + QByteArray(1, '\0') + digestInfo;
        const QString text = input + u'.'
            + QString::fromLatin1(
                encoded.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const auto token = JsonWebToken::parse(text);
        QVERIFY(token);
        const QByteArray modulus(256, '\xff'); // odd and 2048 bits, larger than the encoding
        QVERIFY(!token->verifyRs256(modulus, exponent));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestLocalAuthClient)
#include "tst_local_auth_client.moc"
