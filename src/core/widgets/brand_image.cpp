/*
 * Draws one of two built-in pictures centred in its item. A new name schedules a repaint; paint
 * then asks picture for the image at the item's size in device pixels, and picture answers from a
 * cache shared by all items or decodes the file.
 */
#include "brand_image.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace zorvane {

BrandImage::BrandImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandImage::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

QImage BrandImage::picture(const QString &name, QSize pixels)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("logo"), QStringLiteral(":/zorvane/images/zorvane_cbt_icon.png")},
        {QStringLiteral("mark"), QStringLiteral(":/zorvane/images/zorvane_cbt_logo.png")},
    };
    static QHash<QString, QImage> decoded;
    const auto file = files.constFind(name);
    if (file == files.cend())
        return {};
    // The key holds the size asked for, not the size decoded, so "logo@100x100" and "logo@100x80"
    // are separate entries even if they decode alike.
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    auto it = decoded.find(key);
    if (it == decoded.end()) {
        // A window resized by dragging asks for many sizes of a picture that
        // scales with it; the few in use are kept.
        if (decoded.size() >= 8)
            decoded.clear();
        // The scaled size is set before reading, so the decoder delivers the small picture
        // directly. A failed read is cached too, as a null image that paint skips.
        QImageReader reader(*file);
        if (!pixels.isEmpty())
            reader.setScaledSize(reader.size().scaled(pixels, Qt::KeepAspectRatio));
        it = decoded.insert(key, reader.read());
    }
    return *it;
}

void BrandImage::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    // At a ratio of 2, a 100 by 40 item asks for 200 by 80 pixels, yet is still drawn in item
    // units below.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage image = picture(m_name, (QSizeF(width(), height()) * ratio).toSize());
    if (image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    painter->drawImage(QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()),
                       image);
}

} // namespace zorvane
