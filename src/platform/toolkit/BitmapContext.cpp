#include "BitmapContext.h"

#include <cmath>

namespace toolkit {

namespace {

bool wholePixels(double points, double scale) {
    const double pixels = points * scale;
    return std::abs(pixels - std::round(pixels)) < 1e-6;
}

} // namespace

BitmapContext::BitmapContext(foundation::Size points, double scale, bool opaque, QImage reuse)
    : points_(points), scale_(scale > 0 ? scale : 1.0),
      // An edge inside a pixel leaves that pixel part-filled: over black it would be
      // copied as a dark line, so such a bitmap keeps its alpha and blends there.
      opaque_(opaque && wholePixels(points.width, scale_) && wholePixels(points.height, scale_)),
      pixels_(std::max(1, int(std::ceil(points.width * scale_ - 1e-6))),
              std::max(1, int(std::ceil(points.height * scale_ - 1e-6)))),
      reuse_(std::move(reuse)), ctx_([this] { return begin(); }, scale_) {}

BitmapContext::~BitmapContext() = default;

QPainter *BitmapContext::begin() {
    if (!reuse_.isNull() && reuse_.size() == pixels_ && reuse_.format() == format(opaque_)) {
        image_ = reuse_.copy();
    } else {
        image_ = QImage(pixels_, format(opaque_));
        image_.fill(opaque_ ? Qt::black : Qt::transparent);
    }
    painter_ = std::make_unique<QPainter>(&image_);
    DrawingContext::setUpYUp(*painter_, pixels_.height() / scale_, scale_);
    return painter_.get();
}

QImage BitmapContext::finish() {
    if (!painter_) return QImage();
    painter_->end();
    painter_.reset();
    return image_;
}

} // namespace toolkit
