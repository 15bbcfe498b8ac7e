// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finds a site's icons: the page's "icon" and "shortcut icon" links and /favicon.ico, each
// verified and sized, best first. Bounded: every request has a time limit, the whole lookup a
// deadline (both wall clocks, which a site dripping its answer a byte at a time does not
// stretch), bodies and decoded pictures a size cap, redirects a count, and only http and https
// are fetched, so a slow or hostile site cannot hang or flood the caller. And only the public
// internet is reached: a page (or a redirect) that names this machine, the user's own network
// or a metadata service gets no request sent there, whatever its host name resolves to.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QNetworkAccessManager;

class IconLookupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An address that is not to be requested at all: not http or https, off the public internet,
// or a redirect from https to plain http.
class IconAddressRefused : public IconLookupError
{
public:
    using IconLookupError::IconLookupError;
};

struct IconCandidate {
    QString address;
    int width = 0;
    int height = 0;

    bool operator==(const IconCandidate &) const = default;
};

struct IconLookupLimits {
    std::chrono::milliseconds requestTimeout {10000}; // each request, from sent to last byte
    // The whole lookup, name look-ups and redirects included: an entry's save waits no longer.
    std::chrono::milliseconds deadline {20000};
    int maxRedirects = 5;
    qint64 maxPageBytes = qint64 {2} * 1024 * 1024;
    qint64 maxImageBytes = qint64 {1024} * 1024;
    qint64 maxPixels = qint64 {4096} * 4096;
    // Origins ("host:port") that may be reached although their addresses are not public. For
    // tests' fixture servers on this machine only: no setting of the app fills it.
    QStringList testOriginsOffThePublicInternet;
};

namespace IconDiscovery {

// The "href" of every link whose "rel" is exactly "icon", in document order, then of every
// link whose "rel" is exactly "shortcut icon".
QStringList iconLinkHrefs(const QByteArray &html);
// An href as an absolute address on the site: "//" and "/" forms completed, relative ones put
// under the site's root, the query cut off.
QString resolveHref(QString href, const QString &scheme, const QString &host);
// .svg first (shorter address first), then larger area first, then shorter address first.
void sortCandidates(std::vector<IconCandidate> &candidates);

// One GET of an outside address within the limits (its body capped at maxBytes), with every
// redirect hop checked as the first request is: http or https only, never from https to http,
// and only to public addresses, connecting to the very address that was checked. Throws
// IconLookupError when the address is refused, nothing answers, or time runs out; an HTTP
// error status, or a body over the cap (tooLarge, no body), is an answer.
struct IconFetch {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    bool tooLarge = false;
};
QCoro::Task<IconFetch> fetchOutside(QNetworkAccessManager *network, QString address, qint64 maxBytes,
    IconLookupLimits limits, QDeadlineTimer deadline);

// The size of the picture in `bytes`, or nothing when it is not one that decodes within
// maxPixels (and the memory that many pixels take).
std::optional<std::pair<int, int>> pictureSize(const QByteArray &bytes, qint64 maxPixels);

// The address of the first candidate of a supported kind, or the empty text when none is.
QString chooseIcon(const std::vector<IconCandidate> &candidates);

// Every verified icon of siteUrl (scheme://host), best first. Throws IconLookupError when the
// site cannot be fetched or a limit is reached.
QCoro::Task<std::vector<IconCandidate>> findIcons(QString siteUrl, IconLookupLimits limits = {});

// The icon address for a site text as typed: the first supported candidate, the empty text when
// the site has none of a supported kind, or nothing when the text names no site or the lookup
// failed (one line in the developer log then).
QCoro::Task<std::optional<QString>> fetchFavicon(QString site, IconLookupLimits limits = {});

} // namespace IconDiscovery
