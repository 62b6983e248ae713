/*
 * Draws the compose window's small pictures with painter strokes. A lookup by name hands the local
 * drawing function to PMComposeArtworkDrawing, and that function compares the name with those it
 * knows, case included, and gives null for any other. The button glyphs share one 16 x 16 white
 * canvas; the two nipples are filled shapes with a size and colour of their own.
 */
#include "KQComposeArtwork.h"

#include "DrawingContext.h"
#include "PMComposeArtworkDrawing.h"
#include "Path.h"

#include <QPainterPath>

using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;
using toolkit::Image;
using toolkit::ImageRef;
using toolkit::Path;

namespace {

ImageRef glyph(const std::function<void(QPainter &)> &paint) {
    return PMComposeArtworkDrawing::glyph(Size(16, 16), Qt::white, paint);
}

ImageRef make(const QString &name) {
    if (name == QLatin1String("composer-add.png") || name == QLatin1String("composer-add"))
        return glyph([](QPainter &p) {
            p.drawLine(QPointF(8, 3), QPointF(8, 13));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
        });
    if (name == QLatin1String("composer-emoji"))
        return glyph([](QPainter &p) {
            p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(6, 9.5), 0.6, 0.6);
            p.drawEllipse(QPointF(10, 9.5), 0.6, 0.6);
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(5, 3.5, 6, 5), 200 * 16, 140 * 16);
        });
    if (name == QLatin1String("composer-poi"))
        return glyph([](QPainter &p) {
            // The first curve ends at (3.5, 10), where 180 degrees lies on the arc's 9 x 9 box,
            // and the arc ends at (12.5, 10), where the last curve starts, so no joining lines
            // appear.
            QPainterPath pin;
            pin.moveTo(8, 1.5); // the pin's point, y up
            pin.cubicTo(4, 6, 3.5, 9, 3.5, 10);
            pin.arcTo(QRectF(3.5, 5.5, 9, 9), 180, -180);
            pin.cubicTo(12.5, 9, 12, 6, 8, 1.5);
            p.drawPath(pin);
            p.drawEllipse(QPointF(8, 10), 1.6, 1.6);
        });
    if (name == QLatin1String("composer-alsoreply"))
        return glyph([](QPainter &p) {
            p.drawRoundedRect(QRectF(2, 5, 12, 8.5), 2, 2);
            p.drawLine(QPointF(5, 5), QPointF(4, 2));
            p.drawLine(QPointF(4, 2), QPointF(8, 5));
        });
    if (name == QLatin1String("composer-alsoretweet"))
        return glyph([](QPainter &p) {
            // The second arrow is the first turned half round (8, 8): (x, y) becomes (16 - x, 16 -
            // y), so (3, 6) gives (13, 10). Move a point in one and its partner must follow.
            p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(3, 11), QPointF(11, 11)}));
            p.drawPolyline(QPolygonF({QPointF(9, 13), QPointF(11, 11), QPointF(9, 9)}));
            p.drawPolyline(QPolygonF({QPointF(13, 10), QPointF(13, 5), QPointF(5, 5)}));
            p.drawPolyline(QPolygonF({QPointF(7, 3), QPointF(5, 5), QPointF(7, 7)}));
        });
    const bool left = name == QLatin1String("compose-nipple-left");
    if (left || name == QLatin1String("compose-nipple-right"))
        return Image::draw(Size(10, 20), 2, [left](DrawingContext &ctx, const Rect &) {
            QPainter &p = ctx.painter();
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath tip;
            // The base lies on the edge that joins the neighbour, x = 10 for left and 0 for right;
            // the tip stops half a unit short of the opposite edge.
            tip.moveTo(left ? 10 : 0, 1);
            tip.lineTo(left ? 0.5 : 9.5, 10);
            tip.lineTo(left ? 10 : 0, 19);
            tip.closeSubpath();
            p.fillPath(tip, QColor(248, 248, 248));
        });
    return nullptr;
}

} // namespace

ImageRef KQComposeArtwork::image(const QString &name) {
    return PMComposeArtworkDrawing::namedOrDrawn(name, make);
}
