// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/components/rounded_image.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Only pictures packaged with the app are drawn here.
    const QString path
        = source.scheme() == QLatin1StringView("qrc") ? u':' + source.path() : source.toLocalFile();
    m_image = QImage(path);
    update();
    Q_EMIT sourceChanged();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // A radius beyond half the shorter side means "fully round", as in QML's Rectangle.
    const qreal radius = std::min(m_radius, std::min(width(), height()) / 2);
    clip.addRoundedRect(boundingRect(), radius, radius);
    painter->setClipPath(clip);
    painter->drawImage(boundingRect(), m_image);
}
