#pragma once

// Measures and draws plain strings in y-up rectangles. Text starts at the top of
// the rectangle (its maximum y); truncating modes draw one line.

#include "DrawingContext.h"
#include "TextStyle.h"

namespace toolkit {

class StringDrawing {
public:
    // The size of the text laid out within `constraint` (width and height limits;
    // 0 or less means unlimited), rounded up to whole points.
    static foundation::Size size(const QString &text, const TextStyle &style,
                                 foundation::Size constraint = {});
    static foundation::Size size(const QString &text, const Font &font, foundation::Size constraint = {});
    static void draw(DrawingContext &ctx, const QString &text, const foundation::Rect &rect,
                     const TextStyle &style);
    // The text as it is shown on one line of `width` points with the style's truncation.
    static QString truncated(const QString &text, const TextStyle &style, double width);
};

} // namespace toolkit
