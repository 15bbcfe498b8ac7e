// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/local_auth_client.h"

#include "platform/app_paths.h"
#include "platform/auth/google_id_token.h"
#include "platform/auth/password_hasher.h"
#include "platform/auth/reset_outbox.h"
#include "platform/crypto/secure_random.h"
#include "platform/devlog.h"
#include "platform/store/embedded_accounts.h"
#include "platform/store/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace {

// Runs the embedded account service's sign-in, sign-up, password reset and sign-out. The public
// methods start a private coroutine through answered(), which turns exceptions into error results.
// That coroutine checks its input, awaits the store and the hasher, and changes the current user
// only once the store has succeeded. A coroutine can outlive the client, so it holds a QPointer
// and tests it after an await before touching members again. Tasks are kept in variables before
// they are awaited, because GCC 12 destroys temporaries of a co_await expression twice.
const QString kInvalidEmail = QStringLiteral("INVALID_EMAIL");
const QString kMissingPassword = QStringLiteral("MISSING_PASSWORD");
const QString kWeakPassword = QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters");
const QString kInvalidCredentials = QStringLiteral("INVALID_LOGIN_CREDENTIALS");
const QString kEmailExists = QStringLiteral("EMAIL_EXISTS");
const QString kInvalidCode = QStringLiteral("INVALID_OOB_CODE");
const QString kExpiredCode = QStringLiteral("EXPIRED_OOB_CODE");
const QString kUsedCode = QStringLiteral("USED_OOB_CODE");

// kWeakPassword spells out this number in its text, so change both together.
constexpr int kMinPasswordLength = 6;
constexpr int kUidLength = 28;
// The code alphabet has 32 characters, so 24 of them allow 32^24 = 2^120 different codes.
constexpr int kResetCodeLength = 24;
const QString kUidAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
// No look-alike characters: the code is typed from a mail.
const QString kCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// The shape the hosted service accepts: one "@" between a non-empty local part and a domain
// of dot-separated labels, nothing blank or invisible anywhere.
bool isValidEmail(const QString &email)
{
    // Lengths here count UTF-16 units, not bytes or visible characters.
    if (email.isEmpty() || email.size() > 254)
        return false;
    // Refusing control characters also keeps line breaks out of an accepted address, which
    // createUser() stores as typed and the reset mail later puts in its To header.
    for (const QChar c : email)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    // The index of the "@" is also the length of the part before it: 0 means that part is empty,
    // 64 still passes and 65 is refused. Differing first and last positions mean a second "@".
    const qsizetype at = email.indexOf(u'@');
    if (at <= 0 || at != email.lastIndexOf(u'@') || at > 64)
        return false;
    // No dot is required: "a@b" passes with the domain "b", while "a@b..c", "a@.b" and "a@b." are
    // refused.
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

// The store is handed this digest and not the code itself, so mailing and redeeming must both come
// through here. "abcd efgh" and "ABCDEFGH" give the same digest.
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

// Applied where a password is chosen, in createUser() and resetPassword(). Signing in checks only
// for an empty one. "12345" is refused as weak, "123456" passes, and nullopt means acceptable.
std::optional<Error> refusedNewPassword(const QString &password)
{
    if (password.isEmpty())
        return Error {ErrorCode::MissingPassword, kMissingPassword};
    if (password.size() < kMinPasswordLength)
        return Error {ErrorCode::WeakPassword, kWeakPassword};
    return std::nullopt;
}

// The answer of a coroutine that resumes to find its client destroyed. It uses no member, since
// there is no object left to read.
Error closed()
{
    return Error {ErrorCode::Failed, QStringLiteral("INTERNAL_ERROR : the account service was closed")};
}

// The account store's operations throw a Failure (StoreUnavailable when SQLite fails), as does
// delivering the reset mail: the client answers with what went wrong.
template<typename T> QCoro::Task<Result<T>> answered(QCoro::Task<Result<T>> work)
{
    // The co_await has to stand inside the try: an exception thrown in the work is rethrown here,
    // when its result is taken. Errors the work returns as a Result pass through unchanged.
    try {
        co_return co_await std::move(work);
    } catch (const std::exception &error) {
        co_return errorOf(error);
    }
}

using Account = EmbeddedAccounts::Account;

} // namespace

LocalAuthClient::LocalAuthClient(
    std::shared_ptr<SqliteDatabase> db, const QString &dataDir, GoogleSignInOptions google, QObject *parent)
    : AuthClient(parent)
    , m_accounts(std::make_unique<EmbeddedAccounts>(std::move(db)))
    , m_outbox(QDir(dataDir).filePath(QStringLiteral("outbox")))
    , m_google(std::move(google))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Set directly and not through setCurrent(): during construction nobody can be connected to
    // currentUserChanged yet.
    if (const std::optional<Account> &remembered = m_accounts->rememberedAtStart())
        m_current = AuthUser {remembered->uid, remembered->email};
}

