/*
 * Draws a translucent bar that darkens while it is tracked, and accepts clicks a little beyond its
 * sides.
 */
#include "KQStatusQuoteButton.h"

#include "DrawingContext.h"

KQStatusQuoteButton::KQStatusQuoteButton(const foundation::Rect &frame) : toolkit::Control(frame) {
    setOpaque(false);
    setDrawingClosure([](toolkit::View &view, toolkit::DrawingContext &ctx, const foundation::Rect &) {
        auto &button = static_cast<KQStatusQuoteButton &>(view);
        // The fill is translucent, so without clearing first repeated drawings would add up and
        // darken the bar.
        ctx.clearRect(button.bounds());
        ctx.fillRect(button.bounds(), QColor::fromRgbF(0, 0, 0, button.isTracking() ? 0.16f : 0.08f));
    });
}

bool KQStatusQuoteButton::pointInside(foundation::Point point) const {
    const foundation::Rect b = bounds();
    // Only the width grows: a bar 4 points wide is hit from x = -6 to 10.
    return foundation::Rect(b.x() - kHitSlop, b.y(), b.width() + 2 * kHitSlop, b.height()).contains(point);
}

void KQStatusQuoteButton::setHighlighted(bool highlighted) {
    toolkit::Control::setHighlighted(highlighted);
    setNeedsDisplay();
}
