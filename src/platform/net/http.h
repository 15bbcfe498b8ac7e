#pragma once

// One HTTP exchange on the event loop, with a time limit and a cap on the body it will read,
// answered as a plain value: transport failures are in the reply, not exceptions.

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
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString; // transport problem, for the developer log
    bool tooLarge = false;

    bool ok() const { return status >= 200 && status < 300 && !tooLarge; }
};

struct HttpLimits {
    std::chrono::milliseconds timeout {30000};
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    int maxRedirects = 0; // redirects followed (never from https to http); 0 follows none
};

namespace Http {

QCoro::Task<HttpReply> send(QNetworkAccessManager *manager, QNetworkRequest request, QByteArray verb,
    QByteArray body = {}, HttpLimits limits = {});

} // namespace Http
