// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The narrow interface of the authentication client: the part of an account service (hosted or
// embedded) that Quillbox relies on. Every operation runs on the event loop without blocking it
// and answers with a Result: a refusal of the service carries its code and the service's own
// text ("EMAIL_EXISTS", "INVALID_LOGIN_CREDENTIALS", ...), so does a failure to reach it.

#include "records/result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

struct AuthUser {
    QString uid;
    QString email;

    bool operator==(const AuthUser &) const = default;
};

class AuthClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AuthClient() override;

    // The signed-in user, read at once from memory: never waits on a disk or the network.
    virtual std::optional<AuthUser> currentUser() const = 0;

    // On success the account is the current user.
    virtual QCoro::Task<Result<AuthUser>> signInWithEmailAndPassword(QString email, QString password) = 0;
    // Creates the account; on success it is the current user.
    virtual QCoro::Task<Result<AuthUser>> createUserWithEmailAndPassword(QString email, QString password) = 0;
    // The service has accepted to send a reset mail (also for an address without an account,
    // so that the answer does not reveal which addresses have one).
    virtual QCoro::Task<Result<void>> sendPasswordResetEmail(QString email) = 0;
    // Sets a new password with the one-time code from a reset mail; answers the account's e-mail.
    virtual QCoro::Task<Result<QString>> confirmPasswordReset(QString code, QString newPassword) = 0;
    // The folder where the service leaves its reset mail for the user to open, when it delivers
    // none itself; empty for a service that sends real mail.
    virtual QString outboxDir() const { return {}; }
    // Whether a reset code that the service mailed is still waiting to be used. Never fails; the
    // embedded service answers from one small read of its file, on a later turn of the loop.
    virtual QCoro::Task<bool> awaitsResetCode() const;
    // Signs in with a Google credential (an OpenID Connect ID token and an OAuth access token).
    virtual QCoro::Task<Result<AuthUser>> signInWithGoogleCredential(QString idToken, QString accessToken)
        = 0;
    // Afterwards there is no current user.
    virtual QCoro::Task<Result<void>> signOut() = 0;

Q_SIGNALS:
    void currentUserChanged();
};
