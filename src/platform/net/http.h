// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One HTTP exchange on the event loop, with two time limits and a cap on the body it will read,
// answered as a plain value: transport failures are in the reply, not exceptions. A reply is
// never cut silently: a body over the cap, or one the peer broke off, is a failure that says so.

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>

class QNetworkAccessManager;

struct HttpReply {
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QByteArray contentType; // the Content-Type header, as sent
    QByteArray location; // the Location header of a redirect that was not followed, as sent
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString; // transport problem (or the cap reached), for the developer log
    bool tooLarge = false; // the body outgrew the cap; `body` is empty then

    // No whole answer arrived: no connection, a time-out, a body broken off or over the cap.
    // An HTTP error status is an answer, not a failure of the exchange.
    bool failed() const;
    bool ok() const { return status >= 200 && status < 300 && !failed(); }
};

struct HttpLimits {
    // How long the exchange may go without progress. Qt restarts this clock whenever part of the
    // body arrives, so a peer that drips its body a byte at a time never reaches it: the
    // deadline below is what bounds such a peer.
    std::chrono::milliseconds timeout {30000};
    // How long the whole exchange may take, from the request sent to the answer's last byte,
    // however it trickles.
    std::chrono::milliseconds deadline {std::chrono::minutes(5)};
    qint64 maxBodyBytes = qint64 {4} * 1024 * 1024;
    int maxRedirects = 0; // redirects followed (never from https to http); 0 follows none
};

namespace Http {

QCoro::Task<HttpReply> send(QNetworkAccessManager *manager, QNetworkRequest request, QByteArray verb,
    QByteArray body = {}, HttpLimits limits = {});

} // namespace Http
