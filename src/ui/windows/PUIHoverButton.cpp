/*
 * Turns the pointer's coming and going into a flag and one redraw per change, then runs the
 * owner's closure over the button's own look.
 */
#include "PUIHoverButton.h"

PUIHoverButton::PUIHoverButton(const foundation::Rect &frame) : Button(frame) {}

void PUIHoverButton::fadeRedraw() {
    // Without a host view there is nothing to fade from, so the button is only marked for display.
    if (!hostView())
        setNeedsDisplay();
    else if (fadeDuration_ > 0)
        redrawWithCrossfade(fadeDuration_);
    else
        redraw();
}

void PUIHoverButton::mouseEntered(const toolkit::Event &e) {
    if (!hovering_) {
        hovering_ = true;
        fadeRedraw();
    }
    Button::mouseEntered(e);
}

void PUIHoverButton::mouseExited(const toolkit::Event &e) {
    if (hovering_) {
        hovering_ = false;
        fadeRedraw();
    }
    Button::mouseExited(e);
}

void PUIHoverButton::drawRect(const foundation::Rect &dirty) {
    Button::drawRect(dirty);
    View::drawRect(dirty); // the owner's drawing closure
}