LocalAuthClient::~LocalAuthClient() = default;

std::optional<AuthUser> LocalAuthClient::currentUser() const
{
    return m_current;
}

void LocalAuthClient::setCurrent(std::optional<AuthUser> user)
{
    // Signing in again as the current user, or signing out with nobody signed in, emits no signal.
    if (user == m_current)
        return;
    // Assigned before the signal, so that a slot calling currentUser() sees the new user.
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

    // Taken before the first await, while the client is certain to exist; it turns null when the
    // client is destroyed.
    QPointer self(this);
    QCoro::Task<std::optional<Account>> finding = m_accounts->find(emailKey(email));
    const std::optional<Account> account = co_await std::move(finding);
    if (!self)
        co_return closed();
    // An unknown address costs the same hash check as a wrong password, so neither the answer
    // nor its timing tells which addresses have an account.
    const QString hash
        = account && !account->passwordHash.isEmpty() ? account->passwordHash : PasswordHasher::decoyHash();
    QCoro::Task<PasswordHasher::Verdict> checking = PasswordHasher::verify(hash, password);
    const PasswordHasher::Verdict verdict = co_await std::move(checking);
    if (!self)
        co_return closed();
    // These cases are refused together and only after the hash check. Returning earlier for a
    // missing account or an empty stored hash would make that answer faster than one for a wrong
    // password.
    if (!account || account->passwordHash.isEmpty() || verdict == PasswordHasher::Verdict::Mismatch)
        co_return Error {ErrorCode::InvalidCredentials, kInvalidCredentials};

    // Stays empty unless the stored hash was made with other limits than today's. Sign-in is the
    // moment to renew it, because the plain password is at hand.
    QString upgraded;
    if (verdict == PasswordHasher::Verdict::MatchNeedsRehash) {
        QCoro::Task<QString> hashing = PasswordHasher::hash(password);
        upgraded = co_await std::move(hashing);
        if (!self)
            co_return closed();
    }
    // Stored before setCurrent(): if the store throws, the caller gets the error and the current
    // user stays as it was.
    QCoro::Task<EmbeddedAccounts::Done> remembering = m_accounts->rememberSignIn(account->uid, upgraded);
    co_await std::move(remembering);
    if (!self)
        co_return closed();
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
    QPointer self(this);
    QCoro::Task<std::optional<Account>> finding = m_accounts->find(emailKey(email));
    const std::optional<Account> existing = co_await std::move(finding);
    if (!self)
        co_return closed();
    // Spares the costly hash for an address already taken. It does not settle the matter, since
    // the account can still appear during the awaits below; the result of create() does.
    if (existing)
        co_return Error {ErrorCode::EmailExists, kEmailExists};

    QCoro::Task<QString> hashing = PasswordHasher::hash(password);
    const QString hash = co_await std::move(hashing);
    if (!self)
        co_return closed();

    // The uid is drawn here, so the user to announce is complete before the store is asked.
    AuthUser user {SecureRandom::string(kUidLength, kUidAlphabet), email};
    QCoro::Task<bool> creating
        = m_accounts->create({user.uid, email, emailKey(email), hash, m_clock().toSecsSinceEpoch()});
    const bool created = co_await std::move(creating);
    if (!self)
        co_return closed();
    if (!created) // another process made it meanwhile
        co_return Error {ErrorCode::EmailExists, kEmailExists};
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
    QPointer self(this);
    QCoro::Task<std::optional<Account>> finding = m_accounts->find(emailKey(email));
    const std::optional<Account> account = co_await std::move(finding);
    if (!self)
        co_return closed();
    if (!account) {
        // Answered as for a known address: the reply must not reveal which addresses have one.
        qCInfo(lcDev) << "password reset requested for an address without an account; no mail written";
        co_return {};
    }

    // Read once, so the mail's date and the expiry agree: a code made at 10:00:00 expires at
    // 11:00:00 with the lifetime of 3600 seconds.
    const QDateTime now = m_clock();
    const QDateTime expires = now.addSecs(kResetCodeLifetimeSeconds);
    const QString code = SecureRandom::string(kResetCodeLength, kCodeAlphabet);
    // Written and put in place inside the transaction that stores the code, on the accounts'
    // thread: the code is stored and delivered together, or neither.
    std::function<void()> deliver = [outbox = m_outbox, to = account->email, code, now, expires] {
        // The closure owns copies of the outbox, address and code and does not capture the client,
        // which may be destroyed while this runs on the other thread.
        Result<std::unique_ptr<QSaveFile>> mail = outbox.write(to, code, now, expires);
        if (!mail)
            throw Failure(mail.error());
        // QSaveFile remembers an earlier write error and then refuses to commit, so a failed write
        // inside outbox.write() is caught here too.
        if (!(*mail)->commit())
            throw Failure(
                ErrorCode::Failed, QStringLiteral("cannot write the reset mail: ") + (*mail)->errorString());
    };
    QCoro::Task<EmbeddedAccounts::Done> storing = m_accounts->replaceResetCode(
        account->uid, codeHash(code), expires.toSecsSinceEpoch(), std::move(deliver));
    // No test of the client is needed afterwards, as nothing below touches a member.
    co_await std::move(storing);
    co_return {};
}

