/*
 * Does the matrix work for row-vector affine transforms: composing, inverting, and boxing a mapped
 * rectangle.
 */
#include "Transform.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;

Transform Transform::rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return Transform(cs, sn, -sn, cs, 0, 0);
}

Transform Transform::concat(const Transform &n) const {
    // The translation of this matrix passes through n's linear part: translation(1, 0) then
    // scale(2, 2) gives tx = 1·2 + 0·0 + 0 = 2.
    return Transform(a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d,
                     tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty);
}

Transform Transform::inverted() const {
    const double det = a * d - b * c;
    // Guards the divisions below: a uniform scale of 1e-7 has det 1e-14 and already yields the
    // identity.
    if (std::fabs(det) < 1e-12) return Transform();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Transform(ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id));
}

Rect Transform::apply(const Rect &r) const {
    // A rotation can put any corner at an extreme, so two are not enough.
    const Point p[4] = {apply(Point(r.minX(), r.minY())), apply(Point(r.maxX(), r.minY())),
                        apply(Point(r.minX(), r.maxY())), apply(Point(r.maxX(), r.maxY()))};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto &q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace toolkit
