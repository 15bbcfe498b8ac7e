// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/icons/icon_discovery.h"

#include "platform/background.h"
#include "platform/devlog.h"
#include "platform/net/http.h"
#include "platform/net/public_address.h"
#include "providers/sites/site_rules.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QHostInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <gumbo.h>
#include <memory>

namespace IconDiscovery {

namespace {

void collectLinks(const GumboNode *node, std::vector<std::pair<QString, QString>> &links)
{
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement &element = node->v.element;
    if (element.tag == GUMBO_TAG_LINK) {
        const GumboAttribute *rel = gumbo_get_attribute(&element.attributes, "rel");
        const GumboAttribute *href = gumbo_get_attribute(&element.attributes, "href");
        if (rel && href)
            links.emplace_back(QString::fromUtf8(rel->value), QString::fromUtf8(href->value));
    }
    for (unsigned int i = 0; i < element.children.length; ++i)
        collectLinks(static_cast<const GumboNode *>(element.children.data[i]), links);
}

using Fetched = IconFetch;

// The address to connect to for this host: a literal address as it is, else what the name
// resolves to. Refused unless every address it resolves to is public (an origin the tests
// allowed excepted), so that a name cannot lead to this machine or the user's network.
QCoro::Task<QHostAddress> checkedAddress(QUrl url, IconLookupLimits limits, QDeadlineTimer deadline)
{
    const QString host = url.host();
    const QString origin
        = host + u':' + QString::number(url.port(url.scheme() == QLatin1StringView("https") ? 443 : 80));
    const bool allowedForTests = limits.testOriginsOffThePublicInternet.contains(origin);
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses << literal;
    } else {
        // Waited for only until the deadline: a name server that takes its time is left to
        // answer nobody (the look-up cannot be called off, and ends on its own).
        QFuture<QHostInfo> lookup = QtConcurrent::run(&Background::workers(), &QHostInfo::fromName, host);
        QFutureWatcher<QHostInfo> watcher;
        watcher.setFuture(lookup);
        if (!lookup.isFinished()) {
            // Named, not a temporary of the co_await: GCC 12 destroys some of those twice.
            auto finished = qCoro(&watcher, &QFutureWatcherBase::finished,
                std::chrono::milliseconds(deadline.isForever() ? -1 : deadline.remainingTime()));
            co_await std::move(finished);
        }
        if (!lookup.isFinished() || deadline.hasExpired())
            throw IconLookupError("the icon lookup ran out of time");
        addresses = lookup.result().addresses();
        if (addresses.isEmpty())
            throw IconLookupError("cannot find the address of " + host.toStdString());
    }
    if (!allowedForTests)
        for (const QHostAddress &address : std::as_const(addresses))
            if (!PublicAddress::isPublic(address))
                throw IconAddressRefused(host.toStdString() + " is not on the public internet");
    co_return addresses.first();
}

} // namespace

