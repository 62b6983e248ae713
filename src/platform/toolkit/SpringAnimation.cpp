/*
 * Moves a property towards its target by evaluating a spring formula at the time elapsed since the
 * start. step treats each component as a displacement from the target, gets its position and
 * velocity from stateAt, and writes the result; no state is integrated from frame to frame, so
 * skipped frames cause no drift.
 */
#include "SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

std::shared_ptr<SpringAnimation> SpringAnimation::make(AnimatableProperty p, AnimatableProperty::Values to,
                                                       double speed, double bounciness) {
    auto a = std::make_shared<SpringAnimation>();
    a->setProperty(std::move(p));
    a->setToValue(std::move(to));
    a->setSpeed(speed);
    a->setBounciness(bounciness);
    return a;
}

double SpringAnimation::naturalFrequency() const {
    // The default speed of 12 gives 14 radians per second.
    return 2.0 + std::clamp(speed_, 0.0, 20.0);
}
double SpringAnimation::dampingRatio() const {
    return std::clamp(1.0 - bounciness_ / 25.0, 0.1, 1.0);
}

void SpringAnimation::stateAt(double t, double x0, double v0, double &x, double &v) const {
    const double w = naturalFrequency(), z = dampingRatio();
    // This case needs its own formula, since wd below would be 0 and B would divide by it.
    if (z >= 1.0) { // critically damped
        const double b = v0 + w * x0, e = std::exp(-w * t);
        x = (x0 + b * t) * e;
        v = (b - w * (x0 + b * t)) * e;
        return;
    }
    const double wd = w * std::sqrt(1 - z * z), e = std::exp(-z * w * t);
    // A and B are chosen so that x equals x0 and v equals v0 at t = 0.
    const double A = x0, B = (v0 + z * w * x0) / wd;
    const double c = std::cos(wd * t), s = std::sin(wd * t);
    x = e * (A * c + B * s);
    v = e * ((B * wd - z * w * A) * c - (A * wd + z * w * B) * s);
}

bool SpringAnimation::step(foundation::Object &target, double now) {
    if (now < startTime_ - 1e-6) return false;
    const double t = std::max(0.0, now - startTime_);
    const double th = property_.threshold();
    AnimatableProperty::Values out(to_.size());
    bool settled = true;
    for (size_t i = 0; i < to_.size(); ++i) {
        // from_ must be set, with as many components as to_, before the first step.
        const double x0 = (*from_)[i] - to_[i];
        const double v0 = i < velocity_.size() ? velocity_[i] : 0.0;
        double x, v;
        stateAt(t, x0, v0, x, v);
        out[i] = to_[i] + x;
        // One component still moving keeps them all animating.
        if (std::fabs(x) > th || std::fabs(v) > th * 10) settled = false;
    }
    property_.write(target, settled ? to_ : out);
    return settled;
}

} // namespace toolkit
