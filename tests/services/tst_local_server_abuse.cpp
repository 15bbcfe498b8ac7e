// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback server under hostile and broken clients, over real sockets on 127.0.0.1 (a port the system
// picks): thousands of malformed, truncated and oversized requests, pipelining, slow and idle connections,
// many at once. Afterwards it must still answer a well-formed request promptly, with its memory bounded; and
// nothing but 127.0.0.1 may reach it.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "services/local_server.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <random>
#include <vector>

namespace {

// The server's port, read back once it listens.
quint16 serverPort = 0;

LoopbackLimits tightLimits()
{
    LoopbackLimits limits;
    limits.maxBytesPerConnection = 64 * 1024;
    limits.maxConnections = 16;
    limits.idleTimeout = std::chrono::milliseconds(400);
    limits.maxConnectionAge = std::chrono::milliseconds(3000);
    return limits;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

std::unique_ptr<QTcpSocket> connected()
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, serverPort);
    return socket;
}

// Sends bytes on a fresh connection and collects what comes back until the server closes it or
// `wait` has passed.
QByteArray exchange(const QByteArray &bytes, int wait = 1000)
{
    auto socket = connected();
    if (!socket->waitForConnected(2000))
        return "<no connection>";
    socket->write(bytes);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket->state() == QAbstractSocket::ConnectedState && timer.elapsed() < wait) {
        QTest::qWait(5);
        answer += socket->readAll();
    }
    return answer + socket->readAll();
}

const QByteArray kGoodRequest = "GET /quillbox/signin-result HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Connection: close\r\n\r\n";

// Malformed requests of many kinds, from a fixed seed: plausible request lines broken in one
// place, truncations of a good request, and random bytes.
std::vector<QByteArray> malformedRequests(int count)
{
    std::mt19937 random(20261215);
    const QByteArray brokenLines[] = {"GET\r\n\r\n", "GET / HTTP/9.9\r\n\r\n", "G\x01T / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost\r\n\r\n", "GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\nabc",
        "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "GET /google-auth?id_token=%ZZ&access_token HTTP/1.1\r\n\r\n",
        "GET /google-auth?id_token=a.b.c&access_token=x HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /\0/ HTTP/1.1\r\n\r\n", "\r\n\r\n\r\n", "GET http://[::1 HTTP/1.1\r\n\r\n",
        "OPTIONS * HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"};
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            out.push_back(brokenLines[i / 3 % std::size(brokenLines)]);
            break;
        case 1:
            out.push_back(kGoodRequest.left(static_cast<qsizetype>(random() % kGoodRequest.size())));
            break;
        default: {
            QByteArray junk(static_cast<qsizetype>(1 + random() % 512), Qt::Uninitialized);
            for (char &c : junk)
                c = static_cast<char>(random());
            out.push_back(junk);
        }
        }
    }
    return out;
}

} // namespace

class TestLocalServerAbuse : public QObject
{
    Q_OBJECT

