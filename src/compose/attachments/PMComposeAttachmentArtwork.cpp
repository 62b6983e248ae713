/*
 * Draws the strip's small pictures as vectors when they are first asked for. image() looks in the
 * shared registry and falls back to make(), which picks the drawing by name; the three state icons
 * share badge() for their disc and differ in colour and glyph.
 */
#include "PMComposeAttachmentArtwork.h"

#include "DrawingContext.h"
#include "PMComposeArtworkDrawing.h"

#include <QPainter>
#include <QPainterPath>

using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;
using toolkit::Image;
using toolkit::ImageRef;

namespace {

// A 14 x 14 badge: a coloured disc with a white rim and a white glyph (y up).
ImageRef badge(const QColor &fill, const std::function<void(QPainter &)> &glyph) {
    return Image::draw(Size(14, 14), 2, [&](DrawingContext &ctx, const Rect &) {
        QPainter &p = ctx.painter();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.2));
        p.setBrush(fill);
        // The 1.2 wide rim is centred on the circle's edge, so it reaches from 0.4 to 13.6 and is
        // not cut off by the 14 point picture.
        p.drawEllipse(QRectF(1, 1, 12, 12));
        // Replaces the rim's pen and the disc's fill before the glyph is drawn.
        PMComposeArtworkDrawing::useGlyphLine(p, Qt::white);
        glyph(p);
    });
}

ImageRef make(const QString &name) {
    if (name == QLatin1String("compose_image_loading.png"))
        return badge(QColor(39, 150, 255), [](QPainter &p) {
            p.drawLine(QPointF(7, 4), QPointF(7, 10));
            p.drawPolyline(QPolygonF({QPointF(4.5, 7.5), QPointF(7, 10), QPointF(9.5, 7.5)}));
        });
    if (name == QLatin1String("compose_image_success.png"))
        return badge(QColor(52, 178, 82), [](QPainter &p) {
            p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(6.2, 4.8), QPointF(10, 9.2)}));
        });
    if (name == QLatin1String("compose_image_failed.png"))
        return badge(QColor(226, 60, 56), [](QPainter &p) {
            p.drawLine(QPointF(7, 10), QPointF(7, 6.5));
            // The round cap of the glyph pen turns this single point into a visible dot.
            p.drawPoint(QPointF(7, 4));
        });
    if (name == QLatin1String("compose_drag_puff"))
        return Image::draw(Size(32, 32), 2, [](DrawingContext &ctx, const Rect &) {
            QPainter &p = ctx.painter();
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath cloud;
            // The shapes overlap; with the default odd-even rule the overlaps would become holes.
            cloud.setFillRule(Qt::WindingFill);
            cloud.addEllipse(QRectF(4, 9, 12, 12));
            cloud.addEllipse(QRectF(10, 12, 14, 14));
            cloud.addEllipse(QRectF(17, 8, 11, 11));
            cloud.addRoundedRect(QRectF(6, 7, 20, 9), 4.5, 4.5);
            p.setPen(QPen(QColor(90, 90, 90), 1.2));
            p.setBrush(QColor(250, 250, 250));
            // Simplifying merges the shapes into one outline, so the pen does not trace the edges
            // inside the cloud.
            p.drawPath(cloud.simplified());
            p.setPen(QPen(QColor(120, 120, 120), 1.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13, 14), QPointF(19, 20));
            p.drawLine(QPointF(19, 14), QPointF(13, 20));
        });
    // Null tells namedOrDrawn that the name is unknown, and nothing is registered.
    return nullptr;
}

} // namespace

ImageRef PMComposeAttachmentArtwork::image(const QString &name) {
    return PMComposeArtworkDrawing::namedOrDrawn(name, make);
}
