/*
 * Stores a row's title and value and draws them side by side; both setters end by asking for a
 * redraw. valueStyle() serves twice: setText puts its font and colour on the attributed string,
 * and drawing passes the style again because it uses only the plain string.
 */
#include "PMUserProfileViewCell.h"

#include "DrawingContext.h"
#include "PUIFontAdditions.h"
#include "StringDrawing.h"
#include "TextStyle.h"

using foundation::Rect;

void PMUserProfileViewCell::setTitle(const QString &t) {
    title_ = t;
    setNeedsDisplay();
}

toolkit::TextStyle PMUserProfileViewCell::valueStyle() {
    toolkit::TextStyle style;
    style.font = PUIFontAdditions::defaultFontOfSize(12);
    style.color = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1);
    style.alignment = toolkit::TextAlignment::Left;
    style.lineBreak = toolkit::LineBreakMode::WordWrap;
    return style;
}

void PMUserProfileViewCell::setText(const QString &text) {
    auto string = std::make_shared<toolkit::AttributedString>(text);
    const auto style = valueStyle();
    string->setFont(style.font);
    string->setColor(style.color);
    attributedString_ = string;
    setNeedsDisplay();
}

// The value starts after a 10-point inset, the 70-point title column and a 10-point gap, and 10
// more stay free at the right. With P = 10 and bounds 300 wide, x is 100 and the width is 300 - 20
// - 100 = 180.
Rect PMUserProfileViewCell::textRect() const {
    const double P = paddingLeftRight();
    const Rect b = bounds();
    return Rect(P + 10 + 70 + 10, 0, b.width() - 2 * P - 100, b.height() - 14);
}

void PMUserProfileViewCell::drawCellContent(const Rect &R) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const double P = paddingLeftRight();
    toolkit::TextStyle titleStyle;
    titleStyle.font = PUIFontAdditions::lightDefaultFontOfSize(12);
    titleStyle.color = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
    titleStyle.alignment = toolkit::TextAlignment::Right;
    titleStyle.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
    // Only the height is measured. The width stays 70, so titles of different lengths end at the
    // same x.
    const double h =
        toolkit::StringDrawing::size(title_, titleStyle, foundation::Size(70, R.height())).height;
    toolkit::StringDrawing::draw(*ctx, title_, Rect(P + 10, R.height() - 25, 70, h), titleStyle);
    if (attributedString_)
        toolkit::StringDrawing::draw(*ctx, attributedString_->string(), textRect(), valueStyle());
}
