// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/auth/signup_page_state.h"

#include "platform/auth/auth_client.h"
#include "platform/detached.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"
#include "services/db_service.h"

#include <QVariant>

// Creates an account from the sign-up form, saves its profile and then asks for the home route.
// signUp() validates the three fields and, when no error is left, sets the busy state and starts
// createAccount() with copies of them. That coroutine creates the account first and the profile
// second, because the profile is stored under the new user's uid. It touches the screen again only
// if the screen still exists.
void SignUpPageState::setBusy(bool busy)
{
    m_isCreatingAccount = busy;
    m_buttonText = busy ? tr("Creating account...") : tr("Sign Up");
    Q_EMIT busyChanged();
}

void SignUpPageState::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void SignUpPageState::signUp()
{
    m_usernameError = FieldRules::signUpUsername(m_username).value_or(QString());
    m_emailError = FieldRules::signUpEmail(m_email).value_or(QString());
    m_passwordError = FieldRules::signUpPassword(m_password).value_or(QString());
    Q_EMIT messagesChanged();
    if (!m_usernameError.isEmpty() || !m_emailError.isEmpty() || !m_passwordError.isEmpty())
        return;
    setBusy(true);
    Detached::start(createAccount(m_username, m_email, m_password));
}

QCoro::Task<> SignUpPageState::createAccount(QString username, QString email, QString password)
{
    QPointer self(this);
    // The services outlive this screen: the profile is written even if it closes meanwhile.
    AuthService &accounts = app().authService();
    DBService &db = app().db();
    const AuthClient &auth = app().auth();
    const AuthOutcome outcome = co_await accounts.createAccountWithEmail(email, password);
    if (outcome == AuthOutcome::AccountCreated) {
        const std::optional<AuthUser> user = auth.currentUser();
        // (No co_await inside a condition: GCC 12 mishandles temporaries there.)
        bool saved = false;
        // Without a current user there is no uid to save under, so `saved` stays false and the
        // home route is not requested.
        if (user)
            saved = (co_await db.saveUserData(user->uid, username, email)).ok();
        if (saved && self) {
            setBusy(false);
            Q_EMIT routeRequested(QStringLiteral("/home"), RouteRequest::PushRemovingAll);
            co_return;
        }
    }
    // Reached when either step failed: the form becomes usable again with its texts kept.
    if (self)
        setBusy(false);
}
