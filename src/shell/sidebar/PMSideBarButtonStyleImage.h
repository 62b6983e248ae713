#pragma once

// The side bar's row look as an operation on toolkit images: a template
// picture (only its shape counts) filled with the rows' three-colour gradient
// and etched by an inner shadow in overlay.

#include "Geometry.h"
#include "Image.h"

namespace toolkit {
class DrawingContext;
}

class PMSideBarButtonStyleImage {
public:
    // Null for a null image.
    static toolkit::ImageRef sideBarButtonStyleImage(const toolkit::Image &image);
    // The unselected rows' fill: RGB (75, 79, 84), (45, 48, 51) and (62, 63, 65)
    // evenly spaced from the top edge of `rect` to its bottom edge.
    static void fillRowGradient(toolkit::DrawingContext &ctx, const foundation::Rect &rect);
};
