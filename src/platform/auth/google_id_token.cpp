// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/google_id_token.h"

#include "platform/crypto/jwt.h"
#include "platform/net/http.h"
#include "platform/net/public_address.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace GoogleIdToken {

QCoro::Task<Result<QJsonObject>> verify(
    QString idToken, GoogleSignInOptions google, std::function<QDateTime()> clock)
{
    const auto refuse = [](const char *why) {
        return Error {
            ErrorCode::CredentialRefused, QStringLiteral("INVALID_IDP_RESPONSE : ") + QLatin1StringView(why)};
    };
    if (google.clientId.isEmpty())
        co_return refuse("no Google client id is configured");
    const std::optional<JsonWebToken> token = JsonWebToken::parse(idToken);
    if (!token)
        co_return refuse("the ID token is not a JSON Web Token");
    if (token->header.value(QLatin1StringView("alg")).toString() != QLatin1StringView("RS256"))
        co_return refuse("the ID token is not signed with RS256");
    const QString keyId = token->header.value(QLatin1StringView("kid")).toString();

    // The issuer's published keys, fetched for each sign-in: sign-ins are rare and keys rotate.
    // Whoever answers for the keys decides which tokens verify, so they come over https (plain
    // http only from this machine, where a stand-in issuer runs).
    const QUrl keysUrl(google.keysUrl);
    if (keysUrl.scheme() != QLatin1StringView("https") && !PublicAddress::isLoopbackHttp(keysUrl))
        co_return refuse("the issuer's keys address is not https");
    QNetworkAccessManager network;
    HttpLimits limits;
    limits.timeout = std::chrono::milliseconds(15000);
    limits.maxBodyBytes = qint64 {256} * 1024;
    const QByteArray get = QByteArrayLiteral("GET");
    const HttpReply reply = co_await Http::send(&network, QNetworkRequest(keysUrl), get, {}, limits);
    if (!reply.ok())
        co_return Error {ErrorCode::NetworkUnavailable,
            QStringLiteral("NETWORK_REQUEST_FAILED : cannot fetch the key set of the issuer")};
    bool verified = false;
    for (const QJsonValue key :
        QJsonDocument::fromJson(reply.body).object().value(QLatin1StringView("keys")).toArray()) {
        if (key[QLatin1StringView("kty")].toString() != QLatin1StringView("RSA")
            || key[QLatin1StringView("kid")].toString() != keyId)
            continue;
        const auto n = decodeBase64Url(key[QLatin1StringView("n")].toString());
        const auto e = decodeBase64Url(key[QLatin1StringView("e")].toString());
        verified = n && e && token->verifyRs256(*n, *e);
        break;
    }
    if (!verified)
        co_return refuse("the ID token's signature does not verify against the issuer's keys");

    const QJsonObject &claims = token->payload;
    const QString issuer = claims.value(QLatin1StringView("iss")).toString();
    // Google writes its issuer with and without the scheme.
    const bool googleIssuer = google.issuer == QLatin1StringView("https://accounts.google.com")
        && issuer == QLatin1StringView("accounts.google.com");
    if (issuer != google.issuer && !googleIssuer)
        co_return refuse("the ID token comes from another issuer");
    // The token is for this client: its audience names us, and so does its authorized party
    // when it names one. A token for several audiences must name its authorized party, which
    // must be us: otherwise another client that shares the audience could hand us its token.
    const QJsonValue audience = claims.value(QLatin1StringView("aud"));
    const QJsonValue party = claims.value(QLatin1StringView("azp"));
    const bool severalAudiences = audience.isArray() && audience.toArray().size() > 1;
    const bool forUs = (audience.isString() ? audience.toString() == google.clientId
                                            : audience.toArray().contains(QJsonValue(google.clientId)))
        && (party.isUndefined() ? !severalAudiences : party.toString() == google.clientId);
    if (!forUs)
        co_return refuse("the ID token is meant for another client");
    constexpr qint64 kSkewSeconds = 60;
    const qint64 now = clock().toSecsSinceEpoch();
    if (!claims.value(QLatin1StringView("exp")).isDouble()
        || claims.value(QLatin1StringView("exp")).toInteger() + kSkewSeconds < now)
        co_return refuse("the ID token has expired");
    if (claims.value(QLatin1StringView("sub")).toString().isEmpty())
        co_return refuse("the ID token names no subject");
    co_return claims;
}

} // namespace GoogleIdToken
