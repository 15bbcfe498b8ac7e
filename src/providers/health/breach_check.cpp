// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/health/breach_check.h"

#include "platform/net/http.h"
#include "platform/net/public_address.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <vector>

namespace BreachCheck {

namespace {

bool isHex(QByteArrayView text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

struct Answer {
    QHash<QByteArray, qint64> counts; // upper-case suffix -> times seen (padding left out)
    std::optional<QString> error;
};

// The lines of an answer: "SUFFIX:COUNT", CRLF or LF, a suffix of 35 hex digits. An answer
// without a line is no answer: a padded one always has some.
Answer parseAnswer(const QByteArray &body)
{
    Answer answer;
    if (body.trimmed().isEmpty()) {
        answer.error = QCoreApplication::translate("BreachCheck", "the breach service gave an empty answer");
        return answer;
    }
    for (QByteArray line : body.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        bool isNumber = false;
        const qint64 count = colon < 0 ? 0 : line.mid(colon + 1).toLongLong(&isNumber);
        if (colon != 35 || !isHex(line.left(35)) || !isNumber || count < 0) {
            answer.error = QCoreApplication::translate(
                "BreachCheck", "the breach service gave an answer that is not a list of suffixes");
            answer.counts.clear();
            return answer;
        }
        if (count > 0) // a count of 0 is padding
            answer.counts.insert(line.left(35).toUpper(), count);
    }
    return answer;
}

struct Shared {
    QNetworkAccessManager network;
    QString base;
    Limits limits;
    QDeadlineTimer deadline;
    Progress progress;
    StillWanted stillWanted;
    QList<QByteArray> queue; // prefixes still to ask
    QHash<QByteArray, QList<std::pair<QString, QByteArray>>> byPrefix; // prefix -> (id, suffix)
    qsizetype done = 0;
    qsizetype total = 0;
    Outcome outcome;
};

// Everything still queued, counted unchecked, with why (unless a reason is already known).
void giveUp(Shared &shared, const QString &why)
{
    for (const QByteArray &prefix : std::as_const(shared.queue))
        shared.outcome.unchecked += shared.byPrefix.take(prefix).size();
    shared.queue.clear();
    if (!shared.outcome.error)
        shared.outcome.error = why;
}

QString outOfTime(const Shared &shared)
{
    const qint64 seconds = duration_cast<std::chrono::seconds>(shared.limits.deadline).count();
    const QString limit = seconds < 120
        ? QCoreApplication::translate("BreachCheck", "%1 s").arg(seconds)
        : QCoreApplication::translate("BreachCheck", "%1 min").arg(seconds / 60);
    return QCoreApplication::translate(
        "BreachCheck", "the breach service could not answer in time (the check stops after %1)")
        .arg(limit);
}

QCoro::Task<> worker(std::shared_ptr<Shared> shared)
{
    while (!shared->queue.isEmpty()) {
        if (shared->stillWanted && !shared->stillWanted()) {
            giveUp(*shared, QCoreApplication::translate("BreachCheck", "the breach check was stopped"));
            break;
        }
        if (shared->deadline.hasExpired()) {
            giveUp(*shared, outOfTime(*shared));
            break;
        }
        const QByteArray prefix = shared->queue.takeFirst();
        QNetworkRequest request(QUrl(shared->base + QString::fromLatin1(prefix)));
        // Asks the service to pad its answer with decoys, so that its size gives nothing away.
        request.setRawHeader("Add-Padding", "true");
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quillbox"));
        // Within the request's own time and what is left of the check's, so that a request
        // still out when the check's time is up is broken off then.
        HttpLimits limits;
        limits.deadline = shared->limits.timeout;
        bool lastOfTheCheck = false; // its time is what is left of the check's
        if (!shared->deadline.isForever()) {
            const std::chrono::milliseconds left(shared->deadline.remainingTime());
            lastOfTheCheck = left < limits.deadline;
            limits.deadline = std::min(limits.deadline, left);
        }
        limits.timeout = limits.deadline;
        limits.maxBodyBytes = shared->limits.maxAnswerBytes;
        limits.maxRedirects = 0;
        QCoro::Task<HttpReply> sending
            = Http::send(&shared->network, request, QByteArrayLiteral("GET"), {}, limits);
        const HttpReply reply = co_await std::move(sending);
        // The digests of this prefix are dropped as soon as it is answered.
        const QList<std::pair<QString, QByteArray>> entries = shared->byPrefix.take(prefix);
        std::optional<QString> error;
        Answer answer;
        // (The request's clock may strike a moment before the check's does: a request that ran
        // out of the check's time is the check running out of it.)
        const bool timedOut = reply.error == QNetworkReply::OperationCanceledError && !reply.tooLarge;
        if (reply.failed() && (shared->deadline.hasExpired() || (lastOfTheCheck && timedOut)))
            error = outOfTime(*shared);
        else if (reply.failed())
            error = QCoreApplication::translate("BreachCheck", "the breach service could not be reached (%1)")
                        .arg(reply.errorString);
        else if (reply.status != 200)
            error = QCoreApplication::translate("BreachCheck", "the breach service answered HTTP %1")
                        .arg(reply.status);
        else {
            answer = parseAnswer(reply.body);
            error = answer.error;
        }
        if (error) {
            shared->outcome.unchecked += entries.size();
            if (!shared->outcome.error)
                shared->outcome.error = error;
            // No answer at all: the others would wait out their time limits the same way.
            if (reply.failed())
                giveUp(*shared, *error);
        } else {
            for (const auto &[id, suffix] : entries)
                shared->outcome.counts.insert(id, answer.counts.value(suffix, 0));
        }
        ++shared->done;
        if (shared->progress)
            shared->progress(shared->done, shared->total);
    }
}

} // namespace

std::optional<QString> checkAddress(const QUrl &rangeUrl)
{
    if (!rangeUrl.isValid() || rangeUrl.host().isEmpty())
        return QCoreApplication::translate(
            "BreachCheck", "the breach service's address is not a valid address");
    if (rangeUrl.scheme() != QLatin1StringView("https") && !PublicAddress::isLoopbackHttp(rangeUrl))
        return QCoreApplication::translate(
            "BreachCheck", "the breach service's address must start with https://");
    if (rangeUrl.hasQuery() || rangeUrl.hasFragment())
        return QCoreApplication::translate(
            "BreachCheck", "the breach service's address cannot have a query or a fragment");
    return std::nullopt;
}

std::pair<QByteArray, QByteArray> prefixAndSuffix(const QString &password)
{
    const QByteArray digest
        = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return {digest.left(5), digest.mid(5)};
}

QCoro::Task<Outcome> check(QUrl rangeUrl, QList<std::pair<QString, QString>> idsAndPasswords, Limits limits,
    Progress progress, StillWanted stillWanted)
{
    if (const std::optional<QString> problem = checkAddress(rangeUrl)) {
        Outcome refused;
        refused.unchecked = idsAndPasswords.size();
        refused.error = problem;
        co_return refused;
    }
    auto shared = std::make_shared<Shared>();
    shared->base = rangeUrl.toString(QUrl::FullyEncoded);
    if (!shared->base.endsWith(u'/'))
        shared->base += u'/';
    shared->limits = limits;
    shared->deadline = QDeadlineTimer(limits.deadline);
    shared->progress = std::move(progress);
    shared->stillWanted = std::move(stillWanted);
    for (const auto &[id, password] : std::as_const(idsAndPasswords)) {
        if (password.isEmpty())
            continue;
        auto [prefix, suffix] = prefixAndSuffix(password);
        auto &group = shared->byPrefix[prefix];
        if (group.isEmpty())
            shared->queue << prefix;
        group.append({id, suffix});
    }
    idsAndPasswords.clear();
    shared->total = shared->queue.size();
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < std::max(1, limits.concurrent); ++i)
        workers.push_back(worker(shared));
    for (QCoro::Task<> &task : workers)
        co_await std::move(task);
    co_return std::move(shared->outcome);
}

} // namespace BreachCheck
