#pragma once

// One of a borderless window's own close, minimize and zoom buttons. While
// disabled its state is exactly the disabled state, so the disabled picture
// shows also in a background window. A state whose picture was set to null
// has none and shows the picture of the next state in the toolkit's order.

#include "Button.h"

class WindowTrafficLightsButton : public toolkit::Button {
public:
    explicit WindowTrafficLightsButton(const foundation::Rect &frame = foundation::Rect());

    // The toolkit state, or only Disabled while disabled.
    uint32_t trafficState() const;
    // The picture drawn for the current state.
    toolkit::ImageRef shownImage() const;

    void drawRect(const foundation::Rect &dirty) override;
};
