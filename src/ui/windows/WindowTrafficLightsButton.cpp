/*
 * Picks one picture for the current state and draws it unscaled at the middle of the bounds, in
 * place of the base button's drawing.
 */
#include "WindowTrafficLightsButton.h"

#include "DrawingContext.h"

#include <cmath>

using foundation::Rect;

WindowTrafficLightsButton::WindowTrafficLightsButton(const Rect &frame) : Button(frame) {}

uint32_t WindowTrafficLightsButton::trafficState() const {
    return isEnabled() ? state() : uint32_t(Disabled);
}

toolkit::ImageRef WindowTrafficLightsButton::shownImage() const {
    const uint32_t s = trafficState();
    if (auto img = image(s)) return img;
    // No picture for the exact combination: the first set bit in this order that has one decides.
    // A pressed button in a background window shows its NotKey picture, or the Highlighted one if
    // NotKey has none.
    for (uint32_t bit :
         {uint32_t(NotKey), uint32_t(Highlighted), uint32_t(Selected), uint32_t(Hovered), uint32_t(Disabled)})
        if (s & bit)
            if (auto img = image(bit)) return img;
    return image(Normal);
}

void WindowTrafficLightsButton::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    auto img = shownImage();
    if (!ctx || !img) return;
    const Rect b = bounds();
    const auto size = img->size();
    // Whole-point origin: a picture 14 wide in bounds 19 wide from 0 starts at 3, not 2.5.
    ctx->drawImage(*img, Rect(std::round(b.midX() - size.width / 2), std::round(b.midY() - size.height / 2),
                              size.width, size.height));
}
