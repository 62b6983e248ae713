#pragma once

// Paragraph settings of an attributed string. Alignment values: 0 left,
// 1 centred, 2 right, 3 justified. Line heights of 0 mean no limit.

#include "TextStyle.h"

namespace toolkit {

enum class WritingDirection { Natural = -1, LeftToRight = 0, RightToLeft = 1 };

struct ParagraphStyle {
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    int alignment = 0;
    WritingDirection baseWritingDirection = WritingDirection::Natural;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineSpacing = 0;
    double minimumLineSpacing = 0;
    double maximumLineSpacing = 0;
    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;
};

} // namespace toolkit
