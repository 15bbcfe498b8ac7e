// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback sign-in server's handling of whatever a client sends, over a real socket on
// 127.0.0.1: each input is one connection's bytes.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "fuzz_support.h"
#include "services/local_server.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

LocalServer *server = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    LoopbackLimits limits;
    limits.idleTimeout = std::chrono::milliseconds(200);
    // The server signs in through the account client of an application; no input gets that far
    // (no sign-in is pending), but the server is given one as the app gives it.
    static QTemporaryDir data;
    static std::unique_ptr<DefaultApp> app = syncWait(DefaultApp::create(DeploymentSettings {}, data.path()));
    server = new LocalServer(app->auth(), 0, nullptr, limits); // any free port
    // (Waited for with syncWait: an event loop quit before it runs, when listening fails at
    // once, would wait forever.)
    QObject::connect(server, &LocalServer::signInCompleted, server,
        [](LocalServer::CompletedSignIn *signIn) { signIn->taken = true; });
    const bool ready = syncWait(server->initializeLocalServer());
    if (!ready) {
        std::fprintf(stderr, "the loopback server could not listen\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    fuzz::check(socket.state() == QAbstractSocket::ConnectedState, "the server accepts a connection");
    socket.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    // Until the server has answered and gone quiet, or closed the connection.
    QElapsedTimer quiet;
    quiet.start();
    while (socket.state() == QAbstractSocket::ConnectedState && quiet.elapsed() < 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!socket.readAll().isEmpty())
            quiet.restart();
    }
    socket.abort();
    QCoreApplication::processEvents();
    return 0;
}
