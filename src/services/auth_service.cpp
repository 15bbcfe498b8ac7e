#include "services/auth_service.h"

#include "platform/auth/auth_client.h"
#include "platform/auth/google_sign_in_client.h"
#include "platform/devlog.h"

namespace {

// The account service's refusal: its own message text, or "null" when it gave none.
void logRefusal(const char *operation, const AuthError &error)
{
    qCWarning(lcDev).noquote() << operation << ":"
                               << (error.message().isEmpty() ? QStringLiteral("null") : error.message());
}

void logFailure(const char *operation, const std::exception &error)
{
    qCWarning(lcDev).noquote() << operation << ":" << QString::fromStdString(error.what());
}

} // namespace

QString text(AuthOutcome outcome)
{
    switch (outcome) {
    case AuthOutcome::LoginSuccessful:
        return QStringLiteral("Login Successful");
    case AuthOutcome::LoginFailed:
        return QStringLiteral("Failed to login");
    case AuthOutcome::AccountCreated:
        return QStringLiteral("Account Created");
    case AuthOutcome::SignupFailed:
        return QStringLiteral("Failed to signup");
    case AuthOutcome::ResetSent:
        return QStringLiteral("Password reset link sent to your email!");
    case AuthOutcome::ResetFailed:
        return QStringLiteral("Failed to sent password reset link");
    case AuthOutcome::LoggedOut:
        return QStringLiteral("logged out");
    case AuthOutcome::LogoutFailed:
        return QStringLiteral("Failed to logout");
    }
    Q_UNREACHABLE();
}

bool succeeded(AuthOutcome outcome)
{
    return outcome == AuthOutcome::LoginSuccessful || outcome == AuthOutcome::AccountCreated
        || outcome == AuthOutcome::ResetSent || outcome == AuthOutcome::LoggedOut;
}

AuthService::AuthService(AuthClient &auth, GoogleSignInClient &googleSignIn)
    : m_auth(auth)
    , m_googleSignIn(googleSignIn)
{ }

QCoro::Task<AuthOutcome> AuthService::loginWithEmail(QString email, QString password)
{
    try {
        co_await m_auth.signInWithEmailAndPassword(email, password);
        co_return AuthOutcome::LoginSuccessful;
    } catch (const AuthError &error) {
        logRefusal("loginWithEmail", error);
    } catch (const std::exception &error) {
        logFailure("loginWithEmail", error);
    }
    co_return AuthOutcome::LoginFailed;
}

QCoro::Task<AuthOutcome> AuthService::createAccountWithEmail(QString email, QString password)
{
    try {
        co_await m_auth.createUserWithEmailAndPassword(email, password);
        co_return AuthOutcome::AccountCreated;
    } catch (const AuthError &error) {
        logRefusal("createAccountWithEmail", error);
    } catch (const std::exception &error) {
        logFailure("createAccountWithEmail", error);
    }
    co_return AuthOutcome::SignupFailed;
}

QCoro::Task<AuthOutcome> AuthService::forgotPassword(QString email)
{
    try {
        co_await m_auth.sendPasswordResetEmail(email);
        co_return AuthOutcome::ResetSent;
    } catch (const std::exception &error) {
        logFailure("forgotPassword", error);
    }
    co_return AuthOutcome::ResetFailed;
}

QCoro::Task<AuthOutcome> AuthService::logout()
{
    try {
        co_await m_auth.signOut();
        co_await m_googleSignIn.signOut();
        co_return AuthOutcome::LoggedOut;
    } catch (const std::exception &error) {
        logFailure("logout", error);
    }
    co_return AuthOutcome::LogoutFailed;
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    co_return m_auth.currentUser().has_value();
}
