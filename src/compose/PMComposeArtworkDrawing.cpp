/*
 * Leaves the drawing to the caller's function: namedOrDrawn calls it only when the registry lacks
 * the name, and glyph hands it a painter already set up by useGlyphLine.
 */
#include "PMComposeArtworkDrawing.h"

#include "DrawingContext.h"

#include <QPainter>

toolkit::ImageRef PMComposeArtworkDrawing::namedOrDrawn(const QString &name, const Maker &make) {
    if (auto known = toolkit::Image::named(name)) return known;
    auto drawn = make(name);
    // A null result is not registered, so an unknown name reaches make again on the next call.
    if (drawn) toolkit::Image::registerNamed(name, drawn);
    return drawn;
}

void PMComposeArtworkDrawing::useGlyphLine(QPainter &p, const QColor &colour, double width) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

toolkit::ImageRef PMComposeArtworkDrawing::glyph(foundation::Size size, const QColor &colour,
                                                 const std::function<void(QPainter &)> &paint) {
    return toolkit::Image::draw(size, 2, [&](toolkit::DrawingContext &ctx, const foundation::Rect &) {
        QPainter &p = ctx.painter();
        useGlyphLine(p, colour);
        paint(p);
    });
}
