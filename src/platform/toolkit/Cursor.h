#pragma once

// Mouse cursors made from pictures with a hot spot (points from the top-left,
// as cursors are specified).

#include "Image.h"

#include <QCursor>

namespace toolkit {

class Cursor {
public:
    static QCursor fromImage(const Image &image, foundation::Point hotSpot);
    // A cursor from a named picture; the arrow when the picture is missing.
    static QCursor named(const QString &imageName, foundation::Point hotSpot);
};

} // namespace toolkit
