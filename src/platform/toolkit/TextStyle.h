#pragma once

// How a string is drawn into a rectangle: font, colour, alignment, line breaks,
// truncation and an optional shadow.

#include "Font.h"
#include "Geometry.h"

#include <QColor>

namespace toolkit {

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    Font font = Font::systemFont(13);
    QColor color = Qt::black;
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    QColor shadowColor;                    // invalid: no shadow
    foundation::Point shadowOffset{0, -1}; // y up
    double shadowBlur = 0;
};

} // namespace toolkit
