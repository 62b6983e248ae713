/*
 * Maps a time fraction to animation progress along a cubic Bézier. Time is the curve's x, not its
 * parameter, so valueAt first solves x(s) = t and then evaluates y at that s.
 */
#include "TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

TimingFunction TimingFunction::forCurve(AnimationCurve c) {
    switch (c) {
    case AnimationCurve::EaseIn:
        return TimingFunction(0.42, 0, 1, 1);
    case AnimationCurve::EaseOut:
        return TimingFunction(0, 0, 0.58, 1);
    case AnimationCurve::Linear:
        return TimingFunction(0, 0, 1, 1);
    case AnimationCurve::EaseInEaseOut:
        break;
    }
    return TimingFunction(0.42, 0, 0.58, 1);
}

double TimingFunction::valueAt(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1) return t;
    auto bez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    auto dbez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    };
    // Solve x(s) = t: Newton steps, then bisection when they do not converge.
    double s = t;
    // For ease-in-ease-out at t = 0.5, the first guess s = 0.5 already gives x = 0.5, so y = 0.5
    // returns at once. A nearly flat slope ends the loop before the division blows up.
    for (int i = 0; i < 8; ++i) {
        const double x = bez(x1_, x2_, s) - t;
        if (std::fabs(x) < 1e-9) return bez(y1_, y2_, s);
        const double d = dbez(x1_, x2_, s);
        if (std::fabs(d) < 1e-9) break;
        s -= x / d;
    }
    // Halving needs x(s) to rise with s, which holds while x1 and x2 lie in 0..1.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bez(x1_, x2_, s);
        if (std::fabs(x - t) < 1e-10) break;
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bez(y1_, y2_, s);
}

} // namespace toolkit
