/*
 * Small value types in doubles for layout, and an integer range for text, all compared field by
 * field. In Rect, the min and max accessors put the edges of a negative size in order, and the hit
 * test, overlap and union build on them. Moving and insetting work on the stored origin and size
 * instead, so a negative size stays as it is.
 */
#pragma once

// Geometry value types of the whole program. y grows upwards: a rectangle's
// origin is its bottom-left corner. No Qt rectangle stands in for these.

#include <QtGlobal>
#include <cmath>

namespace foundation {

struct Point {
    double x = 0;
    double y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Point &, const Point &) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    friend constexpr bool operator==(const Size &, const Size &) = default;
};

struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    // A negative width reaches left from the origin: x 10 with width -4 gives minX 6 and maxX 10.
    constexpr double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    constexpr double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    // Needs no case for the sign: x 10 with width -4 gives 8, the middle of 6 and 10.
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    constexpr double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    // A negative size counts as empty here although its edges still span an area, so intersects
    // and united disregard such a rectangle while contains can still answer true.
    constexpr bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // The lower edges belong to the rectangle and the upper ones do not, so of two neighbours
    // spanning 0 to 10 and 10 to 20, only the second holds x = 10.
    constexpr bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Negative amounts grow the rectangle. Too large an inset turns the size negative: width 10
    // inset by 6 becomes -2, which isEmpty reports.
    constexpr Rect insetBy(double dx, double dy) const {
        return Rect(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy);
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
    }
    // The comparisons are strict, so rectangles that merely share an edge do not intersect.
    constexpr bool intersects(const Rect &o) const {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() &&
               o.minY() < maxY();
    }
    // The common part; an empty rectangle at the origin when they do not meet.
    Rect intersection(const Rect &o) const {
        if (!intersects(o)) return Rect();
        // Past the check both sizes are positive and overlap, so the result is too: 0 to 10 with 4
        // to 20 gives x 4 and width 6.
        const double x0 = std::fmax(minX(), o.minX()), y0 = std::fmax(minY(), o.minY());
        const double x1 = std::fmin(maxX(), o.maxX()), y1 = std::fmin(maxY(), o.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // An empty rectangle adds nothing, so its origin cannot stretch the result; when both are
    // empty, the argument comes back unchanged.
    Rect united(const Rect &o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        const double x0 = std::fmin(minX(), o.minX()), y0 = std::fmin(minY(), o.minY());
        const double x1 = std::fmax(maxX(), o.maxX()), y1 = std::fmax(maxY(), o.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    friend constexpr bool operator==(const Rect &, const Rect &) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
    // The rectangle shrunk by the insets, in y-up terms (top inset trims maxY).
    constexpr Rect inset(const Rect &r) const {
        // The bottom inset moves the origin up, and the top one only shortens the height: height
        // 50 at y 0 with top 10 and bottom 5 becomes y 5, height 35.
        return Rect(r.origin.x + left, r.origin.y + bottom, r.size.width - left - right,
                    r.size.height - top - bottom);
    }
    friend constexpr bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

// A range of UTF-16 code units (QString indices).
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
    constexpr Range() = default;
    constexpr Range(qsizetype loc, qsizetype len) : location(loc), length(len) {}
    // One past the last index: location 3 with length 2 covers 3 and 4 and ends at 5. A length of
    // zero contains no index.
    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
    friend constexpr bool operator==(const Range &, const Range &) = default;
};

} // namespace foundation
