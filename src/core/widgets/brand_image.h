#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// One of the app's own pictures (the logo, its white mark), painted to fit the
// item. Painted rather than shown through an Image, so each picture is decoded
// once for the whole run and a page holds no texture of it past its end. It is
// decoded at the size it is drawn: the mark's source is four times the width of
// a watermark, and the full picture would be kept for nothing.
class BrandImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // "logo" (the coloured app icon) or "mark" (the white watermark).
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit BrandImage(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    void paint(QPainter *painter) override;

    // The picture by name at pixels (its own size when empty); a null image for
    // a name the app does not have.
    static QImage picture(const QString &name, QSize pixels = {});

signals:
    void nameChanged();

private:
    QString m_name;
};

} // namespace zorvane
