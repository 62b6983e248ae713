/*
 * Paints a compose window button in two layers: a bezel with its outer shadow or glow, then an
 * inset face with the title or picture. Both layers work from the same button rectangle, and the
 * Look passed in decides colours and content, so the cell's drawing depends on the state given
 * with each call.
 */
#include "KQComposeButtonCell.h"

#include "DrawingContext.h"
#include "EtchedImageDrawing.h"
#include "Font.h"
#include "Path.h"
#include "StringDrawing.h"

using foundation::Point;
using foundation::Rect;
using toolkit::DrawingContext;
using toolkit::Path;

namespace {
QColor rgb(int r, int g, int b, double a = 1) {
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
// Takes grey from 0 to 1, hence the divisions by 255 at the calls, while rgb() takes 0 to 255;
// alpha is 0 to 1 in both.
QColor white(double w, double a = 1) {
    QColor c = QColor::fromRgbF(float(w), float(w), float(w));
    c.setAlphaF(float(a));
    return c;
}
} // namespace

void KQComposeButtonCell::draw(DrawingContext &ctx, const Rect &cellFrame, const Look &look) const {
    drawBezel(ctx, cellFrame, look);
    drawInterior(ctx, cellFrame, look);
}

void KQComposeButtonCell::drawBezel(DrawingContext &ctx, const Rect &cellFrame, const Look &look) const {
    const Rect r = buttonRectByCellRect(cellFrame);
    const Path shape = Path::roundedRect(r, 4);
    ctx.save();
    ctx.clipToRect(r.insetBy(-5, -5));
    if (look.isDefault)
        ctx.setShadow(Point(0, 0), 5, rgb(0, 153, 255, 0.8));
    else
        ctx.setShadow(Point(0, -1), 0, white(1, 0.1));
    // This solid fill is what casts the shadow. The shadow is cleared before the gradient covers
    // the fill, or it would be cast again.
    ctx.setFillColor(look.isDefault ? rgb(0, 43, 145) : white(0.1));
    ctx.fillPath(shape);
    ctx.clearShadow();
    ctx.clipToPath(shape);
    if (look.isDefault)
        ctx.drawAngleGradient(shape, rgb(22, 57, 123), rgb(0, 43, 146), 90);
    else
        ctx.drawAngleGradient(shape, white(24 / 255.0), white(20 / 255.0), 90);
    ctx.restore();
}

void KQComposeButtonCell::drawInterior(DrawingContext &ctx, const Rect &cellFrame, const Look &look) const {
    // Pressed bar buttons let the dark bezel show through.
    if (look.pressed && look.enabled && !look.isDefault) return;
    const Rect r = buttonRectByCellRect(cellFrame);
    // Leaves one unit at the sides, two at the low y edge and one at the high: a 30 x 26 rect at
    // the origin gives y from 2 to 25, and the shadow, moved by 1, fills the last unit up to 26.
    const Rect inner(r.origin.x + 1, r.origin.y + 2, r.size.width - 2, r.size.height - 3);
    ctx.save();
    ctx.setShadow(Point(0, 1), 0, look.isDefault ? rgb(111, 197, 253) : white(1, 0.2));
    ctx.setFillColor(look.isDefault ? rgb(0, 76, 255) : white(36 / 255.0));
    ctx.fillPath(Path::roundedRect(inner, 4));
    ctx.clearShadow();
    // The smaller radius reaches further into the corners than the fill's 4, so the gradient
    // covers the fill completely.
    const Path innerShape = Path::roundedRect(inner, 3);
    ctx.clipToPath(innerShape);
    if (!look.isDefault)
        ctx.drawAngleGradient(innerShape, white(58 / 255.0), white(36 / 255.0), 90);
    else if (look.pressed)
        ctx.drawAngleGradient(innerShape, rgb(20, 182, 255), rgb(20, 96, 255), 90);
    else
        ctx.drawAngleGradient(innerShape, rgb(0, 153, 255), rgb(0, 76, 255), 90);
    ctx.restore();
    // Comes after restore(), so the context is back in balance on this path too.
    if (look.loading) return;
    if (!look.title.isEmpty() && !look.image) {
        toolkit::TextStyle style;
        style.font = toolkit::Font::boldSystemFont(13);
        style.color = white(look.enabled ? 0.92 : 0.4);
        style.alignment = toolkit::TextAlignment::Center;
        style.lineBreak = toolkit::LineBreakMode::TruncateTail;
        style.shadowColor = QColor(0, 0, 0, 77);
        style.shadowOffset = Point(0, 1);
        style.shadowBlur = 1;
        const double h = toolkit::StringDrawing::size(look.title, style.font).height;
        toolkit::StringDrawing::draw(ctx, look.title,
                                     Rect(r.origin.x, std::round(r.midY() - h / 2), r.size.width, h), style);
    } else if (look.image) {
        // A picture takes the place of the title and keeps its own size: 16 x 16 in a 30 x 26 cell
        // at the origin lands at (7, 5). Rounding keeps it on whole units.
        const foundation::Size s = look.image->size();
        const Rect at(std::round(cellFrame.midX() - s.width / 2), std::round(cellFrame.midY() - s.height / 2),
                      s.width, s.height);
        EtchedImageDrawing::drawEtchedInRect(*look.image, at, look.highlighted);
    }
}
