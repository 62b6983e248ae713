#pragma once

// Follows magnify events: the first one that passes the direction and delegate
// tests begins the pinch, each further one changes its clamped magnification,
// and the gesture's end ends it. It answers magnify and gesture-end events only.

#include "PUIGestureRecognizer.h"

namespace toolkit {
class View;
}

class PUIPinchGestureRecognizer : public PUIGestureRecognizer {
public:
    // 1 vertical, 2 horizontal, 3 any; other values never begin.
    enum Direction : int32_t { Vertical = 1, Horizontal = 2, Any = 3 };

    using PUIGestureRecognizer::PUIGestureRecognizer;

    std::optional<bool> magnifyWithEvent(const toolkit::Event &e) override;
    std::optional<bool> endGestureWithEvent(const toolkit::Event &e) override;
    // Whether the fingers lie as `direction` asks. Linux touchpads report no
    // touches: for direction 1 or 2 an event without any touches matches.
    bool directionMatchesWithEvent(const toolkit::Event &e) const;
    void callbackWithEvent(const toolkit::Event &e) { sendActions(e); }

    int32_t direction() const { return direction_; }
    void setDirection(int32_t d) { direction_ = d; }
    // The running scale: 1 when a pinch begins and when it ends, 0 before the first.
    double magnification() const { return magnification_; }
    // Lets a new pinch go on from a given opening.
    void _setMagnification(double m) { magnification_ = m; }
    double deltaMagnification() const { return deltaMagnification_; }
    double minimumMagnification() const { return minimumMagnification_; }
    void setMinimumMagnification(double m) { minimumMagnification_ = m; }
    double maximumMagnification() const { return maximumMagnification_; }
    void setMaximumMagnification(double m) { maximumMagnification_ = m; }
    // The view under the pointer when the pinch began.
    std::shared_ptr<toolkit::View> pinchingView() const { return pinchingView_.lock(); }

private:
    int32_t direction_ = Any;
    double magnification_ = 0;
    double deltaMagnification_ = 0;
    double minimumMagnification_ = 1.0;
    double maximumMagnification_ = 2.0;
    std::weak_ptr<toolkit::View> pinchingView_;
};
