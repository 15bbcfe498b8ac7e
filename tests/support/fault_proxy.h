// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An HTTP/1.1 proxy on 127.0.0.1 that sits between a client and a real server (the emulators)
// and breaks exchanges on a schedule the test chooses: connections dropped before or after the
// server saw the request, error statuses, answers that never come, bodies broken off or cut to
// a shorter, well-formed answer. Every request gets a connection of its own to the server, and
// every answer closes the client's connection ("Connection: close").

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class FaultProxy : public QObject
{
public:
    enum class Fault {
        None,
        DropBefore, // close the connection; the server never sees the request
        DropAfter, // the server carries the request out; the client gets no answer
        Status401, // the ID token refused, as when it has expired
        Status500,
        Status503,
        Stall, // read the request and never answer
        BreakBody, // the answer's head and half its body, then the connection closes
        CutBody, // a well-formed answer whose body is the first half of the real one
    };

    struct Request {
        QByteArray method;
        QByteArray target; // path and query
        QByteArray body;
    };

    // Decides the fault for each request, in the order they arrive.
    using Schedule = std::function<Fault(const Request &)>;

    FaultProxy(QString upstreamHost, quint16 upstreamPort)
        : m_upstreamHost(std::move(upstreamHost))
        , m_upstreamPort(upstreamPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                client->setParent(this);
                connect(client, &QTcpSocket::readyRead, this, [this, client] { readFrom(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }
    // `fault` for the first `times` requests that `matches`; the rest pass.
    void failNext(std::function<bool(const Request &)> matches, Fault fault, int times = 1)
    {
        auto left = std::make_shared<int>(times);
        m_schedule = [matches = std::move(matches), fault, left](const Request &request) {
            if (*left > 0 && matches(request)) {
                --*left;
                return fault;
            }
            return Fault::None;
        };
    }
    void passAll() { m_schedule = {}; }
    // How many requests have arrived, and how many of them got a fault.
    int requests() const { return m_requests; }
    int faults() const { return m_faults; }

private:
    void readFrom(QTcpSocket *client)
    {
        QByteArray &buffer = m_buffers[client];
        buffer += client->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        Request request;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.body = buffer.mid(headEnd + 4, length);
        QByteArray forwarded;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (!lower.startsWith("connection:") && !lower.startsWith("host:"))
                forwarded += line.trimmed() + "\r\n";
        }
        forwarded += "Host: " + m_upstreamHost.toLatin1() + ':' + QByteArray::number(m_upstreamPort)
            + "\r\nConnection: close\r\n\r\n" + request.body;
        m_buffers.remove(client);
        disconnect(client, &QTcpSocket::readyRead, this, nullptr); // one request per connection

        ++m_requests;
        const Fault fault = m_schedule ? m_schedule(request) : Fault::None;
        if (fault != Fault::None)
            ++m_faults;
        switch (fault) {
        case Fault::DropBefore:
            client->abort();
            return;
        case Fault::Stall:
            return;
        case Fault::Status401:
            answer(client, 401, R"({"error":{"code":401,"message":"injected","status":"UNAUTHENTICATED"}})");
            return;
        case Fault::Status500:
            answer(client, 500, R"({"error":{"code":500,"message":"injected","status":"INTERNAL"}})");
            return;
        case Fault::Status503:
            answer(client, 503, R"({"error":{"code":503,"message":"injected","status":"UNAVAILABLE"}})");
            return;
        default:
            forward(client, forwarded, fault);
        }
    }

    void forward(QTcpSocket *client, const QByteArray &request, Fault fault)
    {
        auto *upstream = new QTcpSocket(this);
        auto response = std::make_shared<QByteArray>();
        auto delivered = std::make_shared<bool>(false);
        QPointer<QTcpSocket> to(client);
        // Delivers once the answer is whole (by its length, its last chunk, or the server
        // closing), whether or not the server keeps the connection open.
        const auto finish = [this, upstream, response, delivered, to, fault](bool closed) {
            *response += upstream->readAll();
            if (*delivered || !(closed || isWhole(*response)))
                return;
            *delivered = true;
            upstream->disconnectFromHost();
            upstream->deleteLater();
            if (to)
                deliver(to, *response, fault);
        };
        connect(
            upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
        connect(upstream, &QTcpSocket::readyRead, this, [finish] { finish(false); });
        connect(upstream, &QTcpSocket::disconnected, this, [finish] { finish(true); });
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
    }

    static bool isWhole(const QByteArray &raw)
    {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = raw.left(headEnd).toLower();
        for (const QByteArray &line : head.split('\n')) {
            if (line.startsWith("content-length:"))
                return raw.size() - headEnd - 4 >= line.mid(15).trimmed().toLongLong();
            if (line.startsWith("transfer-encoding:") && line.contains("chunked"))
                return raw.endsWith("\r\n0\r\n\r\n") || raw.mid(headEnd + 4).startsWith("0\r\n\r\n");
        }
        return false; // read until the server closes
    }

    // The server's whole answer, passed on as the fault says.
    void deliver(QTcpSocket *client, const QByteArray &raw, Fault fault)
    {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        const QByteArray head = raw.left(headEnd);
        QByteArray body = raw.mid(headEnd + 4);
        bool chunked = false;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("transfer-encoding:") && line.toLower().contains("chunked"))
                chunked = true;
        if (chunked)
            body = dechunk(body);
        const int status = head.mid(9, 3).toInt();
        if (fault == Fault::DropAfter) {
            client->abort();
            return;
        }
        if (fault == Fault::BreakBody) {
            client->write(statusLine(status)
                + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n\r\n" + body.left(body.size() / 2));
            client->flush();
            client->abort();
            return;
        }
        answer(client, status, fault == Fault::CutBody ? body.left(body.size() / 2) : body);
    }

    static QByteArray statusLine(int status)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Proxied\r\n";
    }

    static void answer(QTcpSocket *client, int status, const QByteArray &body)
    {
        client->write(statusLine(status) + "Content-Type: application/json; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        client->disconnectFromHost();
    }

    static QByteArray dechunk(const QByteArray &chunked)
    {
        QByteArray out;
        qsizetype at = 0;
        while (at < chunked.size()) {
            const qsizetype lineEnd = chunked.indexOf("\r\n", at);
            if (lineEnd < 0)
                break;
            bool ok = false;
            const qsizetype size
                = chunked.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size == 0)
                break;
            out += chunked.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        return out;
    }

    QTcpServer m_server;
    QString m_upstreamHost;
    quint16 m_upstreamPort;
    Schedule m_schedule;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_requests = 0;
    int m_faults = 0;
};
