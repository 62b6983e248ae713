#pragma once

// The compose window's background: the dark bottom bar with its two edge lines
// and the light upper area, under the window's rounded corners. Every key typed
// repaints the text's lines over it, and the gradients under the rounded clip
// would cost more than the rest of that repaint, so it is drawn once per size
// and device scale and then copied. Main thread only.

#include "DrawingContext.h"

class KQComposeBackground {
public:
    // Draws the background of a W × H window (y up, the host's painter).
    static void draw(toolkit::DrawingContext &ctx, double width, double height);
    // The same drawn stroke by stroke (what the copy holds).
    static void drawDirectly(toolkit::DrawingContext &ctx, double width, double height);
};
