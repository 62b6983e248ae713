#include "PUIEmoticonPickerArtwork.h"

#include "DrawingContext.h"
#include "PMComposeArtworkDrawing.h"

#include <QPainter>

using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;
using toolkit::Image;
using toolkit::ImageRef;

namespace {

ImageRef clock(const QColor &colour) {
    return PMComposeArtworkDrawing::glyph(Size(18, 18), colour, [](QPainter &p) {
        p.drawEllipse(QRectF(2, 2, 14, 14));
        // Hands at ten past twelve (y up).
        p.drawPolyline(QPolygonF({QPointF(9, 13), QPointF(9, 9), QPointF(12, 7.5)}));
    });
}

ImageRef make(const QString &name) {
    if (name == QLatin1String("emoticon_recent.png")) return clock(QColor(0x88, 0x88, 0x88));
    if (name == QLatin1String("emoticon_recent_highlighted.png")) return clock(QColor(0x27, 0x96, 0xFF));
    if (name == QLatin1String("emoticon_tabbar_divider.png"))
        return Image::draw(Size(2, 20), 2, [](DrawingContext &ctx, const Rect &) {
            ctx.fillRect(Rect(0, 0, 1, 20), QColor(0, 0, 0, 40));
            ctx.fillRect(Rect(1, 0, 1, 20), QColor(255, 255, 255, 200));
        });
    return nullptr;
}

} // namespace

ImageRef PUIEmoticonPickerArtwork::image(const QString &name) {
    return PMComposeArtworkDrawing::namedOrDrawn(name, make);
}
