// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed answers per path, paths that accept
// the request and never answer, and answers held back or dripped a byte at a time, as a slow
// or hostile peer sends them.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>

class FixtureHttpServer : public QObject
{
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray location; // for redirects
        bool hang = false; // read the request, never answer
        std::chrono::milliseconds delay {0}; // before the first byte of the answer
        // One byte of the answer at a time, this far apart (0: all at once): from its status
        // line on, or only its body (the head at once) when dripBodyOnly.
        std::chrono::milliseconds drip {0};
        bool dripBodyOnly = false;

        Response delayed(std::chrono::milliseconds by) const
        {
            Response held = *this;
            held.delay = by;
            return held;
        }
        Response dripped(std::chrono::milliseconds every, bool bodyOnly = false) const
        {
            Response slow = *this;
            slow.drip = every;
            slow.dripBodyOnly = bodyOnly;
            return slow;
        }
    };

    // On a port of its own choosing, or on `port` when it is free (see listening()).
    explicit FixtureHttpServer(quint16 port = 0)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString base() const { return QStringLiteral("http://") + host(); }

    void route(const QString &path, Response response) { m_routes.insert(path, std::move(response)); }
    // Answers every request whose target (path and query) starts with `prefix`.
    void handle(const QString &prefix, std::function<Response(const QString &target)> handler)
    {
        m_handlers.append({prefix, std::move(handler)});
    }
    void clear()
    {
        m_routes.clear();
        m_handlers.clear();
        m_requests.clear();
        m_heads.clear();
    }
    // The targets asked for, in order, and each request's whole head (request line and headers).
    const QStringList &requests() const { return m_requests; }
    const QList<QByteArray> &heads() const { return m_heads; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_heads << buffer.left(buffer.indexOf("\r\n\r\n"));
        m_buffers.remove(socket);
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        m_requests << path;
        Response response = m_routes.value(path, Response {404, "text/plain", "not found", {}, false});
        for (const auto &[prefix, handler] : std::as_const(m_handlers))
            if (path.startsWith(prefix))
                response = handler(path);
        if (response.hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Fixture\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size())
            + "\r\nConnection: close\r\n\r\n";
        out += response.body;
        const qsizetype atOnce = response.drip.count() <= 0 ? out.size()
            : response.dripBodyOnly                         ? out.size() - response.body.size()
                                                            : 0;
        QPointer<QTcpSocket> to(socket);
        const auto send = [to, out, atOnce, drip = response.drip] {
            if (!to)
                return;
            to->write(out.left(atOnce));
            if (atOnce == out.size()) {
                to->disconnectFromHost();
                return;
            }
            // Until the whole answer is out, or the client gives up and closes.
            auto *dripping = new QTimer(to);
            auto sent = std::make_shared<qsizetype>(atOnce);
            QObject::connect(to, &QTcpSocket::disconnected, dripping, &QTimer::stop);
            QObject::connect(dripping, &QTimer::timeout, to, [to, dripping, out, sent] {
                if (to->state() != QAbstractSocket::ConnectedState) {
                    dripping->stop();
                    return;
                }
                to->write(out.mid((*sent)++, 1));
                if (*sent == out.size()) {
                    dripping->stop();
                    to->disconnectFromHost();
                }
            });
            dripping->start(drip);
        };
        if (response.delay.count() > 0)
            QTimer::singleShot(response.delay, this, send);
        else
            send();
    }

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QList<std::pair<QString, std::function<Response(const QString &)>>> m_handlers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
    QList<QByteArray> m_heads;
};
