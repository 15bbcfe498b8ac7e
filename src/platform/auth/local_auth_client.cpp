// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/local_auth_client.h"

#include "platform/app_paths.h"
#include "platform/auth/google_id_token.h"
#include "platform/auth/password_hasher.h"
#include "platform/auth/reset_outbox.h"
#include "platform/crypto/secure_random.h"
#include "platform/devlog.h"
#include "platform/store/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace {

const QString kInvalidEmail = QStringLiteral("INVALID_EMAIL");
const QString kMissingPassword = QStringLiteral("MISSING_PASSWORD");
const QString kWeakPassword = QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters");
const QString kInvalidCredentials = QStringLiteral("INVALID_LOGIN_CREDENTIALS");
const QString kEmailExists = QStringLiteral("EMAIL_EXISTS");
const QString kInvalidCode = QStringLiteral("INVALID_OOB_CODE");
const QString kExpiredCode = QStringLiteral("EXPIRED_OOB_CODE");
const QString kUsedCode = QStringLiteral("USED_OOB_CODE");

constexpr int kMinPasswordLength = 6;
constexpr int kUidLength = 28;
constexpr int kResetCodeLength = 24;
const QString kUidAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
// No look-alike characters: the code is typed from a mail.
const QString kCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// The shape the hosted service accepts: one "@" between a non-empty local part and a domain
// of dot-separated labels, nothing blank or invisible anywhere.
bool isValidEmail(const QString &email)
{
    if (email.isEmpty() || email.size() > 254)
        return false;
    for (const QChar c : email)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    const qsizetype at = email.indexOf(u'@');
    if (at <= 0 || at != email.lastIndexOf(u'@') || at > 64)
        return false;
    const QString domain = email.mid(at + 1);
    if (domain.isEmpty() || domain.startsWith(u'.') || domain.endsWith(u'.')
        || domain.contains(QStringLiteral("..")))
        return false;
    return true;
}

QString emailKey(const QString &email)
{
    return email.toCaseFolded();
}

QByteArray codeHash(const QString &code)
{
    // Codes are compared ignoring case and every blank: a code typed in groups, or pasted with
    // the mail's indent, is the same code.
    QString letters;
    letters.reserve(code.size());
    for (const QChar c : code)
        if (!c.isSpace())
            letters += c.toUpper();
    return QCryptographicHash::hash(letters.toUtf8(), QCryptographicHash::Sha256);
}

std::optional<Error> refusedNewPassword(const QString &password)
{
    if (password.isEmpty())
        return Error {ErrorCode::MissingPassword, kMissingPassword};
    if (password.size() < kMinPasswordLength)
        return Error {ErrorCode::WeakPassword, kWeakPassword};
    return std::nullopt;
}

Error closed()
{
    return Error {ErrorCode::Failed, QStringLiteral("INTERNAL_ERROR : the account service was closed")};
}

// The account file's statements throw (SqliteError), as does writing the reset mail: the client
// answers with what went wrong.
template<typename T> QCoro::Task<Result<T>> answered(QCoro::Task<Result<T>> work)
{
    try {
        co_return co_await std::move(work);
    } catch (const SqliteError &error) {
        co_return Error {ErrorCode::StoreUnavailable, QString::fromStdString(error.what())};
    } catch (const std::exception &error) {
        co_return errorOf(error);
    }
}

struct StoredAccount {
    QString uid;
    QString email;
    QString hash;
};

std::optional<StoredAccount> findAccount(SqliteDatabase &db, const QString &email)
{
    SqliteDatabase::Statement query(db, "SELECT uid, email, password_hash FROM accounts WHERE email_key = ?");
    query.bind(1, emailKey(email));
    if (!query.next())
        return std::nullopt;
    return StoredAccount {query.text(0), query.text(1), query.isNull(2) ? QString() : query.text(2)};
}

void rememberSession(SqliteDatabase &db, const QString &uid)
{
    SqliteDatabase::Statement(db,
        "INSERT INTO session(slot, uid) VALUES (1, ?) "
        "ON CONFLICT(slot) DO UPDATE SET uid = excluded.uid")
        .bind(1, uid)
        .run();
}

} // namespace

LocalAuthClient::LocalAuthClient(
    std::shared_ptr<SqliteDatabase> db, const QString &dataDir, GoogleSignInOptions google, QObject *parent)
    : AuthClient(parent)
    , m_db(std::move(db))
    , m_outbox(QDir(dataDir).filePath(QStringLiteral("outbox")))
    , m_google(std::move(google))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    SqliteDatabase::Statement query(
        *m_db, "SELECT a.uid, a.email FROM session s JOIN accounts a ON a.uid = s.uid");
    if (query.next())
        m_current = AuthUser {query.text(0), query.text(1)};
}

LocalAuthClient::~LocalAuthClient() = default;

std::optional<AuthUser> LocalAuthClient::currentUser() const
{
    return m_current;
}

void LocalAuthClient::setCurrent(std::optional<AuthUser> user)
{
    if (user == m_current)
        return;
    m_current = std::move(user);
    Q_EMIT currentUserChanged();
}

