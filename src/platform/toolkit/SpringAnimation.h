#pragma once

// A damped spring towards the target value.
//
// Speed and bounciness (0..20 each, defaults 12 and 4) map to a damped harmonic
// oscillator of unit mass: natural frequency ω = 2 + speed (radians per second) and
// damping ratio ζ = clamp(1 − bounciness / 25, 0.1, 1). So bounciness 0 is
// critically damped (no overshoot) and higher values overshoot more; higher speeds
// settle sooner. The motion is the closed-form solution, exact at any frame time.
// The spring settles when every component is within the property's threshold of
// the target and moves slower than ten thresholds per second; the final value is
// then written exactly.

#include "Animation.h"

namespace toolkit {

class SpringAnimation : public Animation {
public:
    double speed() const { return speed_; }
    void setSpeed(double s) { speed_ = s; }
    double bounciness() const { return bounciness_; }
    void setBounciness(double b) { bounciness_ = b; }
    // Initial velocity per component (units per second).
    void setVelocity(AnimatableProperty::Values v) { velocity_ = std::move(v); }

    double naturalFrequency() const;
    double dampingRatio() const;

    static std::shared_ptr<SpringAnimation> make(AnimatableProperty p, AnimatableProperty::Values to,
                                                 double speed = 12, double bounciness = 4);

    bool step(foundation::Object &target, double now) override;
    // Displacement from the target and velocity of one component at time t after start.
    void stateAt(double t, double x0, double v0, double &x, double &v) const;

private:
    double speed_ = 12;
    double bounciness_ = 4;
    AnimatableProperty::Values velocity_;
};

} // namespace toolkit
