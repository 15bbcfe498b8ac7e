// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/icons/icon_cache.h"

#include "platform/app_paths.h"
#include "platform/devlog.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QScopeGuard>

IconCache::IconCache(Options options)
    : m_options(std::move(options))
{ }

QString IconCache::fileFor(const QString &address) const
{
    return QDir(m_options.folder)
        .filePath(QString::fromLatin1(
            QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

void IconCache::keep(const QString &address, const QByteArray &bytes) const
{
    if (auto problem = AppPaths::ensurePrivateDir(m_options.folder)) {
        qCInfo(lcDev).noquote() << "icon cache:" << *problem;
        return;
    }
    QSaveFile file(fileFor(address));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit())
        qCInfo(lcDev).noquote() << "icon cache: cannot write" << file.fileName() << file.errorString();
}

QCoro::Task<std::optional<QByteArray>> IconCache::picture(QString address) const
{
    const IconLookupLimits &limits = m_options.limits;
    // A kept answer while it is fresh: the picture (verified when it was kept; whoever shows it
    // decodes it within its own limit), or an empty file for "none to be had".
    const QFileInfo kept(fileFor(address));
    if (kept.isFile() && !kept.isSymLink() && kept.size() <= limits.maxImageBytes) {
        const qint64 age = kept.lastModified().secsTo(QDateTime::currentDateTime());
        const auto fresh = kept.size() == 0 ? m_options.missAge : m_options.maxAge;
        QFile file(kept.filePath());
        if (age >= 0 && age < fresh.count() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty())
                co_return std::nullopt;
            co_return bytes;
        }
    }

    // A turn among the fetches under way (polled: the loads come from the image loader's
    // thread and may come from others).
    while (m_fetches.fetch_add(1) >= m_options.maxFetches) {
        m_fetches.fetch_sub(1);
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
    }
    const auto turnEnds = qScopeGuard([this] { m_fetches.fetch_sub(1); });

    // Fetched again. An answer without a picture is kept as a miss; no answer at all (offline,
    // a time-out) is not, so the next start tries again.
    QNetworkAccessManager network;
    std::optional<QByteArray> picture;
    bool answered = true;
    try {
        const IconDiscovery::IconFetch fetched = co_await IconDiscovery::fetchOutside(
            &network, address, limits.maxImageBytes, limits, QDeadlineTimer(limits.requestTimeout));
        if (fetched.status == 200 && !fetched.tooLarge
            && IconDiscovery::pictureSize(fetched.body, limits.maxPixels))
            picture = fetched.body;
    } catch (const IconAddressRefused &refused) {
        qCInfo(lcDev).noquote() << "icon address refused:" << QString::fromStdString(refused.what());
    } catch (const IconLookupError &error) {
        qCInfo(lcDev).noquote() << "icon not fetched:" << QString::fromStdString(error.what());
        answered = false;
    }
    if (answered)
        keep(address, picture.value_or(QByteArray()));
    co_return picture;
}
