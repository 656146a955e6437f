#include "brand_image.h"

#include <QHash>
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

QImage BrandImage::picture(const QString &name)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("logo"), QStringLiteral(":/zorvane/images/zorvane_cbt_icon.png")},
        {QStringLiteral("mark"), QStringLiteral(":/zorvane/images/zorvane_cbt_logo.png")},
    };
    static QHash<QString, QImage> decoded;
    const auto file = files.constFind(name);
    if (file == files.cend())
        return {};
    auto it = decoded.find(name);
    if (it == decoded.end())
        it = decoded.insert(name, QImage(*file));
    return *it;
}

void BrandImage::paint(QPainter *painter)
{
    const QImage image = picture(m_name);
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    painter->drawImage(QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()),
                       image);
}

} // namespace zorvane
