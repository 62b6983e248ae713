#pragma once

#include <cstdint>

namespace toolkit {

// What grows when the superview's size changes. y is up: the bottom margin is the
// distance to the superview's minimum y, the top margin to its maximum y.
enum AutoresizingMask : uint32_t {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
    FlexibleSize = FlexibleWidth | FlexibleHeight,
};

} // namespace toolkit
