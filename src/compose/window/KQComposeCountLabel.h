#pragma once

// The compose window's big remaining-characters number. Glyphs this large are
// filled as outlines on every drawing (loaded, hinted and rasterised again),
// which cost more than the rest of a keystroke; each character is drawn once per
// colour, size, scale and quarter-pixel offset and copied from then on.

#include "Label.h"

class KQComposeCountLabel : public toolkit::Label {
public:
    explicit KQComposeCountLabel(const foundation::Rect &frame = foundation::Rect());

    void drawRect(const foundation::Rect &dirty) override;
};
