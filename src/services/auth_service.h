// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The account operations the screens use, answered as plain results: an outcome with a fixed
// status text, or true/false, on the account client and Google sign-in client it is given.
// Failures never reach the caller; their cause goes to the developer log.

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
    PasswordChanged,
    ResetCodeWrong, // never issued, mistyped, or replaced by a later request
    ResetCodeUsed,
    ResetCodeExpired,
    PasswordChangeFailed, // anything else (a weak password, storage, the network)
};

// The status text shown for an outcome ("Login Successful", "Failed to login", ...).
QString text(AuthOutcome outcome);
bool succeeded(AuthOutcome outcome);
// Where a reset mail went, for a service that leaves it in a folder (AuthClient::outboxDir).
QString resetMailNote(const QString &outboxDir);

class AuthClient;
class GoogleSignInClient;

// A password set with the code from a reset mail: PasswordChanged with the account's e-mail, or
// why not.
struct PasswordChange {
    AuthOutcome outcome = AuthOutcome::PasswordChangeFailed;
    QString email;
};

class AuthService
{
public:
    AuthService(AuthClient &auth, GoogleSignInClient &googleSignIn);

    // LoginSuccessful or LoginFailed.
    QCoro::Task<AuthOutcome> loginWithEmail(QString email, QString password);
    // AccountCreated or SignupFailed. On success the new account is signed in.
    QCoro::Task<AuthOutcome> createAccountWithEmail(QString email, QString password);
    // ResetSent or ResetFailed.
    QCoro::Task<AuthOutcome> forgotPassword(QString email);
    // Sets the password with the code from a reset mail.
    QCoro::Task<PasswordChange> confirmPasswordReset(QString code, QString newPassword);
    // Signs out of the account service, then of the Google sign-in client: LoggedOut or
    // LogoutFailed. A completed account sign-out stays in force when the second fails.
    QCoro::Task<AuthOutcome> logout();
    // Whether the authentication client has a signed-in user. Never fails.
    QCoro::Task<bool> isLoggedIn();
    // The account client itself (the signed-in user, and sign-ins it needs directly).
    AuthClient &client() const { return m_auth; }

private:
    AuthClient &m_auth;
    GoogleSignInClient &m_googleSignIn;
};
