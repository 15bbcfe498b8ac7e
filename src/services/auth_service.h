#pragma once

// The account operations the screens use, answered as plain results: an outcome with a fixed
// status text, or true/false. Stateless: every call goes to the authentication client of the
// default application. Failures never reach the caller; their cause goes to the developer log.

#include <QCoroTask>
#include <QString>

// What an account operation came to. Callers compare outcomes, never their texts.
enum class AuthOutcome {
    LoginSuccessful,
    LoginFailed,
    AccountCreated,
    SignupFailed,
    ResetSent,
    ResetFailed,
    LoggedOut,
    LogoutFailed,
};

// The status text shown for an outcome ("Login Successful", "Failed to login", ...).
QString text(AuthOutcome outcome);
bool succeeded(AuthOutcome outcome);

class AuthService
{
public:
    AuthService() = delete;

    // LoginSuccessful or LoginFailed.
    static QCoro::Task<AuthOutcome> loginWithEmail(QString email, QString password);
    // AccountCreated or SignupFailed. On success the new account is signed in.
    static QCoro::Task<AuthOutcome> createAccountWithEmail(QString email, QString password);
    // ResetSent or ResetFailed.
    static QCoro::Task<AuthOutcome> forgotPassword(QString email);
    // Signs out of the account service, then of the Google sign-in client: LoggedOut or
    // LogoutFailed. A completed account sign-out stays in force when the second fails.
    static QCoro::Task<AuthOutcome> logout();
    // Whether the authentication client has a signed-in user. Never fails.
    static QCoro::Task<bool> isLoggedIn();
};
