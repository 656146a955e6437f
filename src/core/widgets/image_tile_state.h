#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zorvane {

// One image of a question or an option, fetched once through the image proxy.
class ImageTileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QImage image READ image NOTIFY statusChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY statusChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY statusChanged)

public:
    enum Status { Loading, Unavailable, Loaded, Undecodable };
    Q_ENUM(Status)

    static constexpr int kTimeoutMs = 10000;
    // How long a fetch may take; tests shorten it to keep from waiting ten seconds.
    static int timeoutMs();
    static void setTimeoutMs(int milliseconds);

    explicit ImageTileState(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    QImage image() const { return m_image; }
    int imageWidth() const { return m_image.width(); }
    int imageHeight() const { return m_image.height(); }

    // Starts the one fetch of this tile's life; later calls do nothing.
    Q_INVOKABLE void start();
    QCoro::Task<void> fetchTask();

    // The address's bytes on status 200, none otherwise (the reason on stderr).
    static QCoro::Task<std::optional<QByteArray>> fetchBytes(QString url);

signals:
    void urlChanged();
    void statusChanged();

private:
    void setStatus(Status status);
    QString m_url;
    Status m_status = Loading;
    QImage m_image;
    bool m_started = false;
};

// Draws an image scaled into the item's box, with rounded corners.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void radiusChanged();

private:
    QImage m_image;
    qreal m_radius = 8;
};

} // namespace zorvane
