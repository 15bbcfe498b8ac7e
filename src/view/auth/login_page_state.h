// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The login screen's state: its fields, their messages, the busy label, the reset dialog's
// text, and the loopback server it owns from creation to removal.

#include "services/local_server.h"
#include "view/shell/route_request.h"
#include "view/shell/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LoginPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)
    Q_PROPERTY(QString resetEmail MEMBER m_resetEmail NOTIFY resetEmailChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY messagesChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY messagesChanged)
    Q_PROPERTY(QString resetError READ resetError NOTIFY messagesChanged)
    // Why a tap on the Google button did nothing (no client id configured); empty otherwise.
    Q_PROPERTY(QString googleMessage READ googleMessage NOTIFY messagesChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool isLoggingIn READ isLoggingIn NOTIFY isLoggingInChanged)
    Q_PROPERTY(bool isServerReady READ isServerReady NOTIFY isServerReadyChanged)
    // For an account service that leaves its reset mail in a folder: whether a code from it may
    // be waiting (one was sent from this screen, or an unused one is outstanding), so that the
    // screen offers to enter it; and the line that says where the mail is.
    Q_PROPERTY(bool resetCodeOffered READ resetCodeOffered NOTIFY resetCodeOfferedChanged)
    Q_PROPERTY(QString outboxNote READ outboxNote NOTIFY resetCodeOfferedChanged)
    // "Password changed" once a reset code has set the password; why the folder did not open.
    Q_PROPERTY(QString resetNotice READ resetNotice NOTIFY messagesChanged)
    // The outcome of the last login the service refused, for assistive technology alone (the
    // screen shows no message then); empty from the next try on, so that each refusal is new.
    Q_PROPERTY(QString loginOutcome READ loginOutcome NOTIFY messagesChanged)
public:
    explicit LoginPageState(QObject *parent = nullptr);
    ~LoginPageState() override;

    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString resetError() const { return m_resetError; }
    QString googleMessage() const { return m_googleMessage; }
    bool obscurePassword() const { return m_obscurePassword; }
    bool isLoggingIn() const { return m_isLoggingIn; }
    bool isServerReady() const { return m_isServerReady; }
    bool resetCodeOffered() const { return m_resetCodeOffered; }
    QString outboxNote() const;
    QString resetNotice() const { return m_resetNotice; }
    QString loginOutcome() const { return m_loginOutcome; }

    // Starts the screen's loopback server; the Google picture shows a spinner until it answers.
    Q_INVOKABLE void start();
    Q_INVOKABLE void login();
    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void openReset();
    // Sends the reset mail; resetSent() when the service took it (the dialog then closes).
    Q_INVOKABLE void confirmReset();
    Q_INVOKABLE void signInWithGoogle();
    // Shows the folder with the reset mail in the system's file manager.
    Q_INVOKABLE void openOutbox();
    // A reset code set the password of the account with this e-mail: it goes in the login form.
    Q_INVOKABLE void passwordReset(const QString &email);

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void resetEmailChanged();
    void messagesChanged();
    void obscurePasswordChanged();
    void isLoggingInChanged();
    void isServerReadyChanged();
    void resetSent();
    void resetCodeOfferedChanged();
    // The service refused a login: the page selects the password for retyping.
    void loginRefused();
    // "/home" after a sign-in; the page shows it.
    void routeRequested(const QString &route, RouteRequest::Mode mode);

private:
    void servicesReady() override;
    void setResetCodeOffered(bool offered);
    // Offers the code when the account service has one waiting (it answers on a later turn).
    QCoro::Task<> offerWaitingResetCode();
    QCoro::Task<> startServer();
    QCoro::Task<> sendLogin(QString email, QString password);
    QCoro::Task<> sendReset(QString email, int opening);
    QCoro::Task<> openGoogle();
    // Asks for the route; false when no page handles the request.
    bool requestRoute(const QString &route);
    void setLoggingIn(bool busy);

    std::unique_ptr<LocalServer> m_server; // from start() on
    QString m_email;
    QString m_password;
    QString m_resetEmail;
    QString m_emailError;
    QString m_passwordError;
    QString m_resetError;
    QString m_googleMessage;
    QString m_outboxDir; // empty when the service sends real mail
    QString m_resetNotice;
    QString m_loginOutcome;
    int m_resetOpening = 0; // counts the reset dialog's openings; an answer closes only its own
    bool m_obscurePassword = true;
    bool m_isLoggingIn = false;
    bool m_isServerReady = false;
    bool m_resetCodeOffered = false;
    bool m_started = false;
    bool m_startedSignIn = false; // this screen made the pending nonce
};
