#pragma once

// A button that knows whether the pointer is over it and redraws with a fade
// of fadeDuration when that changes; its owner's drawing closure (run over the
// button's own pictures and title) reads hovering().

#include "Button.h"

class PUIHoverButton : public toolkit::Button {
public:
    explicit PUIHoverButton(const foundation::Rect &frame = foundation::Rect());

    bool hovering() const { return hovering_; }
    double fadeDuration() const { return fadeDuration_; }
    void setFadeDuration(double d) { fadeDuration_ = d; }

    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    void fadeRedraw();
    bool hovering_ = false;
    double fadeDuration_ = 0;
};
