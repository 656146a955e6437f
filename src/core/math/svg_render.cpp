// glib names a struct member "signals", which Qt defines as a keyword: its
// headers come first.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "svg_render.h"
#include "core/errors/log.h"

#include <QPainter>

#include <dlfcn.h>

namespace zorvane::math {

namespace {

// librsvg brings cairo, pango, gio and twenty more libraries with it. Linked,
// they load and relocate before the first frame of every start; opened when the
// first formula is asked for, only a start that shows a formula pays for them.
struct Rsvg
{
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&cairo_image_surface_create_for_data) surfaceForData = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;

    bool usable() const
    {
        return newFromData && renderDocument && errorFree && objectUnref && surfaceForData && create && destroy
            && surfaceDestroy;
    }
};

template <typename F>
void bind(void *library, F &function, const char *name)
{
    function = reinterpret_cast<F>(dlsym(library, name));
}

Rsvg openRsvg()
{
    Rsvg r;
    // Never closed: the library stays for the rest of the run, as a linked one would.
    void *library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qCWarning(log::math, "Formulas cannot be drawn: %s", dlerror());
        return r;
    }
    // cairo and GLib are librsvg's own dependencies, so its handle finds them too.
    bind(library, r.newFromData, "rsvg_handle_new_from_data");
    bind(library, r.renderDocument, "rsvg_handle_render_document");
    bind(library, r.errorFree, "g_error_free");
    bind(library, r.objectUnref, "g_object_unref");
    bind(library, r.surfaceForData, "cairo_image_surface_create_for_data");
    bind(library, r.create, "cairo_create");
    bind(library, r.destroy, "cairo_destroy");
    bind(library, r.surfaceDestroy, "cairo_surface_destroy");
    if (!r.usable())
        qCWarning(log::math, "Formulas cannot be drawn: librsvg lacks a function this app uses");
    return r;
}

const Rsvg &rsvg()
{
    static const Rsvg loaded = openRsvg(); // thread-safe: drawn from several threads
    return loaded;
}

} // namespace

void prepareSvgRenderer()
{
    rsvg();
}

QImage renderSvg(const QByteArray &svg, const QColor &color, const QSize &requestedSize)
{
    if (svg.isEmpty() || requestedSize.isEmpty())
        return {};
    // A formula such as \rule{2000em}{2000em} asks for a picture of gigabytes;
    // past kMaxFormulaSide it is drawn smaller and scaled up on screen.
    QSize pixelSize = requestedSize;
    if (pixelSize.width() > kMaxFormulaSide || pixelSize.height() > kMaxFormulaSide)
        pixelSize = pixelSize.scaled(kMaxFormulaSide, kMaxFormulaSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const Rsvg &lib = rsvg();
    if (!lib.usable())
        return {};
    QByteArray source = svg;
    source.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    GError *error = nullptr;
    RsvgHandle *handle = lib.newFromData(reinterpret_cast<const guint8 *>(source.constData()), gsize(source.size()), &error);
    if (!handle) {
        if (error)
            lib.errorFree(error);
        return {};
    }
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    cairo_surface_t *surface = lib.surfaceForData(image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
                                                  int(image.bytesPerLine()));
    cairo_t *cr = lib.create(surface);
    const RsvgRectangle viewport{0, 0, double(pixelSize.width()), double(pixelSize.height())};
    const bool ok = lib.renderDocument(handle, cr, &viewport, &error);
    lib.destroy(cr);
    lib.surfaceDestroy(surface);
    lib.objectUnref(handle);
    if (error)
        lib.errorFree(error);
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
