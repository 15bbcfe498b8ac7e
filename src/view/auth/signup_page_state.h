// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sign-up screen's state: its three fields and their messages, and the busy label.

#include "view/shell/route_request.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Holds the sign-up form for QML: the page writes the three fields, calls signUp(), and reads back
// the errors, the busy flag and the button's label. signUp() hands the fields to createAccount(),
// whose success ends in routeRequested(). messagesChanged covers all three errors and busyChanged
// both the flag and the label, so the members of a group are set before their shared signal goes
// out.
class SignUpPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY messagesChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY messagesChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY messagesChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool isCreatingAccount READ isCreatingAccount NOTIFY busyChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY busyChanged)
public:
    using ScreenState::ScreenState;

    QString usernameError() const { return m_usernameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    bool obscurePassword() const { return m_obscurePassword; }
    bool isCreatingAccount() const { return m_isCreatingAccount; }
    QString buttonText() const { return m_buttonText; }

    Q_INVOKABLE void signUp();
    Q_INVOKABLE void toggleObscurePassword();

Q_SIGNALS:
    void usernameChanged();
    void emailChanged();
    void passwordChanged();
    void messagesChanged();
    void obscurePasswordChanged();
    void busyChanged();
    // "/home" alone, once the account and its profile exist; the page shows it.
    void routeRequested(const QString &route, RouteRequest::Mode mode);

private:
    // Takes its texts by value: the coroutine's frame keeps its own copies, which outlast edits to
    // the fields and the screen itself.
    QCoro::Task<> createAccount(QString username, QString email, QString password);
    void setBusy(bool busy);

    // QML writes these three through MEMBER properties, with no setter in between, so an old error
    // stays until signUp() checks again.
    QString m_username;
    QString m_email;
    QString m_password;
    QString m_usernameError;
    QString m_emailError;
    QString m_passwordError;
    bool m_obscurePassword = true;
    bool m_isCreatingAccount = false;
    // The same text as setBusy(false) gives, so the label reads alike before and after an attempt.
    QString m_buttonText = tr("Sign Up");
};