QString LocalAuthClient::outboxDir() const
{
    return m_outbox.dir();
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::signInWithEmailAndPassword(QString email, QString password)
{
    return answered(signInWith(email, password));
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::signInWith(QString email, QString password)
{
    if (!isValidEmail(email))
        co_return Error {ErrorCode::InvalidEmail, kInvalidEmail};
    if (password.isEmpty())
        co_return Error {ErrorCode::MissingPassword, kMissingPassword};

    const std::optional<StoredAccount> account = findAccount(*m_db, email);
    // An unknown address costs the same hash check as a wrong password, so neither the answer
    // nor its timing tells which addresses have an account.
    const QString hash = account && !account->hash.isEmpty() ? account->hash : PasswordHasher::decoyHash();
    QPointer self(this);
    const PasswordHasher::Verdict verdict = co_await PasswordHasher::verify(hash, password);
    if (!self)
        co_return closed();
    if (!account || account->hash.isEmpty() || verdict == PasswordHasher::Verdict::Mismatch)
        co_return Error {ErrorCode::InvalidCredentials, kInvalidCredentials};

    if (verdict == PasswordHasher::Verdict::MatchNeedsRehash) {
        const QString upgraded = co_await PasswordHasher::hash(password);
        if (self)
            SqliteDatabase::Statement(*m_db, "UPDATE accounts SET password_hash = ? WHERE uid = ?")
                .bind(1, upgraded)
                .bind(2, account->uid)
                .run();
    }
    if (!self)
        co_return closed();
    rememberSession(*m_db, account->uid);
    AuthUser user {account->uid, account->email};
    setCurrent(user);
    co_return user;
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::createUserWithEmailAndPassword(QString email, QString password)
{
    return answered(createUser(email, password));
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::createUser(QString email, QString password)
{
    if (!isValidEmail(email))
        co_return Error {ErrorCode::InvalidEmail, kInvalidEmail};
    if (auto refused = refusedNewPassword(password))
        co_return *refused;
    if (findAccount(*m_db, email))
        co_return Error {ErrorCode::EmailExists, kEmailExists};

    QPointer self(this);
    const QString hash = co_await PasswordHasher::hash(password);
    if (!self)
        co_return closed();

    AuthUser user {SecureRandom::string(kUidLength, kUidAlphabet), email};
    {
        SqliteDatabase::Transaction transaction(*m_db);
        // Checked again inside the write lock: another process may have created it meanwhile.
        if (findAccount(*m_db, email))
            co_return Error {ErrorCode::EmailExists, kEmailExists};
        SqliteDatabase::Statement(*m_db,
            "INSERT INTO accounts(uid, email, email_key, password_hash, created_at) "
            "VALUES (?, ?, ?, ?, ?)")
            .bind(1, user.uid)
            .bind(2, email)
            .bind(3, emailKey(email))
            .bind(4, hash)
            .bind(5, m_clock().toSecsSinceEpoch())
            .run();
        rememberSession(*m_db, user.uid);
        transaction.commit();
    }
    setCurrent(user);
    co_return user;
}

QCoro::Task<Result<void>> LocalAuthClient::sendPasswordResetEmail(QString email)
{
    return answered(mailResetCode(email));
}

QCoro::Task<Result<void>> LocalAuthClient::mailResetCode(QString email)
{
    if (!isValidEmail(email))
        co_return Error {ErrorCode::InvalidEmail, kInvalidEmail};
    const std::optional<StoredAccount> account = findAccount(*m_db, email);
    if (!account) {
        // Answered as for a known address: the reply must not reveal which addresses have one.
        qCInfo(lcDev) << "password reset requested for an address without an account; no mail written";
        co_return {};
    }

    const QDateTime now = m_clock();
    const QDateTime expires = now.addSecs(kResetCodeLifetimeSeconds);
    const QString code = SecureRandom::string(kResetCodeLength, kCodeAlphabet);

    Result<std::unique_ptr<QSaveFile>> mail = m_outbox.write(account->email, code, now, expires);
    if (!mail)
        co_return mail.error();

    SqliteDatabase::Transaction transaction(*m_db);
    // Only the latest code of an account works (a code used before goes with the others).
    SqliteDatabase::Statement(*m_db, "DELETE FROM password_resets WHERE uid = ?").bind(1, account->uid).run();
    SqliteDatabase::Statement(
        *m_db, "INSERT INTO password_resets(code_hash, uid, expires_at) VALUES (?, ?, ?)")
        .bind(1, codeHash(code))
        .bind(2, account->uid)
        .bind(3, expires.toSecsSinceEpoch())
        .run();
    if (!(*mail)->commit())
        co_return Error {
            ErrorCode::Failed, QStringLiteral("cannot write the reset mail: ") + (*mail)->errorString()};
    transaction.commit();
    co_return {};
}

QCoro::Task<Result<QString>> LocalAuthClient::confirmPasswordReset(QString code, QString newPassword)
{
    return answered(resetPassword(code, newPassword));
}

QCoro::Task<Result<QString>> LocalAuthClient::resetPassword(QString code, QString newPassword)
{
    if (auto refused = refusedNewPassword(newPassword))
        co_return *refused;
    QPointer self(this);
    const QString hash = co_await PasswordHasher::hash(newPassword);
    if (!self)
        co_return closed();

    SqliteDatabase::Transaction transaction(*m_db);
    // Marking the code used and using it is one step, so it works once even across processes.
    const qint64 now = m_clock().toSecsSinceEpoch();
    const QByteArray key = codeHash(code);
    SqliteDatabase::Statement take(*m_db,
        "SELECT r.uid, r.expires_at, r.used_at, a.email FROM password_resets r "
        "JOIN accounts a ON a.uid = r.uid WHERE r.code_hash = ?");
    take.bind(1, key);
    if (!take.next())
        co_return Error {ErrorCode::ResetCodeInvalid, kInvalidCode};
    const QString uid = take.text(0);
    const QString email = take.text(3);
    if (!take.isNull(2))
        co_return Error {ErrorCode::ResetCodeUsed, kUsedCode};
    if (take.integer(1) <= now)
        co_return Error {ErrorCode::ResetCodeExpired, kExpiredCode};
    SqliteDatabase::Statement(*m_db, "UPDATE password_resets SET used_at = ? WHERE code_hash = ?")
        .bind(1, now)
        .bind(2, key)
        .run();
    SqliteDatabase::Statement(*m_db, "UPDATE accounts SET password_hash = ? WHERE uid = ?")
        .bind(1, hash)
        .bind(2, uid)
        .run();
    transaction.commit();
    co_return email;
}

bool LocalAuthClient::awaitsResetCode() const
{
    try {
        SqliteDatabase::Statement pending(
            *m_db, "SELECT 1 FROM password_resets WHERE used_at IS NULL AND expires_at > ? LIMIT 1");
        pending.bind(1, m_clock().toSecsSinceEpoch());
        return pending.next();
    } catch (const SqliteError &error) {
        qCWarning(lcDev) << "awaitsResetCode :" << error.what();
        return false;
    }
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::signInWithGoogleCredential(
    QString idToken, QString accessToken)
{
    return answered(signInWithGoogle(idToken, accessToken));
}

QCoro::Task<Result<AuthUser>> LocalAuthClient::signInWithGoogle(QString idToken, QString accessToken)
{
    Q_UNUSED(accessToken); // the ID token alone identifies the user; the access token is Google's
    QPointer self(this);
    const Result<QJsonObject> verified = co_await GoogleIdToken::verify(idToken, m_google, m_clock);
    if (!self)
        co_return closed();
    if (!verified)
        co_return verified.error();
    const QJsonObject &claims = verified.value();
    const QString subject = claims.value(QLatin1StringView("sub")).toString();
    const QString email = claims.value(QLatin1StringView("email")).toString();
    const bool emailVerified = claims.value(QLatin1StringView("email_verified")).toBool();

    AuthUser user;
    SqliteDatabase::Transaction transaction(*m_db);
    SqliteDatabase::Statement bySubject(*m_db, "SELECT uid, email FROM accounts WHERE google_subject = ?");
    bySubject.bind(1, subject);
    if (bySubject.next()) {
        user = AuthUser {bySubject.text(0), bySubject.text(1)};
    } else {
        // An address Google has verified joins the account that has it; any other makes a new
        // account, so nobody takes over an account by naming its address.
        const std::optional<StoredAccount> existing
            = emailVerified && isValidEmail(email) ? findAccount(*m_db, email) : std::nullopt;
        if (existing) {
            SqliteDatabase::Statement(*m_db, "UPDATE accounts SET google_subject = ? WHERE uid = ?")
                .bind(1, subject)
                .bind(2, existing->uid)
                .run();
            user = AuthUser {existing->uid, existing->email};
        } else {
            user = AuthUser {SecureRandom::string(kUidLength, kUidAlphabet), email};
            // The address is kept for display; the lookup key stays unique per Google account.
            SqliteDatabase::Statement(*m_db,
                "INSERT INTO accounts(uid, email, email_key, password_hash, created_at, google_subject) "
                "VALUES (?, ?, ?, NULL, ?, ?)")
                .bind(1, user.uid)
                .bind(2, email)
                .bind(3, QString(QStringLiteral("google:") + subject))
                .bind(4, m_clock().toSecsSinceEpoch())
                .bind(5, subject)
                .run();
        }
    }
    rememberSession(*m_db, user.uid);
    transaction.commit();
    setCurrent(user);
    co_return user;
}

QCoro::Task<Result<void>> LocalAuthClient::signOut()
{
    try {
        SqliteDatabase::Statement(*m_db, "DELETE FROM session").run();
    } catch (const SqliteError &error) {
        co_return Error {ErrorCode::StoreUnavailable, QString::fromStdString(error.what())};
    }
    setCurrent(std::nullopt);
    co_return {};
}
