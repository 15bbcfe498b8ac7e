// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/net/http.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

bool HttpReply::failed() const
{
    if (tooLarge || status == 0)
        return true;
    // Qt reports an error status (400 and up) as an error of its own, which is an answer. Any
    // other error after the status line (the connection closed early, a time-out, a malformed
    // chunk) means the body is not whole.
    const bool networkError = static_cast<int>(error) < 100;
    return error != QNetworkReply::NoError && (status < 400 || networkError);
}

namespace Http {

QCoro::Task<HttpReply> send(QNetworkAccessManager *manager, QNetworkRequest request, QByteArray verb,
    QByteArray body, HttpLimits limits)
{
    request.setTransferTimeout(static_cast<int>(limits.timeout.count()));
    if (limits.maxRedirects > 0) {
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(limits.maxRedirects);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        manager->sendCustomRequest(request, verb, body), [](QNetworkReply *r) { r->deleteLater(); });

    HttpReply result;
    // Never hold more than the cap: Qt stops reading from the network once its buffer holds one
    // byte past it (a fast peer would otherwise pour in tens of megabytes before the first
    // progress signal), and the exchange ends as soon as that byte is there.
    reply->setReadBufferSize(limits.maxBodyBytes + 1);
    const auto capConnection = QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
        [r = reply.get(), max = limits.maxBodyBytes, &result] {
            if (!result.tooLarge && r->bytesAvailable() > max) {
                result.tooLarge = true;
                r->abort();
            }
        });
    // The transfer timeout above is a quiet time, which a peer that sends a byte now and then
    // never reaches: this clock runs from the start whatever arrives.
    bool outOfTime = false;
    QTimer wallClock;
    wallClock.setSingleShot(true);
    wallClock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wallClock, &QTimer::timeout, reply.get(), [r = reply.get(), &outOfTime] {
        outOfTime = true;
        r->abort();
    });
    wallClock.start(std::max(limits.deadline, std::chrono::milliseconds(0)));
    co_await qCoro(reply.get()).waitForFinished();
    wallClock.stop();
    QObject::disconnect(capConnection);

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.contentType = reply->rawHeader("Content-Type");
    result.location = reply->rawHeader("Location");
    if (result.error != QNetworkReply::NoError) {
        // Qt names the URL in some messages; its query may carry an API key, which no log may hold.
        const QUrl url = request.url();
        result.errorString = reply->errorString()
                                 .replace(url.toString(QUrl::FullyEncoded), url.toString(QUrl::RemoveQuery))
                                 .replace(url.toString(), url.toString(QUrl::RemoveQuery));
    }
    if (outOfTime && !result.tooLarge)
        result.errorString = QStringLiteral("no whole answer from %1 within %2 ms")
                                 .arg(request.url().host())
                                 .arg(limits.deadline.count());
    else if (result.error == QNetworkReply::OperationCanceledError && !result.tooLarge)
        result.errorString = QStringLiteral("no answer from %1 within %2 ms")
                                 .arg(request.url().host())
                                 .arg(limits.timeout.count());
    // What arrived, as it is: the transfer was already aborted past the cap (read(max) would
    // reserve the whole cap for every answer, however small).
    if (!result.tooLarge && reply->isOpen())
        result.body = reply->readAll();
    if (result.body.size() > limits.maxBodyBytes) {
        result.tooLarge = true;
        result.body.clear();
    }
    if (result.tooLarge)
        result.errorString = QStringLiteral("the answer of %1 is larger than the limit of %2 bytes")
                                 .arg(request.url().host())
                                 .arg(limits.maxBodyBytes);
    co_return result;
}

} // namespace Http
