// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Firebase Authentication over its REST API (Identity Toolkit and Secure Token). The signed-in
// session (uid, e-mail, refresh token) is kept across runs in the system's credential store;
// the short-lived ID token only in memory. FIREBASE_AUTH_EMULATOR_HOST points it at the emulator.

#include "platform/auth/auth_client.h"
#include "platform/deployment_settings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class SecretStore;

class FirebaseAuthClient : public AuthClient
{
    Q_OBJECT
public:
    FirebaseAuthClient(
        FirebaseOptions options, std::unique_ptr<SecretStore> secrets, QObject *parent = nullptr);
    ~FirebaseAuthClient() override;

    // Reads the session kept by an earlier run. A store that cannot be reached leaves nobody
    // signed in (and says why in the developer log); it never fails start-up.
    QCoro::Task<> restoreSession();

    std::optional<AuthUser> currentUser() const override;
    QCoro::Task<Result<AuthUser>> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<Result<AuthUser>> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<Result<void>> sendPasswordResetEmail(QString email) override;
    QCoro::Task<Result<QString>> confirmPasswordReset(QString code, QString newPassword) override;
    QCoro::Task<Result<AuthUser>> signInWithGoogleCredential(QString idToken, QString accessToken) override;
    QCoro::Task<Result<void>> signOut() override;

    // A valid ID token for the current user, refreshed when it is within a few minutes of
    // expiring, or at once with `forceRefresh` (after a service rejected the token). NotSignedIn
    // when nobody is signed in, SessionEnded (and the like) when the service ended the session.
    QCoro::Task<Result<QString>> idToken(bool forceRefresh = false);

    // How long one request may go without progress before it counts as lost.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // "host:port" of the Auth emulator, from FIREBASE_AUTH_EMULATOR_HOST, or empty.
    static QString emulatorHost();

private:
    QUrl identityToolkitUrl(const QString &method) const;
    QUrl secureTokenUrl() const;
    // POSTs JSON and answers the reply's object, or the service's refusal with its code (from
    // the one table of its texts) and its own text, or NetworkUnavailable.
    QCoro::Task<Result<QJsonObject>> post(QUrl url, QByteArray body, QByteArray contentType);
    // Calls a sign-in method of the Identity Toolkit and takes its answer as the session.
    QCoro::Task<Result<AuthUser>> startSession(QString method, QJsonObject body);
    // Takes a sign-in answer (localId, email, idToken, refreshToken, expiresIn) as the session.
    QCoro::Task<Result<AuthUser>> adoptSession(QJsonObject reply);
    QCoro::Task<> persist();
    QCoro::Task<Result<void>> endSession();
    QString secretKey() const;

    FirebaseOptions m_options;
    std::unique_ptr<SecretStore> m_secrets;
    QNetworkAccessManager *m_network;
    std::optional<AuthUser> m_user;
    QString m_refreshToken;
    QString m_idToken;
    QDateTime m_idTokenExpiry;
    std::chrono::milliseconds m_timeout {30000};
};
