#pragma once

// Window placement and PNG data of pictures.

#include "Image.h"
#include "Window.h"

#include <QByteArray>

class PMAdditions {
public:
    // Whether the window lies left of the middle of its screen (only the screen's
    // width counts, not its origin).
    static bool isOnLeftSideOfScreen(const toolkit::Window &window);
    // Keeps the size and centres the window in its screen's visible frame, the origin
    // rounded half away from zero to whole points, without forcing a redisplay.
    static void setCenteredOnScreen(toolkit::Window &window);
    // The full-screen bit (bit 14) of the style mask.
    static bool fullScreenMode(const toolkit::Window &window);

    // Null when the picture cannot be encoded.
    static QByteArray PNGRepresentation(const toolkit::Image &image);
};
