// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/local_server.h"

#include "platform/auth/auth_client.h"
#include "platform/crypto/jwt.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "platform/settings.h"
#include "services/google_signin_desktop.h"

#include <QCoroTimer>
#include <QFile>
#include <QHostInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

using Status = QHttpServerResponder::StatusCode;

const QString kPageAsset = QStringLiteral(":/assets/html/google_signin_success.html");

struct Answer {
    Status status;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
};

// Set on a connection while its request waits for an answer that takes time (the sign-in):
// the idle limit and the eviction of old connections leave it alone meanwhile.
const char *const kAnswering = "quillbox.answering";

// Writes an answer with the cross-origin headers every answer carries (they also stand for the
// narrower ones "/google-auth" would set, which they replace); a HEAD request gets the same
// status and headers without the body. `socket` is the responder's, watched: the responder
// itself keeps only a plain pointer, which dangles once the connection is gone.
void send(QHttpServerResponder &responder, const QPointer<QTcpSocket> &socket,
    QHttpServerRequest::Method method, const Answer &answer)
{
    if (!socket)
        return; // the browser went away while the sign-in was outstanding
    socket->setProperty(kAnswering, false);
    responder.writeStatusLine(answer.status);
    responder.writeHeader("Content-Type", answer.contentType);
    responder.writeHeader("Access-Control-Allow-Origin", "*");
    responder.writeHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    responder.writeHeader("Access-Control-Allow-Headers", "Origin, Content-Type, X-Auth-Token");
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    responder.writeBody(method == QHttpServerRequest::Method::Head ? QByteArray() : answer.body);
}

// The browser names this server as the redirect URI does (or as "localhost"), with or without
// the port it listens on. Any other Host is a page that resolved a name of its own to 127.0.0.1
// (DNS rebinding): it gets the answer of an unknown route.
bool addressedToThisServer(const QHttpServerRequest &request, const QTcpSocket *socket)
{
    QByteArray host = request.value(QByteArrayLiteral("Host")).trimmed().toLower();
    const QByteArray port = ':' + QByteArray::number(socket->localPort());
    if (host.endsWith(port))
        host.chop(port.size());
    return host == "127.0.0.1" || host == "localhost";
}

const Answer kUnknownRoute {Status::NotFound, "Route not found"};

Answer signInPage()
{
    QFile page(kPageAsset);
    if (!page.open(QIODevice::ReadOnly))
        return {Status::InternalServerError,
            "Error loading HTML file from assets: " + page.errorString().toUtf8()};
    return {Status::Ok, page.readAll(), "text/html"};
}

Answer failed()
{
    return {Status::NotFound, "Authentication failed!"};
}

// `auth` belongs to the application, which outlives every server and every sign-in.
QCoro::Task<> completeSignIn(AuthClient *auth, QHttpServerRequest::Method method, QUrlQuery query,
    std::weak_ptr<LocalServer *const> running, QHttpServerResponder responder, QPointer<QTcpSocket> socket)
{
    qCInfo(lcDev) << "local server accessed";
    const QString idToken = query.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    const QString accessToken = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    if (!query.hasQueryItem(QStringLiteral("id_token"))
        || !query.hasQueryItem(QStringLiteral("access_token"))) {
        send(responder, socket, method, {Status::NotFound, "Invalid parameters."});
        co_return;
    }
    QString cause;
    const std::optional<QString> pending = GoogleSignIn::pendingNonce();
    if (!pending || !LocalServer::idTokenCarriesNonce(idToken, *pending)) {
        cause = QStringLiteral("the ID token does not carry the nonce of the pending sign-in");
    } else {
        // Taken while the sign-in waits, so that the same token sent again meanwhile finds
        // no pending nonce; given back if the account service refuses the token (a forged
        // token must not use up the user's own sign-in), unless a new request has begun.
        GoogleSignIn::pendingNonce().reset();
        const Result<AuthUser> signedIn = co_await auth->signInWithGoogleCredential(idToken, accessToken);
        if (!signedIn) {
            if (!GoogleSignIn::pendingNonce())
                GoogleSignIn::pendingNonce() = pending;
            cause = signedIn.message(); // the service's text: never a token
        } else {
            qCInfo(lcDev) << "Sign in processed successfully";
            // Held while it is told: the screen moving on may close, or destroy, this very server
            // (nothing of it is touched after).
            const std::shared_ptr<LocalServer *const> server = running.lock();
            LocalServer::CompletedSignIn signIn {signedIn->uid};
            if (server)
                Q_EMIT(*server)->signInCompleted(&signIn);
            if (!signIn.taken)
                cause = QStringLiteral("the app could not show the home screen");
        }
    }
    if (!cause.isEmpty()) {
        qCWarning(lcDev).noquote() << QStringLiteral("error f: ") + cause;
        send(responder, socket, method, failed());
        co_return;
    }
    send(responder, socket, method, {Status::Ok, "Authentication successful. You may close this window."});
}

// The listening socket: enforces LoopbackLimits on every connection before the HTTP server
// sees it, by counting what the connection sends and timing how long it idles and lives.
class GuardedListener : public QTcpServer
{
public:
    GuardedListener(LoopbackLimits limits, QObject *parent)
        : QTcpServer(parent)
        , m_limits(limits)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_open.removeIf([](const QPointer<QTcpSocket> &open) { return open.isNull(); });
        while (m_open.size() >= std::max(1, m_limits.maxConnections)) {
            if (m_evicted++ % 100 == 0) // one line per hundred, not a flood
                qCInfo(lcDev) << "local server: too many connections, closing the oldest";
            // The oldest that is not waiting for its sign-in to be answered, else the oldest.
            qsizetype victim = 0;
            while (victim < m_open.size() - 1 && m_open[victim]->property(kAnswering).toBool())
                ++victim;
            m_open.takeAt(victim)->abort();
        }
        m_open.append(socket);
        guard(socket);
        addPendingConnection(socket);
    }

