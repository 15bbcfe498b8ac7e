// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/components/progress_ring.h"

#include <QPainter>
#include <QPen>

// Paints an arc of adjustable colour, width and length. Each setter ignores an unchanged value;
// otherwise it stores the new one, schedules a repaint with update() and notifies QML. paint()
// then draws from those stored values alone.
ProgressRing::ProgressRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProgressRing::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void ProgressRing::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    update();
    Q_EMIT strokeWidthChanged();
}

void ProgressRing::setSweep(qreal degrees)
{
    if (qFuzzyCompare(degrees, m_sweep))
        return;
    m_sweep = degrees;
    update();
    Q_EMIT sweepChanged();
}

void ProgressRing::paint(QPainter *painter)
{
    // The pen is centred on the arc's line, so half its width falls outside. An item 40 wide with
    // a stroke of 4 gets a box 36 wide and nothing is cut off.
    const qreal inset = m_strokeWidth / 2;
    const QRectF box = boundingRect().adjusted(inset, inset, -inset, -inset);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // QPainter counts sixteenths of a degree, counter-clockwise from three o'clock.
    painter->drawArc(box, 90 * 16, -qRound(m_sweep * 16));
}
