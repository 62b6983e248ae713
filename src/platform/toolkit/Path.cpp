/*
 * Builds shapes on a QPainterPath while keeping y-up coordinates and counter-clockwise angles for
 * callers. Corner arcs are reduced to a centre and two angles and then drawn by addArc(), the one
 * place where angles are converted for Qt.
 */
#include "Path.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;

void Path::addArcToPoint(Point p1, Point p2, double radius) {
    if (path_.elementCount() == 0) path_.moveTo(p1.x, p1.y);
    const Point p0 = currentPoint();
    const double v0x = p0.x - p1.x, v0y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
    const double l0 = std::hypot(v0x, v0y), l2 = std::hypot(v2x, v2y);
    // The sign tells which way the corner turns; near zero the three points lie on one line and no
    // tangent circle exists.
    const double cross = v0x * v2y - v0y * v2x;
    if (radius <= 0 || l0 < 1e-9 || l2 < 1e-9 || std::fabs(cross) < 1e-9) {
        path_.lineTo(p1.x, p1.y);
        return;
    }
    const double cosA = std::clamp((v0x * v2x + v0y * v2y) / (l0 * l2), -1.0, 1.0);
    const double half = std::acos(cosA) / 2; // half the angle between the two lines
    // Distance from the corner to both tangent points. For (10,0), (0,0), (0,10) and radius 2,
    // half is 45 degrees and dist is 2, so the arc runs from (2,0) to (0,2) around (2,2),
    // clockwise because cross is 100.
    const double dist = radius / std::tan(half);
    const Point t0(p1.x + v0x / l0 * dist, p1.y + v0y / l0 * dist);
    const Point t2(p1.x + v2x / l2 * dist, p1.y + v2y / l2 * dist);
    // The centre lies on the bisector, radius / sin(half) from the corner.
    const double bx = v0x / l0 + v2x / l2, by = v0y / l0 + v2y / l2, bl = std::hypot(bx, by);
    const double cd = radius / std::sin(half);
    const Point c(p1.x + bx / bl * cd, p1.y + by / bl * cd);
    const double a0 = std::atan2(t0.y - c.y, t0.x - c.x);
    const double a2 = std::atan2(t2.y - c.y, t2.x - c.x);
    path_.lineTo(t0.x, t0.y);
    // Turning direction of the corner decides the sweep direction.
    addArc(c, radius, a0, a2, cross > 0);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    double sweep = endAngle - startAngle;
    const double twoPi = 2 * M_PI;
    // Whole turns are added until the sweep has the sign of the direction: from -90 to 180 degrees
    // is 270, which becomes -90 when clockwise. Equal angles give an empty arc.
    if (clockwise) {
        while (sweep > 0)
            sweep -= twoPi;
    } else {
        while (sweep < 0)
            sweep += twoPi;
    }
    const Point start(center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle));
    if (path_.elementCount() == 0)
        path_.moveTo(start.x, start.y);
    else
        path_.lineTo(start.x, start.y);
    // QPainterPath measures angles with y pointing down, so they are mirrored here.
    const QRectF box(center.x - radius, center.y - radius, 2 * radius, 2 * radius);
    // A start of 90 degrees is passed as -90, which Qt places at center.y + radius, the top of the
    // circle with y up.
    path_.arcTo(box, -startAngle * 180 / M_PI, -sweep * 180 / M_PI);
}

Path Path::rect(const Rect &r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect &r, double radius) {
    Path p;
    // For a 10 by 4 rectangle a radius of 5 becomes 2; a negative radius gives square corners.
    const double rr = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    p.path_.addRoundedRect(QRectF(r.minX(), r.minY(), r.width(), r.height()), rr, rr);
    return p;
}

Rect Path::boundingRect() const {
    const QRectF b = path_.boundingRect();
    return Rect(b.x(), b.y(), b.width(), b.height());
}

} // namespace toolkit
