/*
 * Compares the cell's own drawing with a reference picture, pixel for pixel. onePass builds the
 * reference from the cell's getters in layers whose order matters: page colour, white ledge,
 * border, gradient and last the separator, each covering part of what lies below. The test then
 * renders the same cell at the same size and scale and demands equal images.
 */
#include "PMGroupedCell.h"

#include "BitmapContext.h"
#include "DrawingContext.h"
#include "PUIDrawingFunctions.h"
#include "UITestSupport.h"

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

QColor white(double v) {
    return QColor::fromRgbF(float(v), float(v), float(v), 1.0f);
}

// The group drawn in one pass, clipped to the whole rounded outline.
QImage onePass(PMGroupedCell &cell, double scale) {
    toolkit::BitmapContext bitmap(cell.bounds().size, scale, true);
    toolkit::DrawingContext &ctx = bitmap.context();
    toolkit::DrawingContext::Scope scope(ctx);
    const Rect b = cell.bounds();
    const double p = cell.paddingLeftRight();
    Rect g(b.minX() + p, b.minY(), b.width() - 2 * p, b.height());
    ctx.fillRect(b, cell.backgroundColor());
    ctx.save();
    // A corner is rounded only at an end of the group; towards a neighbouring row it stays square.
    const double top = cell.isFirstRow() ? PMGroupedCell::kOuterRadius : 0;
    const double bottom = cell.isLastRow() ? PMGroupedCell::kOuterRadius : 0;
    if (cell.isLastRow()) {
        // The white shape has to be filled before the group moves up by one point, so that a strip
        // of it remains visible below as the ledge.
        PUIClipToTopBottomRoundedRect(ctx, top, bottom, g);
        ctx.fillRect(g, white(1));
        g = Rect(g.minX(), g.minY() + 1, g.width(), g.height());
    }
    PUIClipToTopBottomRoundedRect(ctx, top, bottom, g);
    ctx.fillRect(g, white(208.0 / 255));
    g = g.insetBy(1, 1);
    PUIClipToTopBottomRoundedRect(ctx, cell.isFirstRow() ? PMGroupedCell::kInnerRadius : 0,
                                  cell.isLastRow() ? PMGroupedCell::kInnerRadius : 0, g);
    // The whole group falls by 7 grey levels, shared evenly by its rows. Row 1 of 3 runs from 247
    // - 2.33 = 244.67 down to 247 - 4.67 = 242.33, so neighbouring rows meet in the same grey.
    const double s = 7.0 / double(cell.allRows());
    PUIDrawGradientBetweenPointsWithColor(ctx, white((247 - double(cell.rowIndex()) * s) / 255),
                                          white((247 - double(cell.rowIndex() + 1) * s) / 255), 0,
                                          g.height() + 1, 0, 1);
    ctx.restore();
    // Drawn after the restore, free of the group's clips, so its rectangle alone keeps it one
    // point inside the side borders.
    if (!cell.isFirstRow())
        ctx.fillRect(Rect(p + 1, b.height() - 1, b.width() - 2 * (p + 1), 1), white(250.0 / 255));
    return bitmap.finish();
}

} // namespace

// A tall row (a long bio's) is drawn in bands, and shows the same pixels as one pass
// over the whole outline, at either scale and for every place in a group.
TEST(GroupedCellTest, ATallRowDrawsTheSamePixelsAsOnePassOverItsOutline) {
    struct Case {
        const char *name;
        bool first, last;
        int64_t row, rows;
        double height;
    };
    // The 900 high rows cover each place in a group; the two low ones repeat the single row at
    // small heights.
    const Case cases[] = {
        {"single", true, true, 0, 1, 900},     {"first", true, false, 0, 3, 900},
        {"middle", false, false, 1, 3, 900},   {"last", false, true, 2, 3, 900},
        {"just banded", true, true, 0, 1, 65}, {"short", true, true, 0, 1, 40},
    };
    QImage sample;
    for (const auto &c : cases)
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            auto cell = std::make_shared<PMGroupedCell>();
            cell->setFrame(Rect(0, 0, 300, c.height));
            cell->setBackgroundColor(QColor(245, 245, 245));
            cell->setIsFirstRow(c.first);
            cell->setIsLastRow(c.last);
            cell->setRowIndex(c.row);
            cell->setAllRows(c.rows);
            const QImage banded = cell->renderContents(cell->bounds().size, scale, true, cell->bounds());
            // QImage equality has no tolerance, so a seam of one grey level between bands fails
            // here.
            EXPECT_TRUE(banded == onePass(*cell, scale));
            if (c.first && c.last && c.height > 100 && scale == 1) sample = banded;
        }
    uitest::saveTestPicture(sample);
}
