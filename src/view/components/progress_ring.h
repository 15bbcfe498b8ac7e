// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An arc of a ring with round ends, the drawing under the app's spinners; it has a stroke
// width of its own, which the style's busy indicator does not offer.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class ProgressRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(qreal sweep READ sweep WRITE setSweep NOTIFY sweepChanged)
public:
    explicit ProgressRing(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    // Length of the arc in degrees, drawn clockwise from twelve o'clock.
    qreal sweep() const { return m_sweep; }
    void setSweep(qreal degrees);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void strokeWidthChanged();
    void sweepChanged();

private:
    QColor m_color = Qt::black;
    qreal m_strokeWidth = 4;
    qreal m_sweep = 270;
};
