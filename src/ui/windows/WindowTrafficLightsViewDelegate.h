#pragma once

// What the owner of a window's own buttons does with a click (held weakly).
// An operation left as it is does nothing: the button is then inert.

namespace toolkit {
class Button;
}

class WindowTrafficLightsViewDelegate {
public:
    virtual ~WindowTrafficLightsViewDelegate() = default;
    virtual void trafficClose(toolkit::Button &button) {}
    virtual void trafficMinimize(toolkit::Button &button) {}
    virtual void trafficZoom(toolkit::Button &button) {}
};
