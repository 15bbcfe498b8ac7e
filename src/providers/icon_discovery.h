#pragma once

// Finds a site's icons: the page's "icon" and "shortcut icon" links and /favicon.ico, each
// verified and sized, best first. Bounded: every request has a timeout, the whole lookup a
// deadline, bodies and decoded pictures a size cap, redirects a count, and only http and https
// are fetched, so a slow or hostile site cannot hang or flood the caller.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

class IconLookupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct IconCandidate {
    QString address;
    int width = 0;
    int height = 0;

    bool operator==(const IconCandidate &) const = default;
};

struct IconLookupLimits {
    std::chrono::milliseconds requestTimeout {10000};
    std::chrono::milliseconds deadline {20000};
    int maxRedirects = 5;
    qint64 maxPageBytes = 2 * 1024 * 1024;
    qint64 maxImageBytes = 1024 * 1024;
    qint64 maxPixels = 4096 * 4096;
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
