// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The site icons the vault list shows: fetched with the icon lookup's fetch (capped in size and
// time, the public internet only), verified as pictures of bounded size, and kept on disk in
// the cache folder for a while, so that a vault of hundreds of entries does not fetch every
// icon again at each start. Usable from any thread with an event loop (the image loader's).

#include "providers/icons/icon_discovery.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

class IconCache
{
public:
    struct Options {
        QString folder; // made private when first written to
        IconLookupLimits limits = {};
        // A picture is fetched again after maxAge; an address that gave none, after missAge.
        std::chrono::seconds maxAge = std::chrono::hours(24 * 7);
        std::chrono::seconds missAge = std::chrono::hours(24);
        // Fetches under way at once; the others wait their turn. Each may hold up to the
        // size cap in memory while it arrives, so this bounds what a long list can take.
        int maxFetches = 6;
    };

    explicit IconCache(Options options);

    // The verified picture at `address`: from the folder while fresh, else fetched (and kept).
    // Nothing when there is none to be had: refused, failed, too large or not a picture.
    QCoro::Task<std::optional<QByteArray>> picture(QString address) const;

    // The file that keeps the address's picture (or its miss).
    QString fileFor(const QString &address) const;

private:
    void keep(const QString &address, const QByteArray &bytes) const;

    const Options m_options;
    mutable std::atomic<int> m_fetches {0};
};
