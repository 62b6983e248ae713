#pragma once

// Follows the phases of scroll events: a trackpad gesture (or a burst of wheel
// events, whose phases the host synthesises) arms it, its first moving event
// begins it when the direction is allowed and the delegate agrees, and its end
// ends it. It answers scroll events only.

#include "Geometry.h"
#include "PUIGestureRecognizer.h"

class PUIPanGestureRecognizer : public PUIGestureRecognizer {
public:
    // Directions: 1 and 2 horizontal (delta x positive, not positive), 4 and 8
    // vertical (delta y positive, not positive).
    enum Direction : int32_t { Right = 1, Left = 2, Up = 4, Down = 8 };

    using PUIGestureRecognizer::PUIGestureRecognizer;

    std::optional<bool> scrollWheel(const toolkit::Event &e) override;
    // 1 or 2 when |dx| > |dy|, else 4 or 8 (equal magnitudes count as vertical).
    static int32_t directionForEvent(const toolkit::Event &e);

    // The directions allowed to begin the pan; 0 (at start) never begins.
    int32_t direction() const { return direction_; }
    void setDirection(int32_t d) { direction_ = d; }
    int32_t estimatedDirection() const { return estimatedDirection_; }
    void setEstimatedDirection(int32_t d) { estimatedDirection_ = d; }
    // The deltas accumulated since the pan began.
    foundation::Point offset() const { return offset_; }
    void setOffset(foundation::Point p) { offset_ = p; }
    // The deltas of the last event that moved.
    foundation::Point lastDeltaOffset() const { return lastDeltaOffset_; }
    void setLastDeltaOffset(foundation::Point p) { lastDeltaOffset_ = p; }
    // Armed: a scroll gesture started and may still begin the pan.
    bool gestureHasBegin() const { return gestureHasBegin_; }
    void setGestureHasBegin(bool b) { gestureHasBegin_ = b; }

private:
    int32_t direction_ = 0;
    int32_t estimatedDirection_ = 0;
    foundation::Point offset_;
    foundation::Point lastDeltaOffset_;
    bool gestureHasBegin_ = false;
};
