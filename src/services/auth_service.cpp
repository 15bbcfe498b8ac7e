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
    case AuthOutcome::PasswordChanged:
        return QStringLiteral("Password changed");
    case AuthOutcome::ResetCodeWrong:
        return QStringLiteral("This code is not right: use the one in the latest reset mail");
    case AuthOutcome::ResetCodeUsed:
        return QStringLiteral("This code has been used already: ask for a new reset mail");
    case AuthOutcome::ResetCodeExpired:
        return QStringLiteral("This code has expired: ask for a new reset mail");
    case AuthOutcome::PasswordChangeFailed:
        return QStringLiteral("Failed to change password");
    }
    Q_UNREACHABLE();
}

bool succeeded(AuthOutcome outcome)
{
    return outcome == AuthOutcome::LoginSuccessful || outcome == AuthOutcome::AccountCreated
        || outcome == AuthOutcome::ResetSent || outcome == AuthOutcome::LoggedOut
        || outcome == AuthOutcome::PasswordChanged;
}

QString resetMailNote(const QString &outboxDir)
{
    return QStringLiteral("No mail is sent from here: the message, with its code, is in %1").arg(outboxDir);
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

QCoro::Task<PasswordChange> AuthService::confirmPasswordReset(QString code, QString newPassword)
{
    try {
        const QString email = co_await m_auth.confirmPasswordReset(code, newPassword);
        co_return PasswordChange {AuthOutcome::PasswordChanged, email};
    } catch (const AuthError &error) {
        logRefusal("confirmPasswordReset", error);
        // The hosted service answers INVALID_OOB_CODE for a used code too; the embedded one
        // says USED_OOB_CODE.
        if (error.message().startsWith(QLatin1StringView("EXPIRED_OOB_CODE")))
            co_return PasswordChange {AuthOutcome::ResetCodeExpired, {}};
        if (error.message().startsWith(QLatin1StringView("USED_OOB_CODE")))
            co_return PasswordChange {AuthOutcome::ResetCodeUsed, {}};
        if (error.message().startsWith(QLatin1StringView("INVALID_OOB_CODE")))
            co_return PasswordChange {AuthOutcome::ResetCodeWrong, {}};
    } catch (const std::exception &error) {
        logFailure("confirmPasswordReset", error);
    }
    co_return PasswordChange {};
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
