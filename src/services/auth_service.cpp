// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/auth_service.h"

#include "platform/auth/auth_client.h"
#include "platform/auth/google_sign_in_client.h"
#include "platform/devlog.h"

#include <QCoreApplication>

namespace {

// Why an account operation failed: the service's own text, or "null" when it gave none.
void logFailure(const char *operation, const Error &error)
{
    // Without noquote, QDebug would put the QString in quotes and escape its special characters.
    qCWarning(lcDev).noquote() << operation << ":"
                               << (error.message.isEmpty() ? QStringLiteral("null") : error.message);
}

} // namespace

// The switch has no default, so a compiler can warn when a new outcome lacks a case. Each text
// stays a literal inside its translate call, where Qt's translation tools can find it.
QString text(AuthOutcome outcome)
{
    switch (outcome) {
    case AuthOutcome::LoginSuccessful:
        return QCoreApplication::translate("AuthService", "Login Successful");
    case AuthOutcome::LoginFailed:
        return QCoreApplication::translate("AuthService", "Failed to login");
    case AuthOutcome::AccountCreated:
        return QCoreApplication::translate("AuthService", "Account Created");
    case AuthOutcome::SignupFailed:
        return QCoreApplication::translate("AuthService", "Failed to signup");
    case AuthOutcome::ResetSent:
        return QCoreApplication::translate("AuthService", "Password reset link sent to your email!");
    case AuthOutcome::ResetFailed:
        return QCoreApplication::translate("AuthService", "Failed to sent password reset link");
    case AuthOutcome::LoggedOut:
        return QCoreApplication::translate("AuthService", "logged out");
    case AuthOutcome::LogoutFailed:
        return QCoreApplication::translate("AuthService", "Failed to logout");
    case AuthOutcome::PasswordChanged:
        return QCoreApplication::translate("AuthService", "Password changed");
    case AuthOutcome::ResetCodeWrong:
        return QCoreApplication::translate(
            "AuthService", "This code is not right: use the one in the latest reset mail");
    case AuthOutcome::ResetCodeUsed:
        return QCoreApplication::translate(
            "AuthService", "This code has been used already: ask for a new reset mail");
    case AuthOutcome::ResetCodeExpired:
        return QCoreApplication::translate("AuthService", "This code has expired: ask for a new reset mail");
    case AuthOutcome::PasswordChangeFailed:
        return QCoreApplication::translate("AuthService", "Failed to change password");
    }
    // Reaching this is undefined behaviour, so each enumerator needs a case that returns.
    Q_UNREACHABLE();
}

// Successes are listed by name, so an outcome added to the enum counts as a failure until it is
// added here too.
bool succeeded(AuthOutcome outcome)
{
    return outcome == AuthOutcome::LoginSuccessful || outcome == AuthOutcome::AccountCreated
        || outcome == AuthOutcome::ResetSent || outcome == AuthOutcome::LoggedOut
        || outcome == AuthOutcome::PasswordChanged;
}

// The folder is filled in after translation, so a translated text must keep the %1 but may move it
// within the sentence.
QString resetMailNote(const QString &outboxDir)
{
    return QCoreApplication::translate(
        "AuthService", "No mail is sent from here: the message, with its code, is in %1")
        .arg(outboxDir);
}

// Only references are kept: both clients must outlive this service and any of its operations still
// running.
AuthService::AuthService(AuthClient &auth, GoogleSignInClient &googleSignIn)
    : m_auth(auth)
    , m_googleSignIn(googleSignIn)
{ }

// The texts are taken by value so that the coroutine owns its copies while it is suspended;
// references could dangle by then. The signed-in user in the result is dropped, and only success
// or failure is passed on.
QCoro::Task<AuthOutcome> AuthService::loginWithEmail(QString email, QString password)
{
    const Result<AuthUser> signedIn = co_await m_auth.signInWithEmailAndPassword(email, password);
    if (signedIn)
        co_return AuthOutcome::LoginSuccessful;
    logFailure("loginWithEmail", signedIn.error());
    co_return AuthOutcome::LoginFailed;
}

QCoro::Task<AuthOutcome> AuthService::createAccountWithEmail(QString email, QString password)
{
    const Result<AuthUser> created = co_await m_auth.createUserWithEmailAndPassword(email, password);
    if (created)
        co_return AuthOutcome::AccountCreated;
    logFailure("createAccountWithEmail", created.error());
    co_return AuthOutcome::SignupFailed;
}

// Whatever the error code, the answer is ResetFailed; the cause can be told only from the log.
QCoro::Task<AuthOutcome> AuthService::forgotPassword(QString email)
{
    const Result<void> sent = co_await m_auth.sendPasswordResetEmail(email);
    if (sent)
        co_return AuthOutcome::ResetSent;
    logFailure("forgotPassword", sent.error());
    co_return AuthOutcome::ResetFailed;
}

// The caller passes no e-mail, only the code, so the account's address comes from the client's
// answer and is handed on with the success.
QCoro::Task<PasswordChange> AuthService::confirmPasswordReset(QString code, QString newPassword)
{
    const Result<QString> email = co_await m_auth.confirmPasswordReset(code, newPassword);
    if (email)
        co_return PasswordChange {AuthOutcome::PasswordChanged, email.value()};
    logFailure("confirmPasswordReset", email.error());
    // The three code errors keep outcomes of their own because their status texts tell the user
    // what to do next: use the latest mail or ask for a new one.
    switch (email.code()) {
    case ErrorCode::ResetCodeExpired:
        co_return PasswordChange {AuthOutcome::ResetCodeExpired, {}};
    case ErrorCode::ResetCodeUsed:
        co_return PasswordChange {AuthOutcome::ResetCodeUsed, {}};
    case ErrorCode::ResetCodeInvalid:
        co_return PasswordChange {AuthOutcome::ResetCodeWrong, {}};
    default:
        // The default member values apply: PasswordChangeFailed with an empty e-mail.
        co_return PasswordChange {};
    }
}

QCoro::Task<AuthOutcome> AuthService::logout()
{
    // The account comes first: when its sign-out fails, the Google client is not touched and keeps
    // its state.
    const Result<void> signedOut = co_await m_auth.signOut();
    if (!signedOut) {
        logFailure("logout", signedOut.error());
        co_return AuthOutcome::LogoutFailed;
    }
    const Result<void> googleSignedOut = co_await m_googleSignIn.signOut();
    // LogoutFailed is also the answer here, after the account sign-out has succeeded, so that
    // outcome alone does not tell a caller which of the two steps failed. The log does not name
    // the step either: both failures are logged under "logout".
    if (!googleSignedOut) {
        logFailure("logout", googleSignedOut.error());
        co_return AuthOutcome::LogoutFailed;
    }
    co_return AuthOutcome::LoggedOut;
}

// Nothing is awaited here; co_return alone makes this a coroutine, so callers await it like the
// other operations. The user is looked up afresh on each call and no answer is cached.
QCoro::Task<bool> AuthService::isLoggedIn()
{
    co_return m_auth.currentUser().has_value();
}
