/*
 * Measures, places and paints one line of text over the toolbar background. Text and insets are
 * kept as given, and their setters only ask for a redraw. Measuring and drawing both take the font
 * from font() and the insets from the virtual textEdgeInsets(), so an override of the insets
 * affects both alike.
 */
#include "PUIToolbarLabel.h"

#include "DrawingContext.h"
#include "PUIDrawingFunctions.h"
#include "StringDrawing.h"

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;

PUIToolbarLabel::PUIToolbarLabel(const Rect &frame) : toolkit::View(frame) {
    setUserInteractionEnabled(false);
    setRedrawsOnKeyWindowChange(true);
}

toolkit::Font PUIToolbarLabel::font() {
    return toolkit::Font::systemFont(14);
}

void PUIToolbarLabel::setText(const QString &text) {
    if (text != text_) text_ = text;
    setNeedsDisplay();
}

void PUIToolbarLabel::setTextEdgeInsets(const PUIEdgeInsets &insets) {
    insets_ = insets;
    setNeedsDisplay();
}

// The limit applies after the insets are added: text 80 wide with insets of 5 on both sides gives
// 90, or 60 if only 60 is offered.
Size PUIToolbarLabel::sizeThatFits(Size size) const {
    const PUIEdgeInsets in = textEdgeInsets();
    const Size text = toolkit::StringDrawing::size(text_, font());
    return Size(std::min(size.width, text.width + in.left + in.right),
                std::min(size.height, text.height + in.top + in.bottom));
}

void PUIToolbarLabel::drawRect(const Rect &dirty) {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const bool key = isWindowKey();
    // The label covers the toolbar with the same background.
    PUIDrawToolbarBackground(*ctx, key, dirty);
    // The background is already painted here, so an empty label still covers what lies under it.
    if (text_.isEmpty()) return;
    toolkit::TextStyle style;
    style.font = font();
    style.color = QColor::fromRgbF(key ? 0.3f : 0.6f, key ? 0.3f : 0.6f, key ? 0.3f : 0.6f, 1.0f);
    style.shadowColor = QColor(Qt::white);
    style.shadowOffset = foundation::Point(0, -1);
    style.shadowBlur = 1;
    style.alignment = toolkit::TextAlignment::Center;
    style.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
    const PUIEdgeInsets in = textEdgeInsets();
    const Rect b = bounds();
    const Rect area(b.minX() + in.left, b.minY() + in.top, b.width() - in.left - in.right,
                    b.height() - in.top - in.bottom);
    Size s = toolkit::StringDrawing::size(text_, style.font);
    // The limit is what makes truncation happen: text 150 wide in an area of 100 gets a rectangle
    // of 100 and is shortened to fit it.
    s = Size(std::min(s.width, area.width()), std::min(s.height, area.height()));
    const Rect r(std::round(area.midX() - s.width / 2), std::round(area.midY() - s.height / 2), s.width,
                 s.height);
    toolkit::StringDrawing::draw(*ctx, text_, r, style);
}