private:
    void guard(QTcpSocket *socket)
    {
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->callOnTimeout(socket, [this, socket, idle] {
            if (socket->property(kAnswering).toBool())
                idle->start(m_limits.idleTimeout); // quiet while the sign-in is under way
            else
                socket->abort();
        });
        idle->start(m_limits.idleTimeout);
        QTimer::singleShot(m_limits.maxConnectionAge, socket, &QTcpSocket::abort);
        auto received = std::make_shared<qint64>(0);
        // Connected before the HTTP server's own handler, so it runs first and sees every byte.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, received] {
            *received += socket->bytesAvailable();
            if (*received > m_limits.maxBytesPerConnection) {
                qCInfo(lcDev) << "local server: a connection sent too much, dropped";
                socket->abort();
                return;
            }
            idle->start(m_limits.idleTimeout);
        });
        connect(socket, &QTcpSocket::bytesWritten, idle, [this, idle] { idle->start(m_limits.idleTimeout); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    LoopbackLimits m_limits;
    QList<QPointer<QTcpSocket>> m_open; // oldest first
    quint64 m_evicted = 0;
};

} // namespace

LocalServer::LocalServer(AuthClient &auth, quint16 port, QObject *parent, LoopbackLimits limits)
    : QObject(parent)
    , m_auth(auth)
    , m_limits(limits)
    , m_port(port)
{ }

quint16 LocalServer::configuredPort(const Settings &settings)
{
    return quint16(settings.integer(QStringLiteral("signIn/port"), 0, 65535).value_or(kDefaultPort));
}

quint16 LocalServer::port() const
{
    if (m_server)
        for (const QTcpServer *tcp : m_server->servers())
            return tcp->serverPort();
    return m_port;
}

LocalServer::~LocalServer() = default;

bool LocalServer::idTokenCarriesNonce(const QString &idToken, const QString &nonce)
{
    const std::optional<JsonWebToken> token = JsonWebToken::parse(idToken);
    if (!token)
        return false;
    const QJsonValue claim = token->payload.value(QLatin1StringView("nonce"));
    return claim.isString() && !nonce.isEmpty() && claim.toString() == nonce;
}

QCoro::Task<bool> LocalServer::initializeLocalServer()
{
    if (m_server)
        co_return true;

    auto server = std::make_unique<QHttpServer>();
    const auto page = [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        send(responder, responder.socket(), request.method(),
            addressedToThisServer(request, responder.socket()) ? signInPage() : kUnknownRoute);
    };
    auto running = std::make_shared<LocalServer *const>(this);
    const auto googleAuth = [weak = std::weak_ptr<LocalServer *const>(running), auth = &m_auth](
                                const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QPointer<QTcpSocket> socket(responder.socket());
        if (!addressedToThisServer(request, socket)) {
            send(responder, socket, request.method(), kUnknownRoute);
            return;
        }
        socket->setProperty(kAnswering, true);
        Detached::start(completeSignIn(
            auth, request.method(), QUrlQuery(request.url()), weak, std::move(responder), socket));
    };
    constexpr auto getOrHead = QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Head;
    server->route(QStringLiteral("/quillbox/signin-result"), getOrHead, page);
    server->route(QStringLiteral("/google-auth"), getOrHead, googleAuth);
    server->setMissingHandler([](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        send(responder, responder.socket(), request.method(), kUnknownRoute);
    });

    // Our own listening socket, so that a taken port gives a real error text.
    const QHostInfo lookup = QHostInfo::fromName(QStringLiteral("127.0.0.1"));
    auto *tcp = new GuardedListener(m_limits, server.get());
    if (lookup.addresses().isEmpty()) {
        qCWarning(lcDev).noquote() << QStringLiteral("error: ") + lookup.errorString();
        co_return false;
    }
    // A screen that replaces another may start while the one it replaces still holds the port
    // for the moment of the transition: a taken port is tried again for a short while before it
    // is reported.
    const QPointer self(this);
    const int generation = m_generation;
    for (int attempt = 1; !tcp->listen(lookup.addresses().first(), m_port); ++attempt) {
        if (tcp->serverError() != QAbstractSocket::AddressInUseError || attempt == kBindAttempts) {
            qCWarning(lcDev).noquote() << QStringLiteral("error: ") + tcp->errorString();
            co_return false;
        }
        co_await QCoro::sleepFor(kBindRetryInterval);
        if (!self || generation != m_generation || m_server)
            co_return false; // closed, or started by another call, while waiting
    }
    server->bind(tcp);
    m_server = std::move(server);
    m_running = std::move(running);
    devlog::writeStdoutLine(QStringLiteral("Local server listening on http://%1:%2")
                                .arg(tcp->serverAddress().toString())
                                .arg(tcp->serverPort()));
    co_return true;
}

void LocalServer::closeServer()
{
    ++m_generation;
    m_running.reset();
    if (!m_server)
        return;
    // Stop accepting at once; answers in progress finish as their sockets drain.
    for (QTcpServer *tcp : m_server->servers())
        tcp->close();
    m_server.release()->deleteLater();
}
