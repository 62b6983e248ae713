#pragma once

// Where the main window's columns and their separators go, and how large the
// window may be for a number of columns. Pure functions in the root view's
// y-up points; `area` is the rectangle the side bar and the columns lay out in
// (the root view's bounds, or the narrower centred rectangle in full screen).

#include "Geometry.h"

#include <cstddef>

class PMColumnLayout {
public:
    static constexpr double kColumnsX = 68;
    static constexpr double kSeparatorWidth = 4;
    static constexpr double kSideBarWidth = 76;
    static constexpr double kMinimumColumnWidth = 242;
    static constexpr double kMaximumColumnWidth = 542;
    static constexpr double kMinimumHeight = 380;
    static constexpr double kMaximumHeight = 2000;
    static constexpr long kSeparatorTagBase = 2100;

    // floor((W − 68 − 4·(n − 1)) / n); n below 1 counts as 1.
    static double columnWidth(double areaWidth, size_t count);
    // Column `index` of `count`; the last takes the rest of the width.
    static foundation::Rect columnFrame(const foundation::Rect &area, size_t index, size_t count);
    // The separator left of column `index` (from 1).
    static foundation::Rect separatorFrame(const foundation::Rect &area, size_t index, size_t count);
    static foundation::Rect sideBarFrame(const foundation::Rect &area);
    static foundation::Size minimumWindowSize(size_t count);
    static foundation::Size maximumWindowSize(size_t count);
    // The frame of a full-screen window on `screen`: the maximum width centred
    // (origin rounded) when that is narrower than the screen, the minimum width
    // at the screen's origin when that is wider, else the screen.
    static foundation::Rect fullScreenFrame(const foundation::Rect &screen, foundation::Size minimum,
                                            foundation::Size maximum);
};
