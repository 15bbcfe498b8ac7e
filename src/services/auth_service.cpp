#include "services/auth_service.h"

#include "platform/default_app.h"
#include "platform/devlog.h"

namespace {

DefaultApp &app()
{
    DefaultApp *current = DefaultApp::current();
    if (!current)
        throw std::logic_error("no default application has been initialised");
    return *current;
}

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

QCoro::Task<AuthOutcome> AuthService::loginWithEmail(QString email, QString password)
{
    try {
        co_await app().auth().signInWithEmailAndPassword(email, password);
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
        co_await app().auth().createUserWithEmailAndPassword(email, password);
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
        co_await app().auth().sendPasswordResetEmail(email);
        co_return AuthOutcome::ResetSent;
    } catch (const std::exception &error) {
        logFailure("forgotPassword", error);
    }
    co_return AuthOutcome::ResetFailed;
}

QCoro::Task<AuthOutcome> AuthService::logout()
{
    try {
        co_await app().auth().signOut();
        co_await app().googleSignIn().signOut();
        co_return AuthOutcome::LoggedOut;
    } catch (const std::exception &error) {
        logFailure("logout", error);
    }
    co_return AuthOutcome::LogoutFailed;
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    const DefaultApp *current = DefaultApp::current();
    if (!current) {
        qCWarning(lcDev) << "isLoggedIn: no default application has been initialised";
        co_return false;
    }
    co_return current->auth().currentUser().has_value();
}
