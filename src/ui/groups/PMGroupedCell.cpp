/*
 * Paints one row of a rounded group in layers, each clipped to a shape inside the one before:
 * highlight, grey border, then a pressed, selected or gradient fill. The row's flags and counts
 * must be set before it draws, because drawRect works out corners and shades from them alone. The
 * mouse handlers only pass the event on and ask for a repaint; whether the press is inside is
 * asked of the host while drawing.
 */
#include "PMGroupedCell.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "PUIDrawingFunctions.h"

using foundation::Rect;

namespace {
QColor white(double v) {
    return QColor::fromRgbF(float(v), float(v), float(v), 1.0f);
}
} // namespace

PMGroupedCell::PMGroupedCell(int style, const QString &reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

void PMGroupedCell::prepareForReuse() {
    // The row index, row count and padding are left as they were; the table's controller sets them
    // again for each row it hands out.
    TableViewCell::prepareForReuse();
    firstRow_ = false;
    lastRow_ = false;
    canPerformAction_ = false;
}

void PMGroupedCell::mouseDown(const toolkit::Event &e) {
    TableViewCell::mouseDown(e);
    setNeedsDisplay();
}

void PMGroupedCell::mouseDragged(const toolkit::Event &e) {
    TableViewCell::mouseDragged(e);
    setNeedsDisplay(); // in and out of the row while held
}

void PMGroupedCell::mouseUp(const toolkit::Event &e) {
    TableViewCell::mouseUp(e);
    setNeedsDisplay();
}

void PMGroupedCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const double p = padding_;
    Rect g(b.minX() + p, b.minY(), b.width() - 2 * p, b.height());
    ctx->fillRect(b, backgroundColor().isValid() ? backgroundColor() : white(245.0 / 255));

    // Paired with the restore below, so the separator and the subclass's content are drawn without
    // the rounded clips.
    ctx->save();
    const double top = firstRow_ ? kOuterRadius : 0;
    const double bottom = lastRow_ ? kOuterRadius : 0;
    if (lastRow_) {
        // The white highlight under the group: the shape one point lower shows below it.
        PUIClipToTopBottomRoundedRect(*ctx, top, bottom, g);
        ctx->fillRect(g, white(1));
        g = Rect(g.minX(), g.minY() + 1, g.width(), g.height());
    }
    PUIClipToTopBottomRoundedRect(*ctx, top, bottom, g);
    ctx->fillRect(g, white(208.0 / 255));
    g = g.insetBy(1, 1);
    PUIClipToTopBottomRoundedRect(*ctx, firstRow_ ? kInnerRadius : 0, lastRow_ ? kInnerRadius : 0, g);
    auto *host = hostView();
    if (canPerformAction_ && host && host->isTrackingPressInside(*this)) {
        Rect fill = g;
        // In a group of one row the shift by a point has moved the inner shape up to the cell's
        // edge: at height 40 it spans y 2 to 40. Filling one point less leaves the grey top border
        // visible. In other last rows the separator covers that point.
        if (firstRow_ && lastRow_) fill.size.height -= 1;
        ctx->fillRect(fill, white(250.0 / 255));
    } else if (isSelected()) {
        // A row chosen by keys: a light tint of the selection colour.
        Rect fill = g;
        if (firstRow_ && lastRow_) fill.size.height -= 1;
        ctx->fillRect(fill, QColor(214, 228, 248));
    } else {
        // The shade falls from 247 to 240 over the group, each row starting where the one above
        // ended. With 5 rows a step is 1.4, so row 0 runs from 247 to 245.6 and row 4 from 241.4
        // to 240. The minimum of 1 avoids dividing by zero.
        const double rows = double(std::max<int64_t>(allRows_, 1));
        const double s = 7 / rows;
        const double t = (247 - double(rowIndex_) * s) / 255;
        const double u = (247 - double(rowIndex_ + 1) * s) / 255;
        PUIDrawGradientBetweenPointsWithColor(*ctx, white(t), white(u), 0, g.height() + 1, 0, 1);
    }
    ctx->restore();

    // Lies on the row's top point between the side borders, beneath the grey bottom border of the
    // row above; together they form the two-tone line between rows.
    if (!firstRow_)
        ctx->fillRect(Rect(p + 1, b.height() - 1, b.width() - 2 * (p + 1), 1), white(250.0 / 255));
    drawCellContent(g);
}
