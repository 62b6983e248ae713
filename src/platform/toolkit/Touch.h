#pragma once

// One finger on a trackpad, where the platform reports touches. Positions are
// normalised 0..1 in both directions, y up.

#include "Geometry.h"

#include <cstdint>

namespace toolkit {

struct Touch {
    enum Phase : uint32_t { Began = 1, Moved = 2, Stationary = 4, Ended = 8, Cancelled = 16 };
    uint64_t identity = 0;
    Phase phase = Began;
    foundation::Point normalizedPosition;
    bool resting = false;
};

} // namespace toolkit
