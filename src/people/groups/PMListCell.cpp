/*
 * Mouse events only change flags; drawRect() reads them, with the selected state, to choose the
 * background and the colours of text and arrow. Entering, leaving, releasing and dragging redraw
 * with a crossfade, while a press shows at once. The name is drawn above the detail line, with a
 * tinted arrow at the right end.
 */
#include "PMListCell.h"

#include "DrawingContext.h"
#include "Image.h"
#include "PUIDrawingFunctions.h"
#include "PliroList.h"
#include "StringDrawing.h"
#include "TextUtils.h"

#include <cmath>
#include <limits>

using foundation::Rect;

namespace {

void drawLine(toolkit::DrawingContext &ctx, const QString &text, const Rect &rect, double size,
              const QColor &color) {
    toolkit::TextStyle style;
    style.font = toolkit::Font::systemFont(size);
    style.color = color;
    style.lineBreak = toolkit::LineBreakMode::TruncateTail;
    toolkit::StringDrawing::draw(ctx, text, rect, style);
}

} // namespace

PMListCell::PMListCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {}

void PMListCell::setList(const std::shared_ptr<PliroList> &list) {
    list_ = list;
    setNeedsDisplay();
}

// A member count of the largest int64 stands for no count and leaves the description alone;
// otherwise 12 members and an empty description give "12人 - 暂无描述". The count is put in first, so a
// percent mark in the description is not taken for a place to fill.
QString PMListCell::detailText(const PliroList &list) {
    QString text = foundation::boundedLine(list.description());
    if (text.isEmpty()) text = QStringLiteral("暂无描述");
    if (list.memberCount() == std::numeric_limits<int64_t>::max()) return text;
    return QStringLiteral("%1人 - %2").arg(list.memberCount()).arg(text);
}

void PMListCell::mouseEntered(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseEntered(e);
    if (!flags_.isMouseInside) {
        flags_.isMouseInside = true;
        updateViewAnimated();
    }
}

void PMListCell::mouseExited(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseExited(e);
    if (flags_.isMouseInside && !flags_.isMouseInSubView) {
        flags_.isMouseInside = false;
        updateViewAnimated();
    }
}

void PMListCell::mouseDown(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseDown(e);
    flags_.isTracking = true;
    setNeedsDisplay();
}

void PMListCell::mouseUp(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseUp(e);
    flags_.isTracking = false;
    updateViewAnimated();
}

void PMListCell::mouseDragged(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseDragged(e);
    // Only the first drag after a press passes this test; later ones find the flag cleared and ask
    // for no redraw.
    if (flags_.isTracking) {
        flags_.isTracking = false;
        updateViewAnimated();
    }
}

void PMListCell::updateViewAnimated() {
    // The crossfade is run only inside a host view; elsewhere a plain redraw request is enough.
    if (hostView())
        redrawWithCrossfade(kRedrawDuration);
    else
        setNeedsDisplay();
}

void PMListCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const bool tracking = flags_.isTracking || isSelected(); // a row chosen by keys looks pressed
    PUIDrawCellBackground(*ctx, tracking ? 8 : 0, flags_.isMouseInside, b);
    // A cell without a list still draws its background, but no text or arrow.
    if (!list_) return;
    drawLine(*ctx, foundation::boundedLine(list_->name()), Rect(10, 22, b.width() - 20, 20), 15,
             tracking ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 1));
    drawLine(*ctx, detailText(*list_), Rect(10, 0, b.width() - 20, 20), 12,
             tracking ? QColor::fromRgbF(1, 1, 1, 0.6f) : QColor::fromRgbF(0, 0, 0, 0.4f));

    const auto arrow = toolkit::Image::named(QStringLiteral("grouped_cell_disclosure_arrow.png"));
    if (!arrow || arrow->isNull()) return;
    const auto size = arrow->size();
    // In a row 44 high, an arrow 13 high would start at 15.5 and is rounded to 16, a whole point.
    const Rect r(b.width() - 14 - size.width, std::round((b.height() - size.height) / 2), size.width,
                 size.height);
    const float g = tracking ? 1.0f : 0.6f;
    // The picture's alpha is the mask of a plain grey fill.
    const auto tinted =
        toolkit::Image::draw(size, arrow->scale(), [&](toolkit::DrawingContext &c, const Rect &all) {
            c.fillRect(all, QColor::fromRgbF(g, g, g, 0.7f));
            // DestinationIn keeps what is already drawn in proportion to the arrow's alpha, so the
            // grey must be filled first.
            arrow->drawInRect(c, all, toolkit::BlendMode::DestinationIn);
        });
    if (tinted) tinted->drawInRect(*ctx, r);
}
