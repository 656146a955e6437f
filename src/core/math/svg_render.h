#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace zorvane::math {

// Draws an SVG (MathJax's, with nested <svg> elements) into an image of the
// given pixel size; "currentColor" becomes color. A null image when the SVG
// cannot be read. Neither side of the image exceeds kMaxFormulaSide: a larger
// request is drawn at that size, keeping its shape.
constexpr int kMaxFormulaSide = 4096;
QImage renderSvg(const QByteArray &svg, const QColor &color, const QSize &pixelSize);

// Opens the drawing library, which renderSvg otherwise does on its first call;
// safe from any thread, and at most once.
void prepareSvgRenderer();

} // namespace zorvane::math
