/*
 * Paints the whole strip first and the two edge lines after it, because the fill covers all of the
 * bounds and would hide lines drawn earlier.
 */
#include "PMColumnSeparatorView.h"

#include "DrawingContext.h"

void PMColumnSeparatorView::drawRect(const foundation::Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const foundation::Rect b = bounds();
    ctx->fillRect(b, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    const QColor line = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    ctx->fillRect(foundation::Rect(b.minX(), b.minY(), 1, b.height()), line);
    ctx->fillRect(foundation::Rect(b.maxX() - 1, b.minY(), 1, b.height()), line);
}
