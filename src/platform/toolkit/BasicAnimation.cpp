/*
 * Moves a property from its start value to its target along a timing curve, with optional repeats.
 * start() writes the start value when there is no delay; from then on step() writes valueAt(now)
 * and answers whether the last repeat is over. valueAt() changes no state, so a time can be asked
 * for repeatedly.
 */
#include "BasicAnimation.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

std::shared_ptr<BasicAnimation> BasicAnimation::make(AnimatableProperty p, AnimatableProperty::Values to,
                                                     double duration, AnimationCurve curve) {
    auto a = std::make_shared<BasicAnimation>();
    a->setProperty(std::move(p));
    a->setToValue(std::move(to));
    a->setDuration(duration);
    a->setCurve(curve);
    return a;
}

void BasicAnimation::start(foundation::Object &target, double now) {
    Animation::start(target, now);
    // The start value shows at once, so that a replaced animation never flashes the model value.
    if (delay_ <= 0) property_.write(target, *from_);
}

namespace {
// Clock times are seconds since 1970 in doubles, exact to about 0.2 µs.
constexpr double kTimeEpsilon = 1e-6;
} // namespace

AnimatableProperty::Values BasicAnimation::valueAt(double now) const {
    double elapsed = now - startTime_;
    double cycle = 0;
    if (repeatCount_ > 1 && duration_ > 0) {
        const double total = duration_ * repeatCount_;
        if (elapsed >= total - kTimeEpsilon) {
            // Past the end the last cycle is held and no new one begins: 2.5 repeats of 2 s give
            // cycle 2 and elapsed 1, half-way; 3 repeats give elapsed 2, the full target.
            cycle = std::ceil(repeatCount_) - 1;
            elapsed = total - cycle * duration_;
        } else {
            cycle = std::floor((elapsed + kTimeEpsilon) / duration_);
            elapsed -= cycle * duration_;
        }
    }
    const double t =
        duration_ > 0 && elapsed < duration_ - kTimeEpsilon ? std::clamp(elapsed / duration_, 0.0, 1.0) : 1.0;
    const double p = TimingFunction::forCurve(curve_).valueAt(t);
    AnimatableProperty::Values v(to_.size());
    for (size_t i = 0; i < to_.size(); ++i) {
        const double f = from_ && i < from_->size() ? (*from_)[i] : 0.0;
        // From 0 to 10, cycle 2 of a cumulative animation is shifted by 20.
        const double offset = cumulative_ ? cycle * (to_[i] - f) : 0.0;
        v[i] = offset + (t >= 1 ? to_[i] : f + (to_[i] - f) * p);
    }
    return v;
}

bool BasicAnimation::step(foundation::Object &target, double now) {
    if (now < startTime_ - kTimeEpsilon) return false;
    property_.write(target, valueAt(now));
    return now >= startTime_ + duration_ * repeatCount_ - kTimeEpsilon;
}

} // namespace toolkit
