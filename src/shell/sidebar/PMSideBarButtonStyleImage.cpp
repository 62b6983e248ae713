/*
 * Fills the whole area with the gradient and then cuts it to the picture's shape; the fill is also
 * open to callers that do their own cutting.
 */
#include "PMSideBarButtonStyleImage.h"

#include "DrawingContext.h"

#include <QLinearGradient>

using foundation::Point;
using foundation::Rect;

void PMSideBarButtonStyleImage::fillRowGradient(toolkit::DrawingContext &ctx, const Rect &rect) {
    // y up: the top edge is maxY.
    QLinearGradient gradient(QPointF(0, rect.maxY()), QPointF(0, rect.minY()));
    gradient.setColorAt(0, QColor(75, 79, 84));
    gradient.setColorAt(0.5, QColor(45, 48, 51));
    gradient.setColorAt(1, QColor(62, 63, 65));
    ctx.painter().fillRect(QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()), QBrush(gradient));
}

toolkit::ImageRef PMSideBarButtonStyleImage::sideBarButtonStyleImage(const toolkit::Image &image) {
    if (image.isNull()) return nullptr;
    const auto inner =
        image.innerShadow(QColor(75, 79, 84), QColor::fromRgbF(1, 1, 1, 0.3f), Point(0, -1), 1);
    return toolkit::Image::draw(image.size(), image.scale(),
                                [&](toolkit::DrawingContext &ctx, const Rect &r) {
                                    fillRowGradient(ctx, r);
                                    // DestinationIn keeps the gradient where the picture is
                                    // opaque. It has to come after the fill and before the shadow,
                                    // since Overlay needs the finished colours beneath it.
                                    image.drawInRect(ctx, r, toolkit::BlendMode::DestinationIn);
                                    if (inner) inner->drawInRect(ctx, r, toolkit::BlendMode::Overlay);
                                });
}
