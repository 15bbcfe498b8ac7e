// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/sites/site_rules.h"

#include "platform/devlog.h"
#include "platform/net/uri.h"

namespace SiteRules {

namespace {

// Parses the text as typed; without a scheme, "https://" and the trimmed text instead.
Uri parseSite(const QString &site)
{
    Uri first = Uri::parse(site);
    if (!first.scheme.isEmpty())
        return first;
    return Uri::parse(QString(QStringLiteral("https://") + site.trimmed()));
}

} // namespace

QString extractBaseUrl(const QString &site)
{
    try {
        const Uri uri = parseSite(site);
        qCInfo(lcDev).noquote() << uri.host;
        return uri.host.isEmpty() ? kInvalidUrl : uri.host;
    } catch (const UriError &error) {
        qCInfo(lcDev).noquote() << QStringLiteral("Invalid URL: ") + QString::fromStdString(error.what());
        return kInvalidUrl;
    }
}

QString extractSiteUrl(const QString &site)
{
    try {
        const Uri uri = parseSite(site);
        if (uri.scheme.isEmpty() || uri.host.isEmpty())
            return kInvalidUrl;
        return uri.scheme + QStringLiteral("://") + uri.host;
    } catch (const UriError &error) {
        qCInfo(lcDev).noquote() << QStringLiteral("Invalid URL: ") + QString::fromStdString(error.what());
        return kInvalidUrl;
    }
}

bool isSupportedImage(const QString &address)
{
    // The suffix must end the address: "icon.png" passes, "icon.png?v=2" and "icon.PNG" do not.
    for (const char *suffix : {".png", ".ico", ".jpg", ".jpeg"})
        if (address.endsWith(QLatin1StringView(suffix)))
            return true;
    return false;
}

} // namespace SiteRules
