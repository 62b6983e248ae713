#pragma once

// Animation curves as cubic Bézier timing functions from (0, 0) to (1, 1).

namespace toolkit {

enum class AnimationCurve { EaseInEaseOut, EaseIn, EaseOut, Linear };

class TimingFunction {
public:
    constexpr TimingFunction(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    static TimingFunction forCurve(AnimationCurve c);
    // Progress (0..1) at time fraction t (0..1).
    double valueAt(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

} // namespace toolkit
