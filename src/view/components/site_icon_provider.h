// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "image://siteicon/<address>": the list's site icons, through the icon cache (capped, verified,
// kept on disk) rather than QML's own unbounded loader, decoded at the size the view asks for.

#include <QQuickAsyncImageProvider>

#include <memory>

class IconCache;

class SiteIconProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *kId = "siteicon";

    explicit SiteIconProvider(std::shared_ptr<const IconCache> cache);

    // `id` is the icon's address, percent-encoded as one path segment.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    std::shared_ptr<const IconCache> m_cache;
};
