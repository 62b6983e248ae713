#pragma once

// The one place where y-up geometry meets Qt's y-down geometry: inside a host
// view or window of height H, and on screen, where y-up screen y is measured up
// from the bottom of the primary screen.

#include "Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace toolkit {

class QtGeometry {
public:
    // Within a container of the given height (a host view, a window, an image).
    static QPointF toQt(foundation::Point p, double containerHeight) { return {p.x, containerHeight - p.y}; }
    static foundation::Point fromQt(QPointF p, double containerHeight) {
        return {p.x(), containerHeight - p.y()};
    }
    static QRectF toQt(const foundation::Rect &r, double containerHeight) {
        return QRectF(r.minX(), containerHeight - r.maxY(), r.maxX() - r.minX(), r.maxY() - r.minY());
    }
    static foundation::Rect fromQt(const QRectF &r, double containerHeight) {
        return foundation::Rect(r.x(), containerHeight - r.y() - r.height(), r.width(), r.height());
    }

    // Screen coordinates. The reference height is the bottom of the primary screen
    // in Qt's global coordinates (0 when there is no screen).
    static double primaryScreenBottom();
    static QRectF screenToQt(const foundation::Rect &r) { return toQt(r, primaryScreenBottom()); }
    static foundation::Rect screenFromQt(const QRectF &r) { return fromQt(r, primaryScreenBottom()); }
    static QPointF screenPointToQt(foundation::Point p) { return toQt(p, primaryScreenBottom()); }
    static foundation::Point screenPointFromQt(QPointF p) { return fromQt(p, primaryScreenBottom()); }
};

} // namespace toolkit