QCoro::Task<IconFetch> fetchOutside(QNetworkAccessManager *network, QString address, qint64 maxBytes,
    IconLookupLimits limits, QDeadlineTimer deadline)
{
    QUrl url(address);
    for (int hop = 0;; ++hop) {
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1StringView("http") && url.scheme() != QLatin1StringView("https")))
            throw IconAddressRefused(
                "not an http or https address: " + url.toString(QUrl::RemoveUserInfo).toStdString());
        const QHostAddress target = co_await checkedAddress(url, limits, deadline);
        if (deadline.hasExpired())
            throw IconLookupError("the icon lookup ran out of time");

        // Connect to the address just checked, so that a second lookup of the name cannot lead
        // elsewhere; the site still sees its own name (Host, and for https the name the
        // certificate is checked against and sent as SNI).
        QUrl pinned = url;
        pinned.setHost(target.toString());
        QNetworkRequest request(pinned);
        QByteArray hostHeader = url.host(QUrl::FullyEncoded).toLatin1();
        if (target.protocol() == QAbstractSocket::IPv6Protocol && hostHeader == target.toString().toLatin1())
            hostHeader = '[' + hostHeader + ']';
        if (url.port() != -1)
            hostHeader += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", hostHeader);
        request.setPeerVerifyName(url.host());
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quillbox icon lookup"));
        // Each hop within the request's own time and what is left of the lookup's, both wall
        // clocks: a site that drips its answer, or hands out one slow redirect after another,
        // is cut off at the deadline all the same.
        HttpLimits http;
        http.deadline = limits.requestTimeout;
        if (!deadline.isForever())
            http.deadline = std::min(http.deadline, std::chrono::milliseconds(deadline.remainingTime()));
        http.timeout = http.deadline;
        http.maxBodyBytes = maxBytes;
        http.maxRedirects = 0; // followed here, each hop checked like the first
        // (Held in a local: GCC 12 cannot keep QByteArrayLiteral inside a co_await.)
        const QByteArray verb = QByteArrayLiteral("GET");
        const HttpReply reply = co_await Http::send(network, request, verb, {}, http);
        if (reply.tooLarge)
            co_return Fetched {reply.status, {}, reply.contentType, true};
        // An HTTP status is an answer, even an error one; no answer, a time-out and a body
        // broken off end the lookup.
        if (reply.failed())
            throw IconLookupError(reply.errorString.isEmpty() ? "no answer from " + url.host().toStdString()
                                                              : reply.errorString.toStdString());
        const bool redirect = reply.status >= 300 && reply.status < 400 && reply.status != 304;
        if (!redirect)
            co_return Fetched {reply.status, reply.body, reply.contentType};
        if (hop >= limits.maxRedirects)
            throw IconLookupError("too many redirects from " + url.host().toStdString());
        const QUrl next = url.resolved(QUrl::fromEncoded(reply.location));
        if (url.scheme() == QLatin1StringView("https") && next.scheme() != QLatin1StringView("https"))
            throw IconAddressRefused(
                "a redirect from https to another scheme at " + url.host().toStdString());
        url = next;
    }
}

namespace {

bool startsWith(const QByteArray &body, const char *bytes, qsizetype size)
{
    return body.size() >= size && std::equal(bytes, bytes + size, body.constData());
}

bool verified(const QString &address, const Fetched &fetched)
{
    if (fetched.tooLarge || !fetched.contentType.contains("image"))
        return false;
    if (address.endsWith(QLatin1StringView(".ico"))) {
        const bool icon = startsWith(fetched.body, "\x00\x00\x01\x00", 4);
        const bool png = startsWith(fetched.body, "\x89PNG\r\n\x1a\n", 8);
        if (fetched.body.size() <= 3 || !(icon || png))
            return false;
    }
    return fetched.status == 200 && !fetched.body.isEmpty();
}

} // namespace

std::optional<std::pair<int, int>> pictureSize(const QByteArray &bytes, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(static_cast<int>(maxPixels * 4 / (qint64 {1024} * 1024) + 1));
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > maxPixels)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return std::pair {image.width(), image.height()};
}

QStringList iconLinkHrefs(const QByteArray &html)
{
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), static_cast<size_t>(html.size())),
        [](GumboOutput *o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    std::vector<std::pair<QString, QString>> links;
    collectLinks(output->root, links);
    QStringList hrefs;
    for (const char *wanted : {"icon", "shortcut icon"})
        for (const auto &[rel, href] : links)
            if (rel == QLatin1StringView(wanted))
                hrefs << href;
    return hrefs;
}

QString resolveHref(QString href, const QString &scheme, const QString &host)
{
    href = href.trimmed();
    if (href.startsWith(QLatin1StringView("//")))
        href = scheme + u':' + href;
    if (href.startsWith(u'/'))
        href = scheme + QStringLiteral("://") + host + href;
    if (!href.startsWith(QLatin1StringView("http")))
        href = scheme + QStringLiteral("://") + host + u'/' + href;
    const qsizetype query = href.indexOf(u'?');
    if (query >= 0)
        href.truncate(query);
    // Stored and shown in its fully encoded form: a page's control characters or blanks become
    // %XX, never raw bytes in the vault or on a terminal.
    return QString::fromLatin1(QUrl(href, QUrl::TolerantMode).toEncoded());
}

