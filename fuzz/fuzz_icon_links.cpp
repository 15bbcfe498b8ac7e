// The icon links of any page, and their resolution against the page's address.

#include "fuzz_support.h"
#include "providers/icon_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray html = fuzz::bytes(data, size);
    for (const QString &href : IconDiscovery::iconLinkHrefs(html))
        IconDiscovery::resolveHref(href, QStringLiteral("https"), QStringLiteral("example.com"));
    return 0;
}
