#pragma once

// Where a new compose window goes: beside the main window's first column, on
// the side with more room, cascaded by 50 points per open compose window and
// moved on while its y meets an open one's exactly. Screen coordinates, y up.

#include "Geometry.h"

#include <vector>

class PMComposePlacement {
public:
    static constexpr double kGap = 42;
    static constexpr double kBelowTop = 180;
    static constexpr double kCascade = 50;

    // `firstColumn`: the first column's view frame on screen; `onLeftSide`: that
    // view lies on the left half of its screen; `width`: the compose window's
    // default width; `openOrigins`: the frame origins of the open compose windows.
    static foundation::Point origin(const foundation::Rect &firstColumn, bool onLeftSide, double width,
                                    const std::vector<foundation::Point> &openOrigins);
};
