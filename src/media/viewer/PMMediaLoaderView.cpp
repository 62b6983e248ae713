/*
 * Paints a round progress indicator by laying smaller discs over larger ones, so the drawing order
 * makes the rings. setProgress() stores a new value and asks for a redraw; drawRect() reads it and
 * adds the pie last.
 */
#include "PMMediaLoaderView.h"

#include "DrawingContext.h"
#include "Path.h"

#include <cmath>

using foundation::Point;
using foundation::Rect;

PMMediaLoaderView::PMMediaLoaderView(const Rect &frame) : PUIView(frame) {
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

void PMMediaLoaderView::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    setNeedsDisplay();
}

void PMMediaLoaderView::drawRect(const Rect &) {
    auto &ctx = *toolkit::DrawingContext::current();
    const Rect b = bounds();
    // Stands in for the layer's soft black shadow (opacity 0.4, radius 2).
    ctx.setFillColor(QColor(0, 0, 0, int(0.1 * 255)));
    ctx.fillEllipse(b);
    Rect r = b.insetBy(1, 1);
    ctx.setFillColor(Qt::white);
    ctx.fillEllipse(r);
    r = r.insetBy(3, 3);
    ctx.setFillColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    ctx.fillEllipse(r);
    r = r.insetBy(1, 1);
    ctx.setFillColor(QColor(189, 222, 244));
    ctx.fillEllipse(r);
    // Zero or less leaves just the rings. Otherwise the end angle falls as progress grows: 0.25
    // ends at angle 0, pointing right, and values above 1 are held to one full turn.
    if (progress_ <= 0) return;
    const Point centre(b.width() / 2, b.height() / 2);
    toolkit::Path pie;
    pie.moveTo(centre);
    // y-up: from straight up, clockwise means decreasing angles.
    pie.addArc(centre, r.width() / 2, M_PI / 2, M_PI / 2 - 2 * M_PI * std::min(progress_, 1.0), true);
    pie.closeSubpath();
    ctx.setFillColor(QColor(44, 102, 175));
    ctx.fillPath(pie);
}
