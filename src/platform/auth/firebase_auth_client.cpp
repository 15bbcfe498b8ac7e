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

QString stringOf(const QJsonObject &obj, const char *key)
{
    return obj.value(QLatin1StringView(key)).toString();
}

// Answers of the token endpoint that mean the session is over for good.
bool endsSession(const QString &message)
{
    static const QStringList fatal = {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("USER_DISABLED"),
        QStringLiteral("USER_NOT_FOUND"), QStringLiteral("INVALID_REFRESH_TOKEN"),
        QStringLiteral("INVALID_GRANT_TYPE"), QStringLiteral("MISSING_REFRESH_TOKEN")};
    for (const QString &code : fatal)
        if (message.startsWith(code))
            return true;
    return false;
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
    return qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST").trimmed();
}

QString FirebaseAuthClient::secretKey() const
{
    return QStringLiteral("firebase-session/") + m_options.projectId;
}

QUrl FirebaseAuthClient::identityToolkitUrl(const QString &method) const
{
    const QString host = emulatorHost();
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

QCoro::Task<QJsonObject> FirebaseAuthClient::post(QUrl url, QByteArray body, QByteArray contentType)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    HttpLimits limits;
    limits.timeout = m_timeout;
    const HttpReply reply = co_await Http::send(m_network, request, "POST", body, limits);
    if (reply.failed())
        throw std::runtime_error(
            "cannot reach the authentication service: " + reply.errorString.toStdString());
    if (!reply.ok()) {
        const QString message = errorMessageOf(reply.body);
        if (message.isEmpty())
            throw std::runtime_error(
                "the authentication service answered HTTP " + std::to_string(reply.status));
        throw AuthError(message);
    }
    // An answer cut short to well-formed HTTP must not pass for an empty session.
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
    if (!answer.isObject())
        throw std::runtime_error("the authentication service's answer is not readable");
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
    if (uid.isEmpty() || refreshToken.isEmpty()) {
        qCWarning(lcDev) << "the kept session is unreadable; nobody is signed in";
        co_return;
    }
    m_refreshToken = refreshToken;
    m_user = AuthUser {uid, stringOf(session, "email")};
    Q_EMIT currentUserChanged();
}

QCoro::Task<> FirebaseAuthClient::persist()
{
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

QCoro::Task<AuthUser> FirebaseAuthClient::adoptSession(QJsonObject reply)
{
    AuthUser user {stringOf(reply, "localId"), stringOf(reply, "email")};
    const QString idToken = stringOf(reply, "idToken");
    const QString refreshToken = stringOf(reply, "refreshToken");
    if (user.uid.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty())
        throw std::runtime_error("the authentication service's answer lacks the session");
    m_idToken = idToken;
    m_refreshToken = refreshToken;
    m_idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(stringOf(reply, "expiresIn").toLongLong());
    const bool changed = m_user != user;
    m_user = user;
    if (changed)
        Q_EMIT currentUserChanged();
    co_await persist();
    co_return user;
}

QCoro::Task<AuthUser> FirebaseAuthClient::startSession(QString method, QJsonObject body)
{
    body.insert(QStringLiteral("returnSecureToken"), true);
    QPointer self(this);
    const QJsonObject reply = co_await post(
        identityToolkitUrl(method), QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    if (!self)
        throw std::runtime_error("the authentication client was closed");
    co_return co_await adoptSession(reply);
}

QCoro::Task<AuthUser> FirebaseAuthClient::signInWithEmailAndPassword(QString email, QString password)
{
    return startSession(QStringLiteral("signInWithPassword"),
        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

QCoro::Task<AuthUser> FirebaseAuthClient::createUserWithEmailAndPassword(QString email, QString password)
{
    return startSession(
        QStringLiteral("signUp"), {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

QCoro::Task<> FirebaseAuthClient::sendPasswordResetEmail(QString email)
{
    const QJsonObject body {
        {QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")}, {QStringLiteral("email"), email}};
    co_await post(identityToolkitUrl(QStringLiteral("sendOobCode")),
        QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

QCoro::Task<QString> FirebaseAuthClient::confirmPasswordReset(QString code, QString newPassword)
{
    const QJsonObject body {{QStringLiteral("oobCode"), code}, {QStringLiteral("newPassword"), newPassword}};
    const QJsonObject reply = co_await post(identityToolkitUrl(QStringLiteral("resetPassword")),
        QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    co_return reply.value(QLatin1StringView("email")).toString();
}

QCoro::Task<AuthUser> FirebaseAuthClient::signInWithGoogleCredential(QString idToken, QString accessToken)
{
    QUrlQuery postBody;
    postBody.addQueryItem(QStringLiteral("id_token"), idToken);
    postBody.addQueryItem(QStringLiteral("access_token"), accessToken);
    postBody.addQueryItem(QStringLiteral("providerId"), QStringLiteral("google.com"));
    return startSession(QStringLiteral("signInWithIdp"),
        {{QStringLiteral("postBody"), postBody.toString(QUrl::FullyEncoded)},
            {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
            {QStringLiteral("returnIdpCredential"), true}});
}

QCoro::Task<> FirebaseAuthClient::endSession()
{
    const bool changed = m_user.has_value();
    m_user.reset();
    m_idToken.clear();
    m_refreshToken.clear();
    m_idTokenExpiry = {};
    if (changed)
        Q_EMIT currentUserChanged();
    co_await m_secrets->erase(secretKey());
}

QCoro::Task<> FirebaseAuthClient::signOut()
{
    // Signing out is local: the refresh token is forgotten here and in the credential store.
    co_await endSession();
}

QCoro::Task<QString> FirebaseAuthClient::idToken(bool forceRefresh)
{
    if (!m_user)
        throw AuthError(QStringLiteral("USER_NOT_SIGNED_IN"));
    const bool fresh = !m_idToken.isEmpty()
        && QDateTime::currentDateTimeUtc().addSecs(kRefreshMarginSeconds) < m_idTokenExpiry;
    if (fresh && !forceRefresh)
        co_return m_idToken;

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), m_refreshToken);
    const QString uid = m_user->uid;
    QPointer self(this);
    QJsonObject reply;
    std::optional<AuthError> refused;
    try {
        reply = co_await post(secureTokenUrl(), form.toString(QUrl::FullyEncoded).toUtf8(),
            "application/x-www-form-urlencoded");
    } catch (const AuthError &error) {
        refused = error;
    }
    if (refused) {
        if (self && endsSession(refused->message()) && m_user && m_user->uid == uid) {
            qCWarning(lcDev) << "the session has ended:" << refused->message();
            co_await endSession();
        }
        throw *refused;
    }
    if (!self)
        throw std::runtime_error("the authentication client was closed");
    if (!m_user || m_user->uid != uid)
        throw AuthError(QStringLiteral("USER_NOT_SIGNED_IN")); // signed out meanwhile
    const QString idToken = stringOf(reply, "id_token");
    if (idToken.isEmpty())
        throw std::runtime_error("the authentication service's answer lacks the ID token");
    m_idToken = idToken;
    const QString rotated = stringOf(reply, "refresh_token");
    m_idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(stringOf(reply, "expires_in").toLongLong());
    if (!rotated.isEmpty() && rotated != m_refreshToken) {
        m_refreshToken = rotated;
        co_await persist();
    }
    co_return m_idToken;
}
