/*
 * Turns a list of percents into an open line and a single fraction into a ring, each drawn by its
 * own Quick item. A setter drops a value equal to the stored one; otherwise it stores the value,
 * emits its notify signal and calls update(), which schedules a later paint() that reads the
 * stored members. The geometry is worked out from the current size on each paint, so nothing about
 * it is cached.
 */
#include "sparkline_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zorvane {

SparklinePainter::SparklinePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SparklinePainter::setSeries(const QVariantList &series)
{
    if (m_series == series)
        return;
    m_series = series;
    emit seriesChanged();
    update();
}

void SparklinePainter::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QList<QPointF> SparklinePainter::points(const std::vector<double> &series, qreal width, qreal height)
{
    QList<QPointF> out;
    const size_t n = series.size();
    if (n < 2)
        return out;
    // The n points span n - 1 gaps, and the return above keeps that divisor from being zero. With
    // width 100, height 50 and values 0, 50, 100 the step is 50 and the corners are (0, 50), (50,
    // 25) and (100, 0), since y grows downwards.
    const qreal step = width / qreal(n - 1);
    for (size_t i = 0; i < n; ++i)
        out << QPointF(step * qreal(i), height - (series[i] / 100.0) * height);
    return out;
}

void SparklinePainter::paint(QPainter *painter)
{
    std::vector<double> values;
    values.reserve(size_t(m_series.size()));
    // A value that does not convert to a number becomes 0 and is drawn on the bottom edge rather
    // than left out, so the spacing of the others holds.
    for (const QVariant &v : m_series)
        values.push_back(v.toDouble());
    const QList<QPointF> corners = points(values, width(), height());
    if (corners.size() < 2)
        return;
    QPainterPath path(corners.first());
    for (qsizetype i = 1; i < corners.size(); ++i)
        path.lineTo(corners[i]);
    QPen pen(m_color, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // The path is open; a brush would fill the area between the line and the chord joining its
    // ends.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

RingGauge::RingGauge(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingGauge::setFraction(double v)
{
    // NaN passes through std::clamp unchanged and never equals the stored value, so it has to be
    // caught first. Infinity also becomes 0, not 1. Clamping before the comparison means that 1.2
    // after 1.0 emits nothing.
    v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    if (m_fraction == v)
        return;
    m_fraction = v;
    emit changed();
    update();
}

void RingGauge::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit changed();
    update();
}

void RingGauge::setTrackColor(const QColor &c)
{
    if (m_track == c)
        return;
    m_track = c;
    emit changed();
    update();
}

void RingGauge::setStrokeWidth(double v)
{
    if (m_stroke == v)
        return;
    m_stroke = v;
    emit changed();
    update();
}

void RingGauge::paint(QPainter *painter)
{
    // A pen straddles its outline, so the box shrinks by half the stroke on each side to keep the
    // ring inside the item: width 100 with stroke 10 runs from 5 to 95.
    const qreal inset = m_stroke / 2;
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    painter->setRenderHint(QPainter::Antialiasing);
    QPen track(m_track, m_stroke);
    painter->setPen(track);
    painter->drawEllipse(box);
    if (m_fraction <= 0)
        return;
    // The arc is painted over the full track. Its span is negative to run clockwise: a fraction of
    // 0.25 gives -1440, a quarter turn.
    QPen arc(m_color, m_stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock.
    painter->drawArc(box, 90 * 16, -int(std::lround(m_fraction * 360 * 16)));
}

} // namespace zorvane
