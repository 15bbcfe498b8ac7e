// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether passwords appear in known breaches, asked of a breached-password range service
// without telling it the passwords: for each password only the first five hex digits of its
// SHA-1 are sent, the service answers every suffix it knows under that prefix (padded with
// decoy suffixes of count 0, so that the answer's size says nothing either), and the suffixes
// are matched here.

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace BreachCheck {

struct Limits {
    int concurrent = 4; // requests at a time
    // Each request, from sent to the answer's last byte, whatever trickles in meanwhile.
    std::chrono::milliseconds timeout {15000};
    // The whole check. A vault of thousands of passwords asks for as many prefixes, a few at a
    // time: this leaves them room on a slow line, and still ends a check that a service
    // answering at a crawl would otherwise keep going for hours.
    std::chrono::milliseconds deadline {std::chrono::minutes(30)};
    qint64 maxAnswerBytes = qint64 {1} << 20; // a padded answer is about 40 KB
};

struct Outcome {
    // By entry id, for every entry whose prefix was answered: the times its password was seen
    // in breaches, 0 when never.
    QHash<QString, qint64> counts;
    qsizetype unchecked = 0; // entries whose prefix got no usable answer
    std::optional<QString> error; // why they did not: the service unreachable, a bad answer

    bool complete() const { return !error.has_value(); }
};

// The range service's address must be https, or plain http to this machine (for a local
// mirror or a test); nullopt when it is usable, else why not.
std::optional<QString> checkAddress(const QUrl &rangeUrl);

// The five hex digits sent for a password, and the 35 kept back (upper case).
std::pair<QByteArray, QByteArray> prefixAndSuffix(const QString &password);

using Progress = std::function<void(qsizetype done, qsizetype total)>;
// Asked before each request: false stops the check (its caller is gone, or no longer wants it).
using StillWanted = std::function<bool()>;

// Checks the passwords (by entry id). Duplicates share one request; at most
// `limits.concurrent` requests are outstanding at a time. The requests go to rangeUrl (a slash
// added when it has none) with the prefix appended. The first answer that does not arrive ends
// the check: the rest are counted unchecked rather than each waiting out its time limit. The
// check owns its network access and keeps a password's digest only until its prefix is
// answered. Past limits.deadline, the requests still out are broken off and the prefixes left
// are counted unchecked, with why. Progress counts prefixes.
QCoro::Task<Outcome> check(QUrl rangeUrl, QList<std::pair<QString, QString>> idsAndPasswords,
    Limits limits = {}, Progress progress = {}, StillWanted stillWanted = {});

} // namespace BreachCheck
