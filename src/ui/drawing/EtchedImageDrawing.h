#pragma once

// Draws a picture as an etched glyph into the current drawing context: a
// vertical gradient kept where the picture is opaque, with a blue glow when
// highlighted.

#include "Image.h"

class EtchedImageDrawing {
public:
    static void drawEtchedInRect(const toolkit::Image &image, const foundation::Rect &rect,
                                 bool highlighted = false);
};
