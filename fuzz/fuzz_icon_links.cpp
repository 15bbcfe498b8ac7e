// SPDX-License-Identifier: GPL-3.0-or-later
// The icon links of any page, their resolution against the page's address, and the checks an
// address passes before it is stored or requested: stored addresses are plain printable ASCII
// (no control character can reach a terminal), and the address classification never crashes.

#include "fuzz_support.h"
#include "platform/net/public_address.h"
#include "providers/icons/icon_discovery.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray html = fuzz::bytes(data, size);
    for (const QString &href : IconDiscovery::iconLinkHrefs(html)) {
        const QString address
            = IconDiscovery::resolveHref(href, QStringLiteral("https"), QStringLiteral("example.com"));
        for (const QChar c : address)
            fuzz::check(c.unicode() > 0x20 && c.unicode() < 0x7f,
                "a stored icon address holds a blank, control or non-ASCII character");
        PublicAddress::isPublic(QHostAddress(QUrl(address).host()));
    }
    return 0;
}
