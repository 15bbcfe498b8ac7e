// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/firebase_auth_client.h"

#include "platform/devlog.h"
#include "platform/net/http.h"
#include "platform/secrets/secret_store.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

namespace {

// Refresh this long before the ID token's stated expiry, so a request never carries a token
// that expires on its way.
constexpr int kRefreshMarginSeconds = 300;

// Handles two shapes of body: {"error":{"message":"EMAIL_EXISTS"}} gives EMAIL_EXISTS, and
// {"error":"invalid_grant"} gives invalid_grant, since a string read as an object is empty and has
// no message. A body that is not JSON gives an empty string, which post() replaces with the HTTP
// status.
QString errorMessageOf(const QByteArray &body)
{
    const QJsonObject error
        = QJsonDocument::fromJson(body).object().value(QLatin1StringView("error")).toObject();
    const QJsonValue message = error.value(QLatin1StringView("message"));
    // The token endpoint answers some failures with a bare string.
    if (message.isUndefined())
        return QJsonDocument::fromJson(body).object().value(QLatin1StringView("error")).toString();
    return message.toString();
}

// A missing key and a value that is not a string both give an empty string, so callers need just
// an isEmpty() check to reject an incomplete answer.
QString stringOf(const QJsonObject &obj, const char *key)
{
    return obj.value(QLatin1StringView(key)).toString();
}

// The service's refusals as this app tells them apart. Its text starts with the name and may
// go on with an explanation ("WEAK_PASSWORD : Password should be at least 6 characters"). This
// is the one place that reads the texts; everything else decides on the code.
struct Refusal {
    QLatin1StringView name = {};
    ErrorCode code = ErrorCode::Failed;
};
// Searched from the top by prefix, and the first match wins. A name that begins with another
// entry's whole name would have to stand before that entry.
constexpr Refusal kRefusals[] = {
    {QLatin1StringView("INVALID_EMAIL"), ErrorCode::InvalidEmail},
    {QLatin1StringView("MISSING_PASSWORD"), ErrorCode::MissingPassword},
    {QLatin1StringView("WEAK_PASSWORD"), ErrorCode::WeakPassword},
    {QLatin1StringView("INVALID_LOGIN_CREDENTIALS"), ErrorCode::InvalidCredentials},
    {QLatin1StringView("INVALID_PASSWORD"), ErrorCode::InvalidCredentials},
    {QLatin1StringView("EMAIL_NOT_FOUND"), ErrorCode::InvalidCredentials},
    {QLatin1StringView("EMAIL_EXISTS"), ErrorCode::EmailExists},
    {QLatin1StringView("TOO_MANY_ATTEMPTS_TRY_LATER"), ErrorCode::TooManyAttempts},
    {QLatin1StringView("USER_DISABLED"), ErrorCode::AccountDisabled},
    // The service answers INVALID_OOB_CODE for a used code too.
    {QLatin1StringView("INVALID_OOB_CODE"), ErrorCode::ResetCodeInvalid},
    {QLatin1StringView("EXPIRED_OOB_CODE"), ErrorCode::ResetCodeExpired},
    {QLatin1StringView("INVALID_IDP_RESPONSE"), ErrorCode::CredentialRefused},
    {QLatin1StringView("USER_NOT_FOUND"), ErrorCode::NotFound},
    {QLatin1StringView("TOKEN_EXPIRED"), ErrorCode::SessionEnded},
    {QLatin1StringView("INVALID_REFRESH_TOKEN"), ErrorCode::SessionEnded},
    {QLatin1StringView("INVALID_GRANT_TYPE"), ErrorCode::SessionEnded},
    {QLatin1StringView("MISSING_REFRESH_TOKEN"), ErrorCode::SessionEnded},
};

// Keeps the service's full text beside the code: "EXPIRED_OOB_CODE : try again" becomes
// ResetCodeExpired with that same text. A text that matches no entry becomes Failed.
Error refusalOf(const QString &message)
{
    for (const Refusal &refusal : kRefusals)
        if (message.startsWith(refusal.name))
            return Error {refusal.code, message};
    return Error {ErrorCode::Failed, message};
}

// Answers of the token endpoint that mean the session is over for good.
bool endsSession(ErrorCode code)
{
    // NetworkUnavailable and Failed are left out on purpose of the test: a lost connection or an
    // unknown refusal must not cost the user the kept session.
    return code == ErrorCode::SessionEnded || code == ErrorCode::AccountDisabled
        || code == ErrorCode::NotFound;
}

Error notSignedIn()
{
    return Error {ErrorCode::NotSignedIn, QStringLiteral("USER_NOT_SIGNED_IN")};
}

// Answered when the client was destroyed during a request. It is a free function, so it can be
// called without touching the destroyed object.
Error closed()
{
    return Error {ErrorCode::Failed, QStringLiteral("the authentication client was closed")};
}

} // namespace

