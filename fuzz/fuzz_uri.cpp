// SPDX-License-Identifier: GPL-3.0-or-later
// The URI parser and the site rules, on any text a user may type as a site.

#include "fuzz_support.h"
#include "platform/net/uri.h"
#include "providers/sites/site_rules.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    try {
        const Uri uri = Uri::parse(text);
        fuzz::check(uri.scheme == uri.scheme.toLower(), "the scheme is lower case");
        fuzz::check(!uri.port || (*uri.port >= 0 && *uri.port <= 65535), "the port is in range");
    } catch (const UriError &) { }
    const QString host = SiteRules::extractBaseUrl(text);
    fuzz::check(!host.isEmpty(), "a site reduces to a host or to the invalid marker");
    if (host != SiteRules::kInvalidUrl) {
        // Lower case, but for the hex digits of percent-escapes, which RFC 3986 writes in upper case.
        QString letters = host;
        letters.remove(QRegularExpression(QStringLiteral("%[0-9A-F]{2}")));
        fuzz::check(letters == letters.toLower(), "a host is lower case");
    }
    SiteRules::extractSiteUrl(text);
    SiteRules::isSupportedImage(text);
    return 0;
}
