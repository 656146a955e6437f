#pragma once

#include "core/theme/zorvane_theme.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace zorvane {

// The score trend: one open line through the percents, oldest at the left
// edge, newest at the right, 0 % on the bottom edge and 100 % on the top.
class SparklinePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList series READ series WRITE setSeries NOTIFY seriesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SparklinePainter(QQuickItem *parent = nullptr);

    QVariantList series() const { return m_series; }
    void setSeries(const QVariantList &series);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The line's corners in a box of the given size; none below two values.
    // Values outside 0..100 lie outside the box.
    static QList<QPointF> points(const std::vector<double> &series, qreal width, qreal height);

    void paint(QPainter *painter) override;

signals:
    void seriesChanged();
    void colorChanged();

private:
    QVariantList m_series;
    QColor m_color = ZorvaneTheme::brandViolet();
};

// A circular gauge: a track and an arc from the top, clockwise, filled to a
// fraction kept within 0..1.
class RingGauge : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit RingGauge(QQuickItem *parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double v);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor &c);
    double strokeWidth() const { return m_stroke; }
    void setStrokeWidth(double v);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    double m_fraction = 0;
    QColor m_color{Qt::white};
    QColor m_track{255, 255, 255, 51};
    double m_stroke = 10;
};

} // namespace zorvane
