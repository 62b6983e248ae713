#pragma once

// The compose window's pictures, drawn here: "composer-add.png", "composer-emoji",
// "composer-poi", "composer-alsoreply", "composer-alsoretweet" (16 x 16 white
// glyphs for the 30 x 26 buttons) and "compose-nipple-left" / "-right" (10 x 20).
// Registered under their names on first use.

#include "Image.h"

class KQComposeArtwork {
public:
    static toolkit::ImageRef image(const QString &name);
};
