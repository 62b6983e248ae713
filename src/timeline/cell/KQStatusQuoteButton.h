#pragma once

// The clickable bar left of a quoted status's text: a light grey fill, darker
// while pressed, hit 6 points further on either side than it is wide.

#include "Control.h"

class KQStatusQuoteButton : public toolkit::Control {
public:
    static constexpr double kHitSlop = 6;

    explicit KQStatusQuoteButton(const foundation::Rect &frame = foundation::Rect());

    bool pointInside(foundation::Point point) const override;
    void setHighlighted(bool highlighted) override;
};