    // A sign-in is never completed here; the server still needs an account client to be given.
    QTemporaryDir m_dir;
    std::unique_ptr<DefaultApp> m_app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path()));
    LocalServer m_server {m_app->auth(), 0, nullptr, tightLimits()};
    qint64 m_startKiB = 0;

    // A well-formed request is answered, whole (within the exchange's own time limit).
    void answersPromptly()
    {
        const QByteArray answer = exchange(kGoodRequest, 3000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
        QVERIFY(answer.contains("</html>"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        connect(&m_server, &LocalServer::signInCompleted, this,
            [](LocalServer::CompletedSignIn *signIn) { signIn->taken = true; });
        QVERIFY(syncWait(m_server.initializeLocalServer()));
        serverPort = m_server.port();
        answersPromptly();
        m_startKiB = residentKiB();
    }

    void cleanupTestCase()
    {
        // Bounded memory: all of the abuse leaves the process well under 64 MiB bigger.
        const qint64 grown = residentKiB() - m_startKiB;
        qInfo("resident memory grew by %lld KiB", grown);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer keeps freed memory in quarantine
        QVERIFY(grown < 64 * 1024);
#endif
        m_server.closeServer();
    }

    // Thousands of malformed and truncated requests, sixteen connections in flight at a time.
    void malformedAndTruncatedRequests()
    {
        const std::vector<QByteArray> requests = malformedRequests(3000);
        std::vector<std::unique_ptr<QTcpSocket>> inFlight;
        int sent = 0;
        for (const QByteArray &request : requests) {
            auto socket = connected();
            socket->write(request);
            inFlight.push_back(std::move(socket));
            ++sent;
            if (inFlight.size() == 16) {
                for (auto &s : inFlight)
                    s->waitForBytesWritten(200);
                QTest::qWait(2);
                inFlight.clear(); // the client goes away, answered or not
            }
        }
        inFlight.clear();
        qInfo("%d malformed or truncated requests sent", sent);
        QCOMPARE(sent, 3000);
        answersPromptly();
    }

    // A request line or header past the per-connection cap: the connection is dropped without
    // the server buffering it all.
    void oversizedRequestsAreCut()
    {
        const QByteArray longUrl = "GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\n\r\n";
        const QByteArray longHeader = "GET / HTTP/1.1\r\nX-Big: " + QByteArray(200 * 1024, 'b') + "\r\n\r\n";
        for (const QByteArray &request : {longUrl, longHeader}) {
            auto socket = connected();
            QVERIFY(socket->waitForConnected(2000));
            socket->write(request);
            QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, 3000);
            QVERIFY(!socket->readAll().startsWith("HTTP/1.1 200"));
        }
        answersPromptly();
    }

    // Requests sent back to back on one connection are all answered, in order.
    void pipelinedRequests()
    {
        const QByteArray one = "GET /quillbox/signin-result HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const QByteArray missing = "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QByteArray many;
        for (int i = 0; i < 20; ++i)
            many += i % 2 ? missing : one;
        auto socket = connected();
        QVERIFY(socket->waitForConnected(2000));
        socket->write(many);
        QByteArray answers;
        QTRY_VERIFY_WITH_TIMEOUT((answers += socket->readAll()).count("HTTP/1.1 ") >= 20, 5000);
        QCOMPARE(answers.count("HTTP/1.1 200"), 10);
        QCOMPARE(answers.count("HTTP/1.1 404"), 10);
        answersPromptly();
    }

    // Clients that trickle a byte at a time, more of them than the server keeps: a new client is
    // still answered, and none of the slow ones outlives the age limit.
    void slowClientsCannotHoldTheServer()
    {
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 40; ++i)
            slow.push_back(connected());
        QElapsedTimer timer;
        timer.start();
        qsizetype at = 0;
        while (timer.elapsed() < 1000) {
            for (auto &socket : slow)
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(kGoodRequest.mid(at % (kGoodRequest.size() - 4), 1));
            ++at;
            QTest::qWait(50);
        }
        answersPromptly();
        // Still trickling, past the age limit: every one of them is cut off.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(slow.begin(), slow.end(),
                                     [&](const std::unique_ptr<QTcpSocket> &socket) {
                                         if (socket->state() == QAbstractSocket::ConnectedState)
                                             socket->write("X");
                                         return socket->state() == QAbstractSocket::UnconnectedState;
                                     }),
            5000);
        answersPromptly();
    }

    // A connection that says nothing is closed at the idle limit, not before.
    void idleConnectionsAreClosed()
    {
        auto one = connected();
        QVERIFY(one->waitForConnected(2000));
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(one->state() == QAbstractSocket::UnconnectedState, 3000);
        QVERIFY(timer.elapsed() >= 300);
    }

    // Hundreds of connections opened at once and left silent: the server answers throughout.
    // (Past the listen backlog the kernel completes handshakes the server never sees, so not
    // every client learns of its end; the ones the server took it closes when they idle.)
    void manyIdleConnections()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 500; ++i)
            idle.push_back(connected());
        QTest::qWait(100);
        answersPromptly();
        QTest::qWait(1000);
        answersPromptly();
        idle.clear();
        qInfo("500 idle connections opened at once");
    }

    // No address of this machine but 127.0.0.1 reaches the server.
    void listensOnLoopbackOnly()
    {
        int tried = 0;
        QList<QHostAddress> others = QNetworkInterface::allAddresses();
        others << QHostAddress(QHostAddress::LocalHostIPv6);
        for (const QHostAddress &address : others) {
            if (address == QHostAddress(QHostAddress::LocalHost) || address.isLinkLocal())
                continue;
            QTcpSocket socket;
            socket.connectToHost(address, serverPort);
            QVERIFY2(!socket.waitForConnected(1000), qPrintable(address.toString()));
            ++tried;
        }
        QVERIFY(tried >= 1);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestLocalServerAbuse)
#include "tst_local_server_abuse.moc"
