/*
 * Stores a string with its style, asks for a redraw when they are set, and measures and draws
 * through StringDrawing, so sizeThatFits() and drawRect() work from the same text and style.
 */
#include "Label.h"

#include "StringDrawing.h"

#include <cmath>

namespace toolkit {

using foundation::Rect;
using foundation::Size;

Label::Label(const Rect &frame) : View(frame) {
    style_.lineBreak = LineBreakMode::TruncateTail;
}

void Label::setText(const QString &t) {
    // The same text draws the same picture.
    if (t == text_) return;
    text_ = t;
    setNeedsDisplay();
}
void Label::setStyle(const TextStyle &s) {
    style_ = s;
    setNeedsDisplay();
}
void Label::setFont(const Font &f) {
    style_.font = f;
    setNeedsDisplay();
}
void Label::setTextColor(const QColor &c) {
    style_.color = c;
    setNeedsDisplay();
}
void Label::setAlignment(TextAlignment a) {
    style_.alignment = a;
    setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreakMode m) {
    style_.lineBreak = m;
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const {
    return StringDrawing::size(text_, style_, size);
}

void Label::drawRect(const Rect &) {
    auto *ctx = DrawingContext::current();
    if (!ctx || text_.isEmpty()) return;
    const Rect b = bounds();
    const Size ts = StringDrawing::size(text_, style_, Size(b.width(), b.height()));
    // The box keeps the full width so that the alignment has room to act. Its y is rounded to a
    // whole unit: with midY 15 and a text height of 13, it starts at round(8.5) = 9.
    StringDrawing::draw(*ctx, text_,
                        Rect(b.minX(), std::round(b.midY() - ts.height / 2), b.width(), ts.height), style_);
}

} // namespace toolkit
