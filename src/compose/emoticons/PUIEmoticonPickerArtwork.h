#pragma once

// The emoticon picker's pictures, drawn here: "emoticon_tabbar_divider.png"
// (a 2 x 20 groove), "emoticon_recent.png" and "emoticon_recent_highlighted.png"
// (an 18 x 18 clock, grey and blue). Registered under their names on first use.

#include "Image.h"

class PUIEmoticonPickerArtwork {
public:
    static toolkit::ImageRef image(const QString &name);
};
