#pragma once

// The account operations the screens use, answered as plain results: a fixed status string or
// true/false. Stateless: every call goes to the authentication client of the default
// application. Failures never reach the caller; their cause goes to the developer log.

#include <QCoroTask>
#include <QString>

class AuthService
{
public:
    AuthService() = delete;

    // "Login Successful" or "Failed to login".
    static QCoro::Task<QString> loginWithEmail(QString email, QString password);
    // "Account Created" or "Failed to signup". On success the new account is signed in.
    static QCoro::Task<QString> createAccountWithEmail(QString email, QString password);
    // "Password reset link sent to your email!" or "Failed to sent password reset link".
    static QCoro::Task<QString> forgotPassword(QString email);
    // Signs out of the account service, then of the Google sign-in client: "logged out" or
    // "Failed to logout". A completed account sign-out stays in force when the second fails.
    static QCoro::Task<QString> logout();
    // Whether the authentication client has a signed-in user. Never fails.
    static QCoro::Task<bool> isLoggedIn();
};
