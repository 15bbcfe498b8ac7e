// The URI parser and the site rules, on any text a user may type as a site.

#include "fuzz_support.h"
#include "platform/net/uri.h"
#include "providers/site_rules.h"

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
    if (host != SiteRules::kInvalidUrl)
        fuzz::check(host == host.toLower(), "a host is lower case");
    SiteRules::extractSiteUrl(text);
    SiteRules::isSupportedImage(text);
    return 0;
}
