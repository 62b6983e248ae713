#pragma once

// Paints the shadow of a drawing operation: the operation is drawn into an
// offscreen mask in device pixels, blurred, tinted and put under the original.

#include "Geometry.h"

#include <QColor>
#include <QPainter>

#include <functional>

namespace toolkit {

class ShadowRenderer {
public:
    // `draw` paints the operation with the painter it is given, in the user space of `painter`.
    static void paint(QPainter &painter, const foundation::Rect &userBounds, foundation::Point offset,
                      double blur, const QColor &color, double scale,
                      const std::function<void(QPainter &)> &draw);
    // A blur of the alpha channel (three box passes, about a Gaussian of that radius).
    static void blurAlpha(QImage &image, int radius);
};

} // namespace toolkit
