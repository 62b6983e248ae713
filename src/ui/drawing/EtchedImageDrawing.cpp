#include "EtchedImageDrawing.h"

#include "DrawingContext.h"
#include "Path.h"

#include <QPainter>

using foundation::Rect;

void EtchedImageDrawing::drawEtchedInRect(const toolkit::Image &image, const Rect &rect, bool highlighted) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx || image.isNull() || rect.isEmpty()) return;
    ctx->save();
    if (highlighted) {
        // The glow stays set for the gradient too.
        ctx->setShadow(foundation::Point(0, 0), 8, QColor::fromRgbF(0.37f, 0.72f, 0.99f));
        ctx->drawImage(image, rect);
    }
    const QColor bottom =
        highlighted ? QColor::fromRgbF(0.38f, 0.73f, 1.0f) : QColor::fromRgbF(0.7f, 0.7f, 0.7f);
    const QColor top = highlighted ? QColor::fromRgbF(0.0f, 0.59f, 1.0f) : QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    // The mask clip: the gradient drawn into a scratch picture and kept where the picture is opaque.
    const auto etched =
        toolkit::Image::draw(rect.size, ctx->scale(), [&](toolkit::DrawingContext &s, const Rect &b) {
            s.drawAngleGradient(toolkit::Path::rect(b), bottom, top, 90);
            s.painter().setCompositionMode(QPainter::CompositionMode_DestinationIn);
            image.paint(s.painter(), b);
        });
    if (etched) ctx->drawImage(*etched, rect);
    ctx->restore();
}
