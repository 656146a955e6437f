// glib names a struct member "signals", which Qt defines as a keyword: its
// headers come first.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "svg_render.h"

#include <QPainter>

namespace zorvane::math {

QImage renderSvg(const QByteArray &svg, const QColor &color, const QSize &requestedSize)
{
    if (svg.isEmpty() || requestedSize.isEmpty())
        return {};
    // A formula such as \rule{2000em}{2000em} asks for a picture of gigabytes;
    // past kMaxFormulaSide it is drawn smaller and scaled up on screen.
    QSize pixelSize = requestedSize;
    if (pixelSize.width() > kMaxFormulaSide || pixelSize.height() > kMaxFormulaSide)
        pixelSize = pixelSize.scaled(kMaxFormulaSide, kMaxFormulaSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QByteArray source = svg;
    source.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(source.constData()), gsize(source.size()), &error);
    if (!handle) {
        if (error)
            g_error_free(error);
        return {};
    }
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(),
                                                                   image.height(), int(image.bytesPerLine()));
    cairo_t *cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(pixelSize.width()), double(pixelSize.height())};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (error)
        g_error_free(error);
    if (!ok)
        return {};
    if (color.alpha() < 255) {
        // Colour alpha applies to the whole formula.
        QImage faded(image.size(), image.format());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(color.alphaF());
        p.drawImage(0, 0, image);
        p.end();
        return faded;
    }
    return image;
}

} // namespace zorvane::math
