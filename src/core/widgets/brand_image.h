#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// One of the app's own pictures (the logo, its white mark), painted to fit the
// item. Painted rather than shown through an Image, so each picture is decoded
// once for the whole run and a page holds no texture of it past its end.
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

    // The picture by name; a null image for a name the app does not have.
    static QImage picture(const QString &name);

signals:
    void nameChanged();

private:
    QString m_name;
};

} // namespace zorvane
