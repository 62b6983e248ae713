/*
 * Keeps the running scale of a pinch between the first accepted magnify event and the end of the
 * gesture, and sends the actions at each step. A pinch begins only if both the delegate and the
 * finger direction agree; a refused event changes no state, so the next magnify event tries again.
 * The view under the pointer is looked up once per attempt and held weakly.
 */
#include "PUIPinchGestureRecognizer.h"

#include "Event.h"
#include "HostView.h"
#include "PUIView.h"

#include <algorithm>
#include <cmath>

using toolkit::Event;
using toolkit::Touch;

namespace {
// The inverse of the root's transform to its superview takes the window point into the root's own
// coordinates for the hit test. Null without a view, host or root.
std::shared_ptr<toolkit::View> viewUnderEvent(const PUIView *view, const Event &e) {
    toolkit::HostView *host = view ? view->hostView() : nullptr;
    auto root = host ? host->rootView() : nullptr;
    if (!root) return nullptr;
    return root->hitTest(root->transformToSuperview().inverted().apply(e.locationInWindow()));
}
} // namespace

std::optional<bool> PUIPinchGestureRecognizer::magnifyWithEvent(const Event &e) {
    if (recognizeStarted()) {
        setState(Changed);
        deltaMagnification_ = e.magnification();
        // Magnifications add up: with the default limits, 1.9 plus 0.3 is stored as 2.0, and a
        // following -0.1 gives 1.9 at once.
        magnification_ += deltaMagnification_;
    } else {
        auto v = view();
        // Set before the delegate is asked, so that the delegate can already read pinchingView; a
        // refusal clears it again.
        pinchingView_ = viewUnderEvent(v.get(), e);
        if (!delegateAllowsBegin() || !directionMatchesWithEvent(e)) {
            pinchingView_.reset();
            return false;
        }
        setState(Began);
        // The beginning event's own magnification is not applied. An action that hears Began may
        // replace the scale through _setMagnification, since nothing here writes it after
        // sendActions.
        deltaMagnification_ = 0;
        magnification_ = 1;
    }
    // Stored clamped, so later events go on from the limit.
    magnification_ = std::max(std::min(magnification_, maximumMagnification_), minimumMagnification_);
    sendActions(e);
    return true;
}

std::optional<bool> PUIPinchGestureRecognizer::endGestureWithEvent(const Event &e) {
    if (!recognizeStarted()) return false;
    setState(Ended);
    // Reset before the actions run: an action for the end reads a scale of 1, not the final one,
    // but can still read pinchingView.
    deltaMagnification_ = 0;
    magnification_ = 1;
    sendActions(e);
    pinchingView_.reset();
    return true;
}

bool PUIPinchGestureRecognizer::directionMatchesWithEvent(const Event &e) const {
    if (direction_ == Any) return true;
    if (direction_ != Vertical && direction_ != Horizontal) return false;
    std::vector<Touch> touches;
    for (const Touch &t : e.touchesMatchingPhase(Touch::Began | Touch::Moved | Touch::Stationary))
        if (!t.resting) touches.push_back(t);
    // Tests the unfiltered touches, so an event whose touches are all resting does not pass here
    // and is refused below.
    if (e.touches().empty()) return true; // no touches reported at all
    const Touch *top = nullptr, *bottom = nullptr, *left = nullptr, *right = nullptr;
    for (const Touch &t : touches) {
        const auto p = t.normalizedPosition;
        // The strict comparisons keep the first of equals: two fingers at the same height are both
        // top and bottom in one touch, which fails Vertical, as a single finger does.
        if (!top || p.y > top->normalizedPosition.y) top = &t;
        if (!bottom || p.y < bottom->normalizedPosition.y) bottom = &t;
        if (!left || p.x < left->normalizedPosition.x) left = &t;
        if (!right || p.x > right->normalizedPosition.x) right = &t;
    }
    if (direction_ == Vertical) {
        if (!top || !bottom || top == bottom) return false;
        // Fingers at (0.4, 0.2) and (0.5, 0.8) lie 0.6 apart in y and 0.1 in x, so they match
        // Vertical. Equal distances match either direction.
        return std::abs(top->normalizedPosition.y - bottom->normalizedPosition.y) >=
               std::abs(top->normalizedPosition.x - bottom->normalizedPosition.x);
    }
    if (!left || !right || left == right) return false;
    return std::abs(left->normalizedPosition.x - right->normalizedPosition.x) >=
           std::abs(left->normalizedPosition.y - right->normalizedPosition.y);
}
