#pragma once

// A button styled for the column toolbar: a stretchable raised face, a dark
// title with a white shadow below it; it dims in an inactive window and moves
// the window when dragged.

#include "Button.h"

class PUIToolbarButton : public toolkit::Button {
public:
    explicit PUIToolbarButton(const foundation::Rect &frame = foundation::Rect());
};
