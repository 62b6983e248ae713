#pragma once

// A 2-D affine transform in y-up coordinates: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
// Layers keep one; the animation engine reads and writes its translation and scale.

#include "Geometry.h"

#include <QTransform>

namespace toolkit {

class Transform {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr Transform() = default;
    constexpr Transform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    static constexpr Transform identity() { return Transform(); }
    static constexpr Transform translation(double x, double y) { return Transform(1, 0, 0, 1, x, y); }
    static constexpr Transform scale(double sx, double sy) { return Transform(sx, 0, 0, sy, 0, 0); }
    static Transform rotation(double radians);

    // `this` applied first, then `next`.
    Transform concat(const Transform &next) const;
    // The transform that first translates, scales or rotates, then applies `this`.
    Transform translated(double x, double y) const { return translation(x, y).concat(*this); }
    Transform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    Transform rotated(double radians) const { return rotation(radians).concat(*this); }
    Transform inverted() const; // the identity when not invertible

    foundation::Point apply(foundation::Point p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // The bounding box of the transformed rectangle.
    foundation::Rect apply(const foundation::Rect &r) const;

    bool isIdentity() const { return *this == Transform(); }
    // The same matrix for a QPainter that already works in y-up space.
    QTransform toQt() const { return QTransform(a, b, c, d, tx, ty); }
    static Transform fromQt(const QTransform &t) {
        return Transform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    }

    friend constexpr bool operator==(const Transform &, const Transform &) = default;
};

} // namespace toolkit
