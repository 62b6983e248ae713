#pragma once

// Helpers for interface-layer tests: y-up pixels, a drawing queue the test
// holds closed, animation frames on the virtual clock, and pictures of windows
// saved into the test output folder.

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace uitest {

// Runs `seconds` of the animation engine frame by frame, as its timer would,
// the last frame cut short so that the clock ends exactly `seconds` later.
inline void runAnimationFrames(foundation::VirtualClock &clock, double seconds) {
    const double step = toolkit::Animator::kFrameInterval;
    for (double t = 0; t < seconds - 1e-9; t += step) {
        clock.advance(std::min(step, seconds - t));
        toolkit::Animator::shared().tick();
    }
}

inline QColor pixelUp(const QImage &img, int x, int y) {
    return img.pixelColor(x, img.height() - 1 - y);
}

inline bool near(const QColor &c, const QColor &expected, int tolerance = 2) {
    return std::abs(c.red() - expected.red()) <= tolerance &&
           std::abs(c.green() - expected.green()) <= tolerance &&
           std::abs(c.blue() - expected.blue()) <= tolerance &&
           std::abs(c.alpha() - expected.alpha()) <= tolerance;
}

// Saves a picture of what a screen test saw as test-output/<suite>.<test>.png.
inline void saveTestPicture(const QImage &image) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    // Only the name loses its slashes (parameterised tests), not the folder.
    const QString name = QStringLiteral("%1.%2")
                             .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))
                             .replace(QLatin1Char('/'), QLatin1Char('_'));
    image.save(QStringLiteral("test-output/%1.png").arg(name));
}

// A serial queue whose first task waits until the test opens it.
class HeldQueue {
public:
    HeldQueue() : queue(std::make_shared<foundation::dispatch::SerialQueue>("held-drawing")) {
        auto gate = gate_;
        queue->async([gate] {
            std::unique_lock lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->open; });
        });
    }
    ~HeldQueue() { open(); }
    void open() {
        {
            std::lock_guard lock(gate_->m);
            gate_->open = true;
        }
        gate_->cv.notify_all();
    }
    std::shared_ptr<foundation::dispatch::SerialQueue> queue;

private:
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

} // namespace uitest
