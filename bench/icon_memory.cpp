// SPDX-License-Identifier: GPL-3.0-or-later
// The home list's icons against a hostile icon server: N entries whose icon address answers with
// a body of 1 GiB, streamed as fast as the loopback allows. Loads every icon through the list's
// icon provider (the app's IconCache behind "image://siteicon/"), all at once as a long list
// would, and prints the process's peak resident memory before and after, in MB:
//   quillbox-bench-icons [ENTRIES]     ->  "icons 200 refused 200 peak_before_mb 40 peak_mb 52"

#include "providers/icons/icon_cache.h"
#include "view/components/site_icon_provider.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickImageResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Answers every request with a 1 GiB PNG-typed body, sent in 64 KiB pieces as the peer reads.
class HugeBodyServer : public QObject
{
public:
    HugeBodyServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->property("answered").toBool() || !socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->setProperty("answered", true);
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1073741824\r\n\r\n");
                    feed(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { feed(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    static void feed(QTcpSocket *socket)
    {
        static const QByteArray piece(64 * 1024, 'x');
        qint64 sent = socket->property("sent").toLongLong();
        while (socket->bytesToWrite() < 4 * piece.size() && sent < (qint64(1) << 30)) {
            socket->write(piece);
            sent += piece.size();
        }
        socket->setProperty("sent", sent);
    }

    QTcpServer m_server;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    HugeBodyServer server;
    QTemporaryDir cache;
    IconLookupLimits limits;
    limits.testOriginsOffThePublicInternet = {server.host()};
    SiteIconProvider provider(std::make_shared<const IconCache>(IconCache::Options {cache.path(), limits}));

    const double before = peakMb();
    int finished = 0;
    int refused = 0;
    for (int i = 0; i < entries; ++i) {
        const QString address = QStringLiteral("http://%1/icon-%2.png").arg(server.host()).arg(i);
        QQuickImageResponse *response = provider.requestImageResponse(
            QString::fromLatin1(QUrl::toPercentEncoding(address)), QSize(48, 48));
        QObject::connect(response, &QQuickImageResponse::finished, &app, [&, response] {
            ++finished;
            if (!response->errorString().isEmpty())
                ++refused;
            response->deleteLater();
            if (finished == entries)
                QCoreApplication::quit();
        });
    }
    QCoreApplication::exec();
    std::printf(
        "icons %d refused %d peak_before_mb %.0f peak_mb %.0f\n", finished, refused, before, peakMb());
    return refused == entries ? 0 : 1;
}
