// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loopback server that completes the desktop Google sign-in: it serves the sign-in page at
// the redirect URI, takes the tokens back from it at "/google-auth", checks the ID token's
// nonce, signs in with the Google credential and says so (signInCompleted), for the screen that
// started it to move on. Runs while a login screen exists, on 127.0.0.1 only.

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class AuthClient;
class Settings;
class QHttpServer;
class QTcpServer;

// What one client of the loopback server may take, so that a hostile page or local process
// cannot wear it down: the browser's few small requests stay far inside these.
struct LoopbackLimits {
    // Bytes one connection may send in all; past it the connection is dropped.
    qint64 maxBytesPerConnection = qint64 {256} * 1024;
    // Connections open at once; a new one past it closes the oldest.
    int maxConnections = 32;
    // A connection that sends and receives nothing for this long is dropped...
    std::chrono::milliseconds idleTimeout {10'000};
    // ...and none is kept longer than this.
    std::chrono::milliseconds maxConnectionAge {60'000};
};

class LocalServer : public QObject
{
    Q_OBJECT
public:
    // The port of the redirect URI registered with Google.
    static constexpr quint16 kDefaultPort = 56584;
    static constexpr int kBindAttempts = 10;
    static constexpr std::chrono::milliseconds kBindRetryInterval {100};

    // A sign-in that completed: the account now signed in with the account client. A receiver
    // that moved the app on to the vault sets `taken`; when none did, the browser is told that
    // the sign-in failed.
    struct CompletedSignIn {
        QString uid;
        bool taken = false;
    };

    // Listens on `port` (0: any free one) and signs in through `auth` when a sign-in completes.
    LocalServer(AuthClient &auth, quint16 port, QObject *parent = nullptr, LoopbackLimits limits = {});
    ~LocalServer() override;

    // The setting "signIn/port", kDefaultPort when unset or not a port.
    static quint16 configuredPort(const Settings &settings);
    // The port it listens on while running (the one the system chose for 0), else the one asked for.
    quint16 port() const;

    // Starts listening unless already running. A taken port is tried again kBindAttempts times,
    // kBindRetryInterval apart. False, with the cause in the developer log, when the port cannot
    // be had.
    QCoro::Task<bool> initializeLocalServer();
    // Stops accepting connections, if running; returns at once.
    void closeServer();
    bool isRunning() const { return m_server != nullptr; }

    // Whether an ID token is a JWT whose "nonce" claim is this nonce.
    static bool idTokenCarriesNonce(const QString &idToken, const QString &nonce);

Q_SIGNALS:
    // Emitted only while the server runs: a sign-in that completes after closeServer() is not
    // told to anyone.
    void signInCompleted(LocalServer::CompletedSignIn *signIn);

private:
    AuthClient &m_auth;
    LoopbackLimits m_limits;
    quint16 m_port;
    std::unique_ptr<QHttpServer> m_server;
    // This server while it runs. Its routes hold it weakly, so closing the server cuts them off
    // from a screen that is going away, even while an answer is still on its way.
    std::shared_ptr<LocalServer *const> m_running;
    // Counts the closings, so that a start still waiting for the port gives up after one.
    int m_generation = 0;
};