FirebaseAuthClient::FirebaseAuthClient(
    FirebaseOptions options, std::unique_ptr<SecretStore> secrets, QObject *parent)
    : AuthClient(parent)
    , m_options(std::move(options))
    , m_secrets(std::move(secrets))
    , m_network(new QNetworkAccessManager(this))
{ }

FirebaseAuthClient::~FirebaseAuthClient() = default;

QString FirebaseAuthClient::emulatorHost()
{
    // Read from the environment on each call, not cached. A value of nothing but spaces is trimmed
    // to empty and counts as unset.
    return qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST").trimmed();
}

QString FirebaseAuthClient::secretKey() const
{
    // The project id is part of the key, so sessions of different Firebase projects do not
    // overwrite each other in the same store.
    return QStringLiteral("firebase-session/") + m_options.projectId;
}

QUrl FirebaseAuthClient::identityToolkitUrl(const QString &method) const
{
    const QString host = emulatorHost();
    // The emulator is reached over plain http and takes the real service's host name as the first
    // segment of the path.
    QUrl url(host.isEmpty()
            ? QStringLiteral("https://identitytoolkit.googleapis.com/v1/accounts:") + method
            : QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:%2").arg(host, method));
    url.setQuery(QUrlQuery {{QStringLiteral("key"), m_options.apiKey}});
    return url;
}

QUrl FirebaseAuthClient::secureTokenUrl() const
{
    const QString host = emulatorHost();
    QUrl url(host.isEmpty() ? QStringLiteral("https://securetoken.googleapis.com/v1/token")
                            : QStringLiteral("http://%1/securetoken.googleapis.com/v1/token").arg(host));
    url.setQuery(QUrlQuery {{QStringLiteral("key"), m_options.apiKey}});
    return url;
}

// The parameters are taken by value because the coroutine suspends and the caller's temporaries
// may be gone by then. After the wait it uses no member, so a caller that goes on to change the
// session has to check for itself that the client still exists.
QCoro::Task<Result<QJsonObject>> FirebaseAuthClient::post(QUrl url, QByteArray body, QByteArray contentType)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    HttpLimits limits;
    limits.timeout = m_timeout;
    const HttpReply reply = co_await Http::send(m_network, request, "POST", body, limits);
    // Two kinds of failure are kept apart: here no usable answer arrived at all, while below the
    // service answered with an error status.
    if (reply.failed())
        co_return Error {ErrorCode::NetworkUnavailable,
            QStringLiteral("cannot reach the authentication service: ") + reply.errorString};
    if (!reply.ok()) {
        const QString message = errorMessageOf(reply.body);
        // An error page from a proxy, say a 502 in HTML, has no text to look up, so the status
        // number is reported instead.
        if (message.isEmpty())
            co_return Error {ErrorCode::Failed,
                QStringLiteral("the authentication service answered HTTP %1").arg(reply.status)};
        co_return refusalOf(message);
    }
    // An answer cut short to well-formed HTTP must not pass for an empty session.
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
    if (!answer.isObject())
        co_return Error {
            ErrorCode::Failed, QStringLiteral("the authentication service's answer is not readable")};
    co_return answer.object();
}

std::optional<AuthUser> FirebaseAuthClient::currentUser() const
{
    return m_user;
}

QCoro::Task<> FirebaseAuthClient::restoreSession()
{
    std::optional<QString> saved;
    try {
        saved = co_await m_secrets->read(secretKey());
    } catch (const SecretStoreError &error) {
        qCWarning(lcDev) << "cannot read the kept session; nobody is signed in:" << error.what();
        co_return;
    }
    if (!saved)
        co_return;
    const QJsonObject session = QJsonDocument::fromJson(saved->toUtf8()).object();
    const QString uid = stringOf(session, "uid");
    const QString refreshToken = stringOf(session, "refreshToken");
    // Text that is not valid JSON parses to an empty object and is caught here too. The e-mail may
    // be missing; without the uid or the refresh token the session cannot be used.
    if (uid.isEmpty() || refreshToken.isEmpty()) {
        qCWarning(lcDev) << "the kept session is unreadable; nobody is signed in";
        co_return;
    }
    // Set before the signal, so that a handler asking for an ID token finds the refresh token in
    // place. No ID token is restored, so the first idToken() call fetches one.
    m_refreshToken = refreshToken;
    m_user = AuthUser {uid, stringOf(session, "email")};
    Q_EMIT currentUserChanged();
}

