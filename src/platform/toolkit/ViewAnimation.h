#pragma once

// View animations: inside animate(), changes of a view's frame, alpha, transform
// and background colour (and of its layer's opacity and transform) take their
// new value at once, while the compositor shows the value moving from the old
// presented value to the new one over the duration, along the curve. They run on
// the animation engine (see Animator for stepping frames in tests).
//
// A property animated again replaces the earlier animation of it, whose block
// then counts as unfinished. The completion runs once every animation of the
// block ended, with finished = true only when none was replaced or removed; a
// block that animates nothing completes on the next turn of the main queue.

#include "AnimatableProperty.h"
#include "Object.h"
#include "TimingFunction.h"

#include <functional>
#include <memory>

namespace toolkit {

class View;

class ViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const std::function<void()> &animations, Completion completion = {},
                        double delay = 0, AnimationCurve curve = AnimationCurve::EaseInEaseOut);
    // Runs the changes without animating them, even inside an animation block.
    static void performWithoutAnimation(const std::function<void()> &changes);
    // Inside an animation block of non-zero duration.
    static bool isActive();

    // Used by views and layers: animates the presented value of `key` from `from` to `to`.
    // `present` writes a presented value; it is called with an empty vector at the end.
    static void record(const foundation::ObjectRef &target, const QString &key,
                       AnimatableProperty::Values from, AnimatableProperty::Values to,
                       std::function<void(foundation::Object &, const AnimatableProperty::Values &)> present);

    // Fades a view's redraw: the old contents fade out over the new ones.
    static void crossfade(View &view, double duration);
};

} // namespace toolkit
