// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state of the login screen's "Enter reset code" dialog, for an account service that leaves
// its reset mail in a folder: the code from the mail and a new password typed twice, checked
// with the sign-up screen's rule, then set with the code.

#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ResetCodeState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code MEMBER m_code NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword MEMBER m_newPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString repeatPassword MEMBER m_repeatPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY messagesChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY messagesChanged)
    Q_PROPERTY(QString repeatError READ repeatError NOTIFY messagesChanged)
    // A failure that is not the code's (storage, a weak password refused by the service).
    Q_PROPERTY(QString message READ message NOTIFY messagesChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool isChanging READ isChanging NOTIFY isChangingChanged)
public:
    using ScreenState::ScreenState;

    QString codeError() const { return m_codeError; }
    QString passwordError() const { return m_passwordError; }
    QString repeatError() const { return m_repeatError; }
    QString message() const { return m_message; }
    bool obscurePassword() const { return m_obscurePassword; }
    bool isChanging() const { return m_isChanging; }

    // Checks the fields, then sets the password: changed(email) on success, when the fields
    // empty. A refusal shows under the code and keeps every text. Ignored while a change is
    // outstanding (the code works once).
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void toggleObscurePassword();
    // The dialog closed: its texts and messages go, unless a change is outstanding (its answer
    // still comes, and says how it went).
    Q_INVOKABLE void discard();

Q_SIGNALS:
    void fieldsChanged();
    void messagesChanged();
    void obscurePasswordChanged();
    void isChangingChanged();
    // The password of the account with this e-mail is now the new one.
    void changed(const QString &email);

private:
    QCoro::Task<> change(QString code, QString password);
    void setChanging(bool changing);

    QString m_code;
    QString m_newPassword;
    QString m_repeatPassword;
    QString m_codeError;
    QString m_passwordError;
    QString m_repeatError;
    QString m_message;
    bool m_obscurePassword = true;
    bool m_isChanging = false;
};
