#include "services/auth_service.h"

#include "platform/default_app.h"
#include "platform/devlog.h"

namespace {

const QString kLoginSuccessful = QStringLiteral("Login Successful");
const QString kLoginFailed = QStringLiteral("Failed to login");
const QString kAccountCreated = QStringLiteral("Account Created");
const QString kSignupFailed = QStringLiteral("Failed to signup");
const QString kResetSent = QStringLiteral("Password reset link sent to your email!");
const QString kResetFailed = QStringLiteral("Failed to sent password reset link");
const QString kLoggedOut = QStringLiteral("logged out");
const QString kLogoutFailed = QStringLiteral("Failed to logout");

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

QCoro::Task<QString> AuthService::loginWithEmail(QString email, QString password)
{
    try {
        co_await app().auth().signInWithEmailAndPassword(email, password);
        co_return kLoginSuccessful;
    } catch (const AuthError &error) {
        logRefusal("loginWithEmail", error);
    } catch (const std::exception &error) {
        logFailure("loginWithEmail", error);
    }
    co_return kLoginFailed;
}

QCoro::Task<QString> AuthService::createAccountWithEmail(QString email, QString password)
{
    try {
        co_await app().auth().createUserWithEmailAndPassword(email, password);
        co_return kAccountCreated;
    } catch (const AuthError &error) {
        logRefusal("createAccountWithEmail", error);
    } catch (const std::exception &error) {
        logFailure("createAccountWithEmail", error);
    }
    co_return kSignupFailed;
}

QCoro::Task<QString> AuthService::forgotPassword(QString email)
{
    try {
        co_await app().auth().sendPasswordResetEmail(email);
        co_return kResetSent;
    } catch (const std::exception &error) {
        logFailure("forgotPassword", error);
    }
    co_return kResetFailed;
}

QCoro::Task<QString> AuthService::logout()
{
    try {
        co_await app().auth().signOut();
        co_await app().googleSignIn().signOut();
        co_return kLoggedOut;
    } catch (const std::exception &error) {
        logFailure("logout", error);
    }
    co_return kLogoutFailed;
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
