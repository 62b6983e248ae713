/*
 * Turns a string into a styled attributed string when the text is set, and only places and draws
 * it when the row is painted. A change of line-break mode therefore shows only after the next
 * setText, while changed insets or padding count at the next drawing.
 */
#include "PMGroupedTextCell.h"

#include "DrawingContext.h"
#include "PUIFontAdditions.h"
#include "TextUtils.h"

#include <algorithm>

using foundation::Rect;

PMGroupedTextCell::PMGroupedTextCell(int style, const QString &reuseIdentifier)
    : PMGroupedCell(style, reuseIdentifier), renderer_(std::make_shared<toolkit::TextRenderer>()) {
    renderer_->setVerticalAlignment(toolkit::TextRenderer::VerticalAlignment::Middle);
}

void PMGroupedTextCell::setText(const QString &text) {
    text_ = text;
    // Only a null string clears the renderer; an empty one still gets an attributed string.
    if (text.isNull()) {
        renderer_->setAttributedString(nullptr);
        setNeedsDisplay();
        return;
    }
    auto string = std::make_shared<toolkit::AttributedString>(foundation::boundedLine(text));
    string->setFont(PUIFontAdditions::defaultFontOfSize(14));
    string->setColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    toolkit::ParagraphStyle paragraph;
    paragraph.alignment = 1;
    // A mode outside the known range is brought to its nearest end, so the cast below yields a
    // listed value.
    const int32_t mode =
        std::clamp<int32_t>(lineBreakMode(), 0, int32_t(toolkit::LineBreakMode::TruncateMiddle));
    paragraph.lineBreakMode = toolkit::LineBreakMode(mode);
    string->setParagraphStyle(paragraph, string->wholeRange());
    renderer_->setAttributedString(string);
    setNeedsDisplay();
}

Rect PMGroupedTextCell::textRect() const {
    const Rect b = bounds();
    const double p = paddingLeftRight();
    const auto i = textEdgeInsets();
    const Rect r(b.minX() + p, b.minY(), b.width() - 2 * p, b.height());
    // The bottom inset moves the origin because y grows upwards. With width 380, padding 12 and no
    // insets the text spans x 12 to 368.
    return Rect(r.minX() + i.left, r.minY() + i.bottom, r.width() - i.left - i.right,
                r.height() - i.top - i.bottom);
}

// The group rectangle is ignored: in a last row it sits a point higher, and the text keeps to the
// full row instead.
void PMGroupedTextCell::drawCellContent(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx || !renderer_->attributedString()) return;
    renderer_->setFrame(textRect());
    renderer_->drawInContext(*ctx);
}