void sortCandidates(std::vector<IconCandidate> &candidates)
{
    const auto isSvg = [](const IconCandidate &c) { return c.address.endsWith(QLatin1StringView(".svg")); };
    std::stable_sort(
        candidates.begin(), candidates.end(), [&](const IconCandidate &a, const IconCandidate &b) {
            if (isSvg(a) != isSvg(b))
                return isSvg(a);
            if (!isSvg(a)) {
                const qint64 areaA = qint64(a.width) * a.height;
                const qint64 areaB = qint64(b.width) * b.height;
                if (areaA != areaB)
                    return areaA > areaB;
            }
            return a.address.size() < b.address.size();
        });
}

QCoro::Task<std::vector<IconCandidate>> findIcons(QString siteUrl, IconLookupLimits limits)
{
    const QDeadlineTimer deadline(limits.deadline);
    // Owned by this lookup alone, so the lookup outlives whoever started it safely.
    QNetworkAccessManager network;
    const QUrl site(siteUrl);
    const QString scheme = site.scheme();
    const QString host = siteUrl.section(QStringLiteral("://"), 1);

    const Fetched page = co_await fetchOutside(&network, siteUrl, limits.maxPageBytes, limits, deadline);
    if (page.tooLarge)
        throw IconLookupError("the page of " + host.toStdString() + " is larger than allowed");
    QStringList addresses;
    for (const QString &href : iconLinkHrefs(page.body))
        addresses << resolveHref(href, scheme, host);
    addresses << scheme + QStringLiteral("://") + host + QStringLiteral("/favicon.ico");
    addresses.removeDuplicates();

    // An icon address the page may not make us request is one candidate less.
    QStringList kept;
    for (const QString &address : std::as_const(addresses)) {
        try {
            const Fetched fetched
                = co_await fetchOutside(&network, address, limits.maxImageBytes, limits, deadline);
            if (verified(address, fetched))
                kept << address;
        } catch (const IconAddressRefused &refused) {
            qCInfo(lcDev).noquote() << "icon address refused:" << QString::fromStdString(refused.what());
        }
    }

    std::vector<IconCandidate> candidates;
    for (const QString &address : std::as_const(kept)) {
        if (address.endsWith(QLatin1StringView(".svg"))) {
            candidates.push_back({address, 0, 0});
        } else if (address.endsWith(QLatin1StringView(".ico"))) {
            candidates.push_back({address, 16, 16});
        } else {
            const Fetched fetched
                = co_await fetchOutside(&network, address, limits.maxImageBytes, limits, deadline);
            if (fetched.tooLarge)
                continue;
            if (const auto size = pictureSize(fetched.body, limits.maxPixels))
                candidates.push_back({address, size->first, size->second});
        }
    }
    sortCandidates(candidates);
    co_return candidates;
}

QString chooseIcon(const std::vector<IconCandidate> &candidates)
{
    for (const IconCandidate &candidate : candidates)
        if (SiteRules::isSupportedImage(candidate.address))
            return candidate.address;
    return QString();
}

QCoro::Task<std::optional<QString>> fetchFavicon(QString site, IconLookupLimits limits)
{
    const QString siteUrl = SiteRules::extractSiteUrl(site);
    if (siteUrl == SiteRules::kInvalidUrl)
        co_return std::nullopt;
    try {
        const std::vector<IconCandidate> candidates = co_await findIcons(siteUrl, limits);
        co_return chooseIcon(candidates);
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QString::fromStdString(error.what());
    }
    co_return std::nullopt;
}

} // namespace IconDiscovery
