#pragma once

// An animation from a value to a value over a duration along a curve.

#include "Animation.h"
#include "TimingFunction.h"

namespace toolkit {

class BasicAnimation : public Animation {
public:
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    AnimationCurve curve() const { return curve_; }
    // Runs this many times in a row (1 by default; fractions end part-way). A cumulative
    // animation starts each repeat where the last one ended.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double r) { repeatCount_ = r > 0 ? r : 1; }
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool c) { cumulative_ = c; }
    void setCurve(AnimationCurve c) { curve_ = c; }

    static std::shared_ptr<BasicAnimation> make(AnimatableProperty p, AnimatableProperty::Values to,
                                                double duration,
                                                AnimationCurve curve = AnimationCurve::EaseInEaseOut);

    void start(foundation::Object &target, double now) override;
    bool step(foundation::Object &target, double now) override;
    // The value at a time (for tests and presentation).
    AnimatableProperty::Values valueAt(double now) const;

private:
    double duration_ = 0.25;
    AnimationCurve curve_ = AnimationCurve::EaseInEaseOut;
    double repeatCount_ = 1;
    bool cumulative_ = false;
};

} // namespace toolkit
