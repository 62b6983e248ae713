#pragma once

// A drawing path in y-up coordinates. Angles are counter-clockwise from the
// positive x axis in that space.

#include "Geometry.h"

#include <QPainterPath>

namespace toolkit {

class Path {
public:
    Path() = default;

    void moveTo(foundation::Point p) { path_.moveTo(p.x, p.y); }
    void lineTo(foundation::Point p) { path_.lineTo(p.x, p.y); }
    void curveTo(foundation::Point c1, foundation::Point c2, foundation::Point end) {
        path_.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    // The arc-to-point construction: an arc of `radius` tangent to the line from the
    // current point to `p1` and to the line from `p1` to `p2`; a line joins the
    // current point to the arc. Degenerate input draws a line to `p1`.
    void addArcToPoint(foundation::Point p1, foundation::Point p2, double radius);
    // An arc around `center` from `startAngle` to `endAngle` (radians).
    void addArc(foundation::Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const foundation::Rect &r) { path_.addRect(r.minX(), r.minY(), r.width(), r.height()); }
    void addEllipse(const foundation::Rect &r) {
        path_.addEllipse(r.minX(), r.minY(), r.width(), r.height());
    }
    void closeSubpath() { path_.closeSubpath(); }

    static Path rect(const foundation::Rect &r);
    // Rounded rectangle with one radius, clamped to half the shorter side.
    static Path roundedRect(const foundation::Rect &r, double radius);

    bool isEmpty() const { return path_.isEmpty(); }
    foundation::Point currentPoint() const {
        return {path_.currentPosition().x(), path_.currentPosition().y()};
    }
    foundation::Rect boundingRect() const;
    bool contains(foundation::Point p) const { return path_.contains(QPointF(p.x, p.y)); }
    const QPainterPath &qtPath() const { return path_; }

private:
    QPainterPath path_;
};

} // namespace toolkit
