// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/components/site_icon_provider.h"

#include "platform/detached.h"
#include "providers/icons/icon_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QUrl>

namespace {

// One icon's load. It lives until it has said finished() (the loader deletes it after), so the
// load may use it to the end; a cancelled load finishes just the same, with no picture.
class SiteIconResponse : public QQuickImageResponse
{
public:
    SiteIconResponse(std::shared_ptr<const IconCache> cache, QString address, QSize requestedSize)
    {
        Detached::start(load(std::move(cache), std::move(address), requestedSize));
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    QCoro::Task<> load(std::shared_ptr<const IconCache> cache, QString address, QSize requestedSize)
    {
        std::optional<QByteArray> bytes;
        if (cache)
            bytes = co_await cache->picture(address);
        if (bytes) {
            QBuffer buffer;
            buffer.setData(*bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAllocationLimit(64); // MiB; the cache let through only modest pictures
            const QSize size = reader.size();
            if (requestedSize.isValid() && size.isValid())
                reader.setScaledSize(size.scaled(requestedSize, Qt::KeepAspectRatio));
            m_image = reader.read();
        }
        if (m_image.isNull())
            m_error = QStringLiteral("no icon at this address");
        // Said from the event loop: a picture from the cache is ready before the loader has
        // connected to this response.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }

    QImage m_image;
    QString m_error;
};

} // namespace

SiteIconProvider::SiteIconProvider(std::shared_ptr<const IconCache> cache)
    : m_cache(std::move(cache))
{ }

QQuickImageResponse *SiteIconProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new SiteIconResponse(m_cache, QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
}
