#pragma once

// The compose window's root view. A press on the bare background (not on a button,
// the text or the strip) is the window's own, and goes to its controller.

#include "View.h"

#include <memory>

class KQComposeWindow;

class KQComposeBackgroundView : public toolkit::View {
public:
    KQComposeBackgroundView(const foundation::Rect &frame, std::weak_ptr<KQComposeWindow> window);

    void mouseDown(const toolkit::Event &e) override;

private:
    std::weak_ptr<KQComposeWindow> window_;
};
