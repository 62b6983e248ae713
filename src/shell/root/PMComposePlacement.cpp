#include "PMComposePlacement.h"

#include <algorithm>

using foundation::Point;

Point PMComposePlacement::origin(const foundation::Rect &firstColumn, bool onLeftSide, double width,
                                 const std::vector<Point> &openOrigins) {
    const double x0 =
        onLeftSide ? firstColumn.minX() + firstColumn.width() + kGap : firstColumn.minX() - kGap - width;
    const double y0 = firstColumn.maxY() - kBelowTop;
    const double n = double(openOrigins.size());
    Point p(x0 + kCascade * n, y0 - kCascade * n);
    // Each step lowers y, so this ends after at most one step per open window.
    while (std::any_of(openOrigins.begin(), openOrigins.end(), [&](const Point &o) { return o.y == p.y; })) {
        p.x -= kCascade;
        p.y -= kCascade;
    }
    return p;
}