QCoro::Task<Result<QString>> LocalAuthClient::confirmPasswordReset(QString code, QString newPassword)
{
    return answered(resetPassword(code, newPassword));
}

QCoro::Task<Result<QString>> LocalAuthClient::resetPassword(QString code, QString newPassword)
{
    // Checked before the code is looked at, so a password that is too weak does not use the code
    // up.
    if (auto refused = refusedNewPassword(newPassword))
        co_return *refused;
    QPointer self(this);
    // Hashed before the code is spent: a hashing failure leaves the code usable, and the store
    // gets the new hash in the same call that spends it.
    QCoro::Task<QString> hashing = PasswordHasher::hash(newPassword);
    const QString hash = co_await std::move(hashing);
    if (!self)
        co_return closed();

    using Outcome = EmbeddedAccounts::ResetCodeUse::Outcome;
    // The clock is read after the hashing, so the expiry is judged at the moment the code is used.
    QCoro::Task<EmbeddedAccounts::ResetCodeUse> spending
        = m_accounts->useResetCode(codeHash(code), m_clock().toSecsSinceEpoch(), hash);
    const EmbeddedAccounts::ResetCodeUse use = co_await std::move(spending);
    switch (use.outcome) {
    case Outcome::Changed:
        break;
    case Outcome::Unknown:
        co_return Error {ErrorCode::ResetCodeInvalid, kInvalidCode};
    case Outcome::Used:
        co_return Error {ErrorCode::ResetCodeUsed, kUsedCode};
    case Outcome::Expired:
        co_return Error {ErrorCode::ResetCodeExpired, kExpiredCode};
    }
    // Returns the account's address and leaves the current user alone: a reset does not sign
    // anyone in.
    co_return use.email;
}

QCoro::Task<bool> LocalAuthClient::awaitsResetCode() const
{
    // The bare bool has no room for an error, so a store failure is logged and answered as "no
    // code waiting" and does not go through answered().
    QCoro::Task<bool> asking = m_accounts->resetCodeWaiting(m_clock().toSecsSinceEpoch());
    try {
        co_return co_await std::move(asking);
    } catch (const Failure &failure) {
        qCWarning(lcDev) << "awaitsResetCode :" << failure.what();
        co_return false;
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
    QCoro::Task<Result<QJsonObject>> verifying = GoogleIdToken::verify(idToken, m_google, m_clock);
    const Result<QJsonObject> verified = co_await std::move(verifying);
    if (!self)
        co_return closed();
    if (!verified)
        co_return verified.error();
    // Refers into `verified`, which lives in the coroutine's frame and so outlasts the await
    // below.
    const QJsonObject &claims = verified.value();
    const QString subject = claims.value(QLatin1StringView("sub")).toString();
    const QString email = claims.value(QLatin1StringView("email")).toString();
    // A claim that is absent or not a JSON boolean reads as false; even the string "true" does.
    // The account is then requested with an empty address key.
    const bool emailVerified = claims.value(QLatin1StringView("email_verified")).toBool();

    // An address Google has verified joins the account that has it; any other makes a new
    // account, so nobody takes over an account by naming its address.
    QCoro::Task<Account> signingIn = m_accounts->signInWithGoogle(
        {subject, email, emailVerified && isValidEmail(email) ? emailKey(email) : QString(),
            SecureRandom::string(kUidLength, kUidAlphabet), m_clock().toSecsSinceEpoch()});
    const Account account = co_await std::move(signingIn);
    if (!self)
        co_return closed();
    // Takes the uid from the returned account: the one generated above is not used when the
    // sign-in lands on an existing account.
    AuthUser user {account.uid, account.email};
    setCurrent(user);
    co_return user;
}

QCoro::Task<Result<void>> LocalAuthClient::signOut()
{
    return answered(forgetSession());
}

QCoro::Task<Result<void>> LocalAuthClient::forgetSession()
{
    // The stored session goes first. If that throws, the user stays signed in here as well, and so
    // does not come back unexpectedly at the next start.
    QPointer self(this);
    QCoro::Task<EmbeddedAccounts::Done> forgetting = m_accounts->forgetSession();
    co_await std::move(forgetting);
    if (!self)
        co_return closed();
    setCurrent(std::nullopt);
    co_return {};
}
