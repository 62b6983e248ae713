#pragma once

// The player's pictures ("video_play_button.png" and the others), drawn here
// once and registered under their names, unless a resource of that name exists.

#include "Image.h"

#include <QString>

class PUIVideoPlayerImages {
public:
    PUIVideoPlayerImages() = delete;
    // The named picture (never null for the player's names).
    static toolkit::ImageRef image(const QString &name);
};
