#pragma once

// The pictures of list screens, looked up by name: "pull-to-refresh-arrow.png"
// (23 × 53), "release-to-refresh.png" (48 × 38) and "end-of-stream.png". When no
// resource of that name is installed, a picture drawn here stands in for it.

#include "Image.h"

#include <QString>

class PUIListPictures {
public:
    static toolkit::ImageRef named(const QString &name);
};
