#pragma once

// Helpers for toolkit tests: pixels read in y-up coordinates, a virtual clock
// per test, and frame stepping.

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HostView.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace toolkittest {

// The pixel at (x, y) with y measured up from the image's bottom row.
inline QColor pixelUp(const QImage &img, int x, int y) {
    return img.pixelColor(x, img.height() - 1 - y);
}

inline bool isColor(const QColor &c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

// Installs a virtual clock for the test and restores the system clock after it.
class VirtualTimeTest : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override {
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // Advances virtual time and steps the animation engine to the new time.
    void advance(double seconds) {
        clock->advance(seconds);
        toolkit::Animator::shared().tick();
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

} // namespace toolkittest
