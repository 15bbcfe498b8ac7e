// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/auth/reset_code_state.h"

#include "platform/detached.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"

#include <QPointer>

// Checks a reset code and a new password typed twice, has the auth service set the password, and
// sorts its answer into an error under the code or a general message. confirm() validates and
// starts the change() coroutine, which ends the busy state and then either empties the form
// through discard() or reports the refusal. m_isChanging ties them together: while it is set,
// confirm() and discard() both return at once.
void ResetCodeState::setChanging(bool changing)
{
    if (changing == m_isChanging)
        return;
    m_isChanging = changing;
    Q_EMIT isChangingChanged();
}

void ResetCodeState::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void ResetCodeState::discard()
{
    if (m_isChanging)
        return;
    m_code.clear();
    m_newPassword.clear();
    m_repeatPassword.clear();
    m_codeError.clear();
    m_passwordError.clear();
    m_repeatError.clear();
    m_message.clear();
    m_obscurePassword = true;
    Q_EMIT fieldsChanged();
    Q_EMIT messagesChanged();
    Q_EMIT obscurePasswordChanged();
}

void ResetCodeState::confirm()
{
    if (m_isChanging)
        return;
    m_codeError = FieldRules::resetCode(m_code).value_or(QString());
    m_passwordError = FieldRules::signUpPassword(m_newPassword).value_or(QString());
    // The repeat is compared only once the password itself passes, so one bad password does not
    // show two errors.
    m_repeatError = m_passwordError.isEmpty()
        ? FieldRules::repeatedPassword(m_repeatPassword, m_newPassword).value_or(QString())
        : QString();
    m_message.clear();
    Q_EMIT messagesChanged();
    if (!m_codeError.isEmpty() || !m_passwordError.isEmpty() || !m_repeatError.isEmpty())
        return;
    setChanging(true);
    Detached::start(change(m_code, m_newPassword));
}

QCoro::Task<> ResetCodeState::change(QString code, QString password)
{
    // The dialog may be destroyed during the wait, so members are touched only after this pointer
    // is checked.
    QPointer self(this);
    const PasswordChange result = co_await app().authService().confirmPasswordReset(code, password);
    if (!self)
        co_return;
    // Has to come before discard(), which returns early while m_isChanging is set and would leave
    // the password in its field.
    setChanging(false);
    switch (result.outcome) {
    case AuthOutcome::PasswordChanged:
        discard();
        Q_EMIT changed(result.email);
        co_return;
    case AuthOutcome::ResetCodeWrong:
    case AuthOutcome::ResetCodeUsed:
    case AuthOutcome::ResetCodeExpired:
        m_codeError = text(result.outcome);
        break;
    default:
        m_message = text(result.outcome);
        break;
    }
    Q_EMIT messagesChanged();
}