QCoro::Task<> FirebaseAuthClient::persist()
{
    // The values are gathered before the wait, so the store receives one consistent session even
    // if the members change while it writes. The ID token is left out.
    const QJsonObject session {{QStringLiteral("uid"), m_user ? m_user->uid : QString()},
        {QStringLiteral("email"), m_user ? m_user->email : QString()},
        {QStringLiteral("refreshToken"), m_refreshToken}};
    try {
        co_await m_secrets->write(
            secretKey(), QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
    } catch (const SecretStoreError &error) {
        // Signed in all the same, for this run only.
        qCWarning(lcDev) << "cannot keep the session for the next run:" << error.what();
    }
}

QCoro::Task<Result<AuthUser>> FirebaseAuthClient::adoptSession(QJsonObject reply)
{
    AuthUser user {stringOf(reply, "localId"), stringOf(reply, "email")};
    const QString idToken = stringOf(reply, "idToken");
    const QString refreshToken = stringOf(reply, "refreshToken");
    // Checked before any member is assigned, so an incomplete answer leaves the previous session
    // as it was.
    if (user.uid.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty())
        co_return Error {
            ErrorCode::Failed, QStringLiteral("the authentication service's answer lacks the session")};
    m_idToken = idToken;
    m_refreshToken = refreshToken;
    // The lifetime arrives as a string of seconds, such as "3600". If it is missing it converts to
    // 0, the token counts as expired at once, and the next idToken() call refreshes it.
    m_idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(stringOf(reply, "expiresIn").toLongLong());
    // Compares uid and e-mail: the same user signing in again gets new tokens but causes no
    // signal.
    const bool changed = m_user != user;
    m_user = user;
    if (changed)
        Q_EMIT currentUserChanged();
    // The sign-in is answered after the attempt to store it; persist() handles a store error
    // itself, so that does not turn the sign-in into a failure.
    co_await persist();
    co_return user;
}

QCoro::Task<Result<AuthUser>> FirebaseAuthClient::startSession(QString method, QJsonObject body)
{
    // Asks the service to include the ID and refresh tokens, without which adoptSession() rejects
    // the answer.
    body.insert(QStringLiteral("returnSecureToken"), true);
    // Becomes null if the client is deleted during the request. It must be tested before
    // adoptSession(), which writes to members.
    QPointer self(this);
    const Result<QJsonObject> reply = co_await post(
        identityToolkitUrl(method), QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    if (!self)
        co_return closed();
    if (!reply)
        co_return reply.error();
    co_return co_await adoptSession(reply.value());
}

QCoro::Task<Result<AuthUser>> FirebaseAuthClient::signInWithEmailAndPassword(QString email, QString password)
{
    return startSession(QStringLiteral("signInWithPassword"),
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

// The answer to a sign-up has the same fields as that to a sign-in, so the new account goes
// through startSession() and becomes the current user.
QCoro::Task<Result<AuthUser>> FirebaseAuthClient::createUserWithEmailAndPassword(
    QString email, QString password)
{
    return startSession(
        QStringLiteral("signUp"), {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

QCoro::Task<Result<void>> FirebaseAuthClient::sendPasswordResetEmail(QString email)
{
    const QJsonObject body {
        {QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")}, {QStringLiteral("email"), email}};
    // (The address is built before the co_await: GCC 12 cannot keep QStringLiteral inside one.)
    const QUrl url = identityToolkitUrl(QStringLiteral("sendOobCode"));
    const Result<QJsonObject> reply
        = co_await post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    // The content of a successful answer is not used. No session member is touched either, so no
    // check of the client's lifetime is needed after the wait.
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<Result<QString>> FirebaseAuthClient::confirmPasswordReset(QString code, QString newPassword)
{
    const QJsonObject body {{QStringLiteral("oobCode"), code}, {QStringLiteral("newPassword"), newPassword}};
    const QUrl url = identityToolkitUrl(QStringLiteral("resetPassword"));
    const Result<QJsonObject> reply
        = co_await post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    if (!reply)
        co_return reply.error();
    // The session stays as it was: setting a new password signs nobody in. An answer without an
    // e-mail gives an empty string, still as a success.
    co_return reply->value(QLatin1StringView("email")).toString();
}

QCoro::Task<Result<AuthUser>> FirebaseAuthClient::signInWithGoogleCredential(
    QString idToken, QString accessToken)
{
    // The service expects the Google tokens as a form-encoded string inside the JSON body, not as
    // JSON fields of their own.
    QUrlQuery postBody;
    postBody.addQueryItem(QStringLiteral("id_token"), idToken);
    postBody.addQueryItem(QStringLiteral("access_token"), accessToken);
    postBody.addQueryItem(QStringLiteral("providerId"), QStringLiteral("google.com"));
    return startSession(QStringLiteral("signInWithIdp"),
        {{QStringLiteral("postBody"), postBody.toString(QUrl::FullyEncoded)},
            {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
            {QStringLiteral("returnIdpCredential"), true}});
}

// Clears memory and emits the signal before the first wait, so nobody is signed in from that
// moment, however long the store takes. An Error therefore means that the stored copy could not be
// erased, not that the user is still signed in. With nobody signed in it emits nothing but still
// erases the entry.
QCoro::Task<Result<void>> FirebaseAuthClient::endSession()
{
    const bool changed = m_user.has_value();
    m_user.reset();
    m_idToken.clear();
    m_refreshToken.clear();
    m_idTokenExpiry = {};
    if (changed)
        Q_EMIT currentUserChanged();
    try {
        co_await m_secrets->erase(secretKey());
    } catch (const SecretStoreError &error) {
        co_return Error {ErrorCode::Failed, QString::fromStdString(error.what())};
    }
    co_return {};
}

QCoro::Task<Result<void>> FirebaseAuthClient::signOut()
{
    // Signing out is local: the refresh token is forgotten here and in the credential store.
    co_return co_await endSession();
}

QCoro::Task<Result<QString>> FirebaseAuthClient::idToken(bool forceRefresh)
{
    if (!m_user)
        co_return notSignedIn();
    // With an expiry of 12:00:00 and the margin of 300 seconds, the token is reused at 11:54:59
    // and refreshed from 11:55:00 on. After restoreSession() the token is empty, which also leads
    // to a refresh.
    const bool fresh = !m_idToken.isEmpty()
        && QDateTime::currentDateTimeUtc().addSecs(kRefreshMarginSeconds) < m_idTokenExpiry;
    if (fresh && !forceRefresh)
        co_return m_idToken;

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), m_refreshToken);
    // Remembered because another user may sign in, or this one sign out, while the request is
    // under way.
    const QString uid = m_user->uid;
    QPointer self(this);
    const Result<QJsonObject> reply = co_await post(
        secureTokenUrl(), form.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded");
    if (!reply) {
        // The order matters: self is tested before any member is read. The uid comparison keeps a
        // late refusal for the previous user from signing out the present one.
        if (self && endsSession(reply.code()) && m_user && m_user->uid == uid) {
            qCWarning(lcDev) << "the session has ended:" << reply.message();
            // A failure to erase is just logged; the caller is told why the refresh was refused,
            // which is what it has to act on.
            const Result<void> ended = co_await endSession();
            if (!ended)
                qCWarning(lcDev).noquote() << ended.message();
        }
        co_return reply.error();
    }
    if (!self)
        co_return closed();
    // Without this, a late answer would put the earlier user's token into the session of whoever
    // is signed in now.
    if (!m_user || m_user->uid != uid)
        co_return notSignedIn(); // signed out meanwhile
    // The token endpoint writes its fields with underscores (id_token, expires_in), unlike the
    // sign-in methods, whose answers adoptSession() reads as idToken and expiresIn.
    const QString idToken = stringOf(*reply, "id_token");
    if (idToken.isEmpty())
        co_return Error {
            ErrorCode::Failed, QStringLiteral("the authentication service's answer lacks the ID token")};
    m_idToken = idToken;
    const QString rotated = stringOf(*reply, "refresh_token");
    m_idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(stringOf(*reply, "expires_in").toLongLong());
    // The service may replace the refresh token. Storing it lets the next run restore the current
    // one, and an unchanged token costs no write to the credential store.
    if (!rotated.isEmpty() && rotated != m_refreshToken) {
        m_refreshToken = rotated;
        co_await persist();
    }
    co_return m_idToken;
}
