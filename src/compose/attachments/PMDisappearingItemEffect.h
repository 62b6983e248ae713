#pragma once

// What stands in for the desktop's disappearing-item animation: the picture of
// an item dragged away fades out at the drop point in a small window that never
// becomes key, then the window closes. Main thread only.

#include "Geometry.h"
#include "Image.h"

class PMDisappearingItemEffect {
public:
    static constexpr double kDuration = 0.3;
    // `screenPoint` (y up) is the centre of the fading picture.
    static void play(const toolkit::ImageRef &picture, foundation::Point screenPoint);
    // Effects still fading (tests).
    static size_t runningCount();
};
