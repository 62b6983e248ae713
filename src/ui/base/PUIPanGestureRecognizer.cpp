/*
 * Turns the phases of a scroll gesture into the states of a pan and sends the actions for each
 * event it consumes. When the direction or the delegate fails on a moving event, the gesture is
 * disarmed until the next may-begin or began phase. The offsets are brought up to date before the
 * actions run and reset only after them, so the action for the end still reads the full offset.
 */
#include "PUIPanGestureRecognizer.h"

#include "Event.h"

#include <cmath>

using toolkit::Event;

int32_t PUIPanGestureRecognizer::directionForEvent(const Event &e) {
    const double dx = e.scrollingDeltaX(), dy = e.scrollingDeltaY();
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? Right : Left;
    return dy > 0 ? Up : Down;
}

std::optional<bool> PUIPanGestureRecognizer::scrollWheel(const Event &e) {
    const uint32_t phase = e.phase();
    const double dx = e.scrollingDeltaX(), dy = e.scrollingDeltaY();
    bool justBegan = false;
    if (!recognizeStarted()) {
        if (phase & (Event::PhaseMayBegin | Event::PhaseBegan)) {
            setState(Possible);
            gestureHasBegin_ = true;
        }
        // A still event has to wait: with both deltas 0, directionForEvent would answer Down.
        if (gestureHasBegin_ && (phase & (Event::PhaseChanged | Event::PhaseBegan)) && (dx != 0 || dy != 0)) {
            const int32_t d = directionForEvent(e);
            estimatedDirection_ = d;
            // The allowed directions are a bit mask: with Right | Left (3), deltas 5 and 2 give
            // Right (1) and pass, while 2 and 5 give Up (4) and fail.
            if ((d & direction_) && delegateAllowsBegin()) {
                setState(Began);
                justBegan = true;
            } else {
                gestureHasBegin_ = false; // the rest of this gesture cannot begin the pan
            }
        }
    }
    if (!recognizeStarted()) return false;

    bool finished = false;
    if (phase == Event::PhaseCancelled) {
        setState(Cancelled);
        gestureHasBegin_ = false;
        finished = true;
    } else if (phase == Event::PhaseEnded) {
        setState(Ended);
        gestureHasBegin_ = false;
        finished = true;
    } else if (phase == Event::PhaseChanged) {
        if (!justBegan) setState(Changed);
        offset_ = foundation::Point(offset_.x + dx, offset_.y + dy);
    } else {
        // Also momentum events (phase 0) and the began event itself.
        setState(Possible);
    }
    // An event without movement keeps the earlier deltas, so the action for the end can still read
    // the last movement.
    if (e.deltaX() != 0 || e.deltaY() != 0) lastDeltaOffset_ = foundation::Point(dx, dy);
    sendActions(e);
    // The beginning event's deltas reach its own action but are not carried on: moves of 5 and
    // then 4 report offsets 5 and 4, and a further 3 reports 7.
    if (justBegan || finished) offset_ = foundation::Point();
    if (finished) lastDeltaOffset_ = foundation::Point();
    return true;
}
