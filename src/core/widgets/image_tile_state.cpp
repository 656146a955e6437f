/*
 * Fetches a tile's picture and, separately, paints a picture with rounded corners. start launches
 * a coroutine that tries the store on the device, then the network, decodes the bytes and reports
 * the outcome through setStatus. RoundedImage takes no part in loading: it draws the image it is
 * given.
 */
#include "image_tile_state.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_image_store.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QDebug>

namespace zorvane {

namespace {

HeaderMap imageHeaders()
{
    return {{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36")},
            {QStringLiteral("Accept"), QStringLiteral("*/*")},
            {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
}

} // namespace

ImageTileState::ImageTileState(QObject *parent) : QObject(parent) {}

void ImageTileState::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
}

void ImageTileState::setStatus(Status status)
{
    m_status = status;
    emit statusChanged();
}

void ImageTileState::start()
{
    // Fire and forget: fetchTask handles every failure itself.
    fetchTask();
}

QCoro::Task<void> ImageTileState::fetchTask()
{
    // The flag stays set after a failure, so calling start again does not retry.
    if (m_started)
        co_return;
    m_started = true;
    // The tile may be destroyed while the download is awaited. The guard then turns null, and no
    // member may be touched after that point. The address is copied, so a later setUrl does not
    // alter this fetch.
    QPointer<ImageTileState> guard(this);
    const QString url = m_url;
    // A downloaded paper's figure comes from the device, with or without the service.
    std::optional<QByteArray> bytes = PaperImageStore::read(url);
    if (!bytes)
        bytes = co_await fetchBytes(url);
    if (!guard)
        co_return;
    if (!bytes) {
        setStatus(Unavailable);
        co_return;
    }
    QImage image;
    if (!image.loadFromData(*bytes) || image.isNull()) {
        setStatus(Undecodable);
        co_return;
    }
    // The picture is stored before the status changes, so a handler of statusChanged already finds
    // it.
    m_image = std::move(image);
    setStatus(Loaded);
}

namespace {
// One value for all tiles, read as each request begins; a change leaves requests under way alone.
int g_timeoutMs = ImageTileState::kTimeoutMs;
}

int ImageTileState::timeoutMs()
{
    return g_timeoutMs;
}

void ImageTileState::setTimeoutMs(int milliseconds)
{
    g_timeoutMs = milliseconds;
}

// The address is taken by value because the coroutine outlives the call expression that starts it.
// A status other than 200 or a standard exception is logged and becomes nullopt, which fetchTask
// shows as Unavailable.
QCoro::Task<std::optional<QByteArray>> ImageTileState::fetchBytes(QString url)
{
    try {
        const QUrl address = QUrl::fromEncoded(url.toUtf8());
        const HeaderMap headers = imageHeaders();
        const int timeout = timeoutMs();
        const HttpResponse response = co_await ApiService::send(HttpMethod::Get, address, headers, std::nullopt, timeout,
                                                                    ApiService::kLargeAnswerCapBytes);
        if (response.statusCode == 200)
            co_return response.body;
        qCWarning(log::net).noquote() << QStringLiteral("❌ HTTP %1 for %2").arg(QString::number(response.statusCode), url);
    } catch (const std::exception &e) {
        qCWarning(log::net).noquote() << QStringLiteral("❌ Fetch error: ") + textFormOf(e);
    }
    co_return std::nullopt;
}

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Fit the whole image into the box, keeping its proportions.
    QSizeF size = m_image.size().scaled(QSizeF(width(), height()).toSize(), Qt::KeepAspectRatio);
    // A 400 by 200 picture in a 100 by 100 item becomes 100 by 50, placed 25 down. The corners are
    // cut from this rectangle, not from the item, so they stay round when empty bands remain.
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

} // namespace zorvane
