// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/auth/login_page_state.h"

#include "platform/app_paths.h"
#include "platform/auth/auth_client.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"
#include "services/google_signin_desktop.h"
#include "view/shell/frame_trace.h"

#include <QDesktopServices>
#include <QDir>
#include <QMetaMethod>
#include <QPointer>
#include <QUrl>

LoginPageState::LoginPageState(QObject *parent)
    : ScreenState(parent)
{
    FrameTrace::markNextFrame(QStringLiteral("login"));
}

LoginPageState::~LoginPageState()
{
    if (m_server)
        m_server->closeServer();
    // The sign-in this screen started can no longer complete: its nonce goes with it.
    if (m_startedSignIn)
        GoogleSignIn::pendingNonce().reset();
}

void LoginPageState::servicesReady()
{
    m_outboxDir = app().auth().outboxDir();
    if (!m_outboxDir.isEmpty())
        Detached::start(offerWaitingResetCode());
}

QCoro::Task<> LoginPageState::offerWaitingResetCode()
{
    QPointer self(this);
    // (The service answers in the order it is asked: a mail sent from here later answers later.)
    QCoro::Task<bool> asking = app().auth().awaitsResetCode();
    const bool waiting = co_await std::move(asking);
    if (self)
        setResetCodeOffered(waiting);
}

void LoginPageState::setResetCodeOffered(bool offered)
{
    if (offered == m_resetCodeOffered)
        return;
    m_resetCodeOffered = offered;
    Q_EMIT resetCodeOfferedChanged();
}

QString LoginPageState::outboxNote() const
{
    return m_resetCodeOffered ? resetMailNote(QDir::toNativeSeparators(m_outboxDir)) : QString();
}

void LoginPageState::openOutbox()
{
    if (m_outboxDir.isEmpty())
        return; // the service sends real mail: there is no folder
    // The folder is made with the first mail; a request for an address without an account
    // writes none, and the file manager still opens on the (empty) folder.
    const std::optional<QString> problem = AppPaths::ensurePrivateDir(m_outboxDir);
    const bool opened = !problem && QDesktopServices::openUrl(QUrl::fromLocalFile(m_outboxDir));
    if (problem)
        qCWarning(lcDev).noquote() << "openOutbox :" << *problem;
    m_resetNotice = opened ? QString() : tr("The folder could not be opened");
    Q_EMIT messagesChanged();
}

void LoginPageState::passwordReset(const QString &email)
{
    m_email = email;
    m_password.clear();
    m_emailError.clear();
    m_passwordError.clear();
    m_resetNotice = text(AuthOutcome::PasswordChanged);
    Q_EMIT emailChanged();
    Q_EMIT passwordChanged();
    Q_EMIT messagesChanged();
    // The code is spent; another (of another account) may still wait.
    setResetCodeOffered(false);
    Detached::start(offerWaitingResetCode());
}

bool LoginPageState::requestRoute(const QString &route)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&LoginPageState::routeRequested)))
        return false;
    Q_EMIT routeRequested(route, RouteRequest::Replace);
    return true;
}

void LoginPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_server = std::make_unique<LocalServer>(app().auth(), app().signInPort());
    // The account is signed in: this screen shows the vault.
    connect(
        m_server.get(), &LocalServer::signInCompleted, this, [this](LocalServer::CompletedSignIn *signIn) {
            signIn->taken = requestRoute(QStringLiteral("/home"));
        });
    Detached::start(startServer());
}

QCoro::Task<> LoginPageState::startServer()
{
    QPointer self(this);
    const bool ready = co_await m_server->initializeLocalServer();
    if (!self)
        co_return;
    m_isServerReady = ready;
    Q_EMIT isServerReadyChanged();
}

void LoginPageState::setLoggingIn(bool busy)
{
    if (busy == m_isLoggingIn)
        return;
    m_isLoggingIn = busy;
    Q_EMIT isLoggingInChanged();
}

void LoginPageState::login()
{
    m_emailError = FieldRules::loginEmail(m_email).value_or(QString());
    m_passwordError = FieldRules::loginPassword(m_password).value_or(QString());
    m_loginOutcome.clear();
    Q_EMIT messagesChanged();
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        return;
    setLoggingIn(true);
    Detached::start(sendLogin(m_email, m_password));
}

QCoro::Task<> LoginPageState::sendLogin(QString email, QString password)
{
    QPointer self(this);
    const AuthOutcome outcome = co_await app().authService().loginWithEmail(email, password);
    if (!self)
        co_return;
    if (outcome == AuthOutcome::LoginSuccessful) {
        setLoggingIn(false);
        if (requestRoute(QStringLiteral("/home")))
            co_return; // this screen is on its way out
    }
    if (!self)
        co_return;
    setLoggingIn(false);
    if (outcome != AuthOutcome::LoginSuccessful) {
        m_loginOutcome = text(outcome);
        Q_EMIT messagesChanged();
        Q_EMIT loginRefused();
    }
}

void LoginPageState::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void LoginPageState::openReset()
{
    ++m_resetOpening;
    qCInfo(lcDev) << "Forgot Password!";
}

void LoginPageState::confirmReset()
{
    m_resetError = FieldRules::resetEmail(m_resetEmail).value_or(QString());
    Q_EMIT messagesChanged();
    if (m_resetError.isEmpty())
        Detached::start(sendReset(m_resetEmail, m_resetOpening));
}

QCoro::Task<> LoginPageState::sendReset(QString email, int opening)
{
    QPointer self(this);
    const AuthOutcome outcome = co_await app().authService().forgotPassword(email);
    // The dialog closes on success only while it is still the opening that asked: after a
    // Cancel and a new opening, a late answer changes nothing.
    if (!self || outcome != AuthOutcome::ResetSent || m_resetOpening != opening)
        co_return;
    // The mail is somewhere the user can reach from here: this screen takes them to it.
    if (!m_outboxDir.isEmpty()) {
        m_resetNotice.clear();
        Q_EMIT messagesChanged();
        setResetCodeOffered(true);
    }
    Q_EMIT resetSent();
}

void LoginPageState::signInWithGoogle()
{
    qCInfo(lcDev) << "sing in with google desktop";
    // Without a client id the browser would open a request that can never succeed.
    if (app().google().clientId.isEmpty()) {
        m_googleMessage = tr("Google sign-in is not set up here: add your OAuth client as "
                             "\"googleClientId\" in deployment.json.");
        Q_EMIT messagesChanged();
        return;
    }
    if (m_isServerReady) {
        m_startedSignIn = true;
        Detached::start(openGoogle());
    }
}

QCoro::Task<> LoginPageState::openGoogle()
{
    co_await GoogleSignIn::googleSigninWithWeb(app().google(), m_server->port());
}
