#include "PMGroupedCell.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "PUIDrawingFunctions.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

using foundation::Rect;

namespace {
QColor white(double v) {
    return QColor::fromRgbF(float(v), float(v), float(v), 1.0f);
}

// Rows at least this far from a rounded end of the group see its straight sides only.
constexpr double kCornerBand = 16;

bool whole(double v) {
    return v == std::floor(v);
}
} // namespace

PMGroupedCell::PMGroupedCell(int style, const QString &reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

void PMGroupedCell::prepareForReuse() {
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
    const Rect g(b.minX() + p, b.minY(), b.width() - 2 * p, b.height());
    ctx->fillRect(b, backgroundColor().isValid() ? backgroundColor() : white(245.0 / 255));

    // A tall row (a long text's) is drawn in three bands: clipping to the rounded
    // outline costs a pass over every line of the row, and between the corner bands
    // the outline is the rectangle. On whole points both draw the same pixels.
    const bool banded = b.height() > 4 * kCornerBand && whole(g.minX()) && whole(g.maxX()) &&
                        whole(g.minY()) && whole(g.maxY());
    if (!banded) {
        drawGroup(*ctx, g, std::nullopt);
    } else {
        const Rect bands[] = {
            Rect(b.minX(), b.minY(), b.width(), kCornerBand),
            Rect(b.minX(), b.minY() + kCornerBand, b.width(), b.height() - 2 * kCornerBand),
            Rect(b.minX(), b.maxY() - kCornerBand, b.width(), kCornerBand),
        };
        for (const Rect &band : bands) {
            ctx->save();
            ctx->clipToRect(band);
            drawGroup(*ctx, g, band);
            ctx->restore();
        }
    }

    if (!firstRow_)
        ctx->fillRect(Rect(p + 1, b.height() - 1, b.width() - 2 * (p + 1), 1), white(250.0 / 255));
    // Inside the border, above the ledge of a last row.
    drawCellContent(Rect(g.minX(), g.minY() + (lastRow_ ? 1 : 0), g.width(), g.height()).insetBy(1, 1));
}

// The border, ledge and fill of the group; within `band`, the rounded outline is
// cut to the band's rows (its cut edges lie outside the band).
void PMGroupedCell::drawGroup(toolkit::DrawingContext &ctx, const Rect &group,
                              const std::optional<Rect> &band) {
    auto clip = [&](double top, double bottom, const Rect &r) {
        if (!band) {
            PUIClipToTopBottomRoundedRect(ctx, top, bottom, r);
            return;
        }
        const double low = std::max(r.minY(), band->minY() - 1), high = std::min(r.maxY(), band->maxY() + 1);
        const bool roundsLow = low == r.minY() && bottom > 0, roundsHigh = high == r.maxY() && top > 0;
        const Rect cut(r.minX(), low, r.width(), high - low);
        if (roundsLow || roundsHigh)
            PUIClipToTopBottomRoundedRect(ctx, roundsHigh ? top : 0, roundsLow ? bottom : 0, cut);
        else
            ctx.clipToRect(cut);
    };
    Rect g = group;
    ctx.save();
    const double top = firstRow_ ? kOuterRadius : 0;
    const double bottom = lastRow_ ? kOuterRadius : 0;
    if (lastRow_) {
        // The white highlight under the group: the shape one point lower shows below it.
        clip(top, bottom, g);
        ctx.fillRect(g, white(1));
        g = Rect(g.minX(), g.minY() + 1, g.width(), g.height());
    }
    clip(top, bottom, g);
    ctx.fillRect(g, white(208.0 / 255));
    g = g.insetBy(1, 1);
    clip(firstRow_ ? kInnerRadius : 0, lastRow_ ? kInnerRadius : 0, g);
    auto *host = hostView();
    if (host && canPerformAction_ && host->isTrackingPressInside(*this)) {
        Rect fill = g;
        if (firstRow_ && lastRow_) fill.size.height -= 1;
        ctx.fillRect(fill, white(250.0 / 255));
    } else {
        const double rows = double(std::max<int64_t>(allRows_, 1));
        const double s = 7 / rows;
        const double t = (247 - double(rowIndex_) * s) / 255;
        const double u = (247 - double(rowIndex_ + 1) * s) / 255;
        if (!band) {
            PUIDrawGradientBetweenPointsWithColor(ctx, white(t), white(u), 0, g.height() + 1, 0, 1);
        } else {
            // The same vertical gradient over the band's rows only: its colours hang on y alone.
            QLinearGradient gradient(QPointF(0, g.height() + 1), QPointF(0, 1));
            gradient.setColorAt(0, white(t).toRgb());
            gradient.setColorAt(1, white(u).toRgb());
            const double low = std::max(band->minY(), 1.0), high = std::min(band->maxY(), g.height() + 1);
            if (high > low)
                ctx.painter().fillRect(QRectF(band->minX(), low, band->width(), high - low), gradient);
        }
    }
    ctx.restore();
}
