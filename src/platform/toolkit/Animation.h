#pragma once

// An animation of the engine: drives one property of its target from the
// engine's frame tick, on the foundation clock, main thread only.

#include "AnimatableProperty.h"
#include "Object.h"

#include <functional>
#include <optional>

namespace toolkit {

class Animation : public foundation::Object {
public:
    using Completion = std::function<void(bool finished)>;

    const AnimatableProperty &property() const { return property_; }
    void setProperty(AnimatableProperty p) { property_ = std::move(p); }
    const Completion &completion() const { return completion_; }
    void setCompletion(Completion c) { completion_ = std::move(c); }
    // Seconds after being added before the animation starts moving.
    double delay() const { return delay_; }
    void setDelay(double d) { delay_ = d; }
    // Start value; read from the target when the animation starts when not set.
    const std::optional<AnimatableProperty::Values> &fromValue() const { return from_; }
    void setFromValue(AnimatableProperty::Values v) { from_ = std::move(v); }
    const AnimatableProperty::Values &toValue() const { return to_; }
    void setToValue(AnimatableProperty::Values v) { to_ = std::move(v); }

    // Engine hooks: `start` at the time the animation was added, `step` at each
    // frame; step answers true when the animation reached its end (it has then
    // written its final value).
    virtual void start(foundation::Object &target, double now);
    virtual bool step(foundation::Object &target, double now) = 0;

protected:
    AnimatableProperty property_;
    Completion completion_;
    double delay_ = 0;
    double startTime_ = 0;
    std::optional<AnimatableProperty::Values> from_;
    AnimatableProperty::Values to_;
};

} // namespace toolkit
