#include "view/auth/login_page_state.h"

#include "platform/devlog.h"
#include "providers/field_rules.h"
#include "services/auth_service.h"
#include "services/google_signin_desktop.h"
#include "view/shell/frame_trace.h"

#include <QMetaMethod>
#include <QPointer>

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
    m_server = std::make_unique<LocalServer>(app().auth());
    startServer();
}

QCoro::Task<> LoginPageState::startServer()
{
    QPointer self(this);
    // The server drops this context when it closes, which this state's destructor makes it do.
    const bool ready = co_await m_server->initializeLocalServer(
        [this](const QString &route) { return requestRoute(route); });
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
    Q_EMIT messagesChanged();
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        return;
    setLoggingIn(true);
    sendLogin(m_email, m_password);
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
    if (self)
        setLoggingIn(false);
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
        sendReset(m_resetEmail, m_resetOpening);
}

QCoro::Task<> LoginPageState::sendReset(QString email, int opening)
{
    QPointer self(this);
    const AuthOutcome outcome = co_await app().authService().forgotPassword(email);
    // The dialog closes on success only while it is still the opening that asked: after a
    // Cancel and a new opening, a late answer changes nothing.
    if (self && outcome == AuthOutcome::ResetSent && self->m_resetOpening == opening)
        Q_EMIT resetSent();
}

void LoginPageState::signInWithGoogle()
{
    qCInfo(lcDev) << "sing in with google desktop";
    // Without a client id the browser would open a request that can never succeed.
    if (app().google().clientId.isEmpty()) {
        m_googleMessage = QStringLiteral("Google sign-in is not set up here: add your OAuth client as "
                                         "\"googleClientId\" in deployment.json.");
        Q_EMIT messagesChanged();
        return;
    }
    if (m_isServerReady) {
        m_startedSignIn = true;
        openGoogle();
    }
}

QCoro::Task<> LoginPageState::openGoogle()
{
    co_await GoogleSignIn::googleSigninWithWeb(app().google());
}
