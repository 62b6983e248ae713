#pragma once

// A bitmap to draw a view's contents into, on any thread: 32-bit premultiplied
// ARGB (Format_RGB32 when opaque and its size × scale is whole pixels) of
// size × scale pixels, at least 1 × 1, with a y-up drawing context in points.
// The bitmap is made when drawing first asks for the painter, so a drawing that
// paints nothing costs nothing.

#include "DrawingContext.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace toolkit {

class BitmapContext {
public:
    // `reuse`, when of the same pixel size and format, is copied and drawn over.
    BitmapContext(foundation::Size points, double scale, bool opaque, QImage reuse = QImage());
    ~BitmapContext();
    BitmapContext(const BitmapContext &) = delete;
    BitmapContext &operator=(const BitmapContext &) = delete;

    DrawingContext &context() { return ctx_; }
    QSize pixelSize() const { return pixels_; }
    // Asked opaque and of whole pixels: Format_RGB32, else premultiplied ARGB.
    bool isOpaque() const { return opaque_; }
    static QImage::Format format(bool opaque) {
        return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    }
    // Ends drawing; the bitmap, or a null image when nothing was painted.
    QImage finish();

private:
    QPainter *begin();
    foundation::Size points_;
    double scale_;
    bool opaque_;
    QSize pixels_;
    QImage image_;
    QImage reuse_;
    std::unique_ptr<QPainter> painter_;
    DrawingContext ctx_;
};

} // namespace toolkit
