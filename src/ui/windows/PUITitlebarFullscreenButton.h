#pragma once

// The full-screen button of a borderless title bar: its own pictures for normal,
// pressed and hovered, no dimming in background windows, and the first click
// in an inactive window acts.

#include "Button.h"

class PUITitlebarFullscreenButton : public toolkit::Button {
public:
    explicit PUITitlebarFullscreenButton(const foundation::Rect &frame = foundation::Rect());

    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
};
