#pragma once

// Frame accessors for every toolkit view (y up: "top" is the maximum y), and
// where a view sits on its screen.

#include "View.h"

class PUIViewGeometry {
public:
    static double left(const toolkit::View &v) { return v.frame().minX(); }
    static void setLeft(toolkit::View &v, double value);
    static double right(const toolkit::View &v) { return v.frame().maxX(); }
    static void setRight(toolkit::View &v, double value);
    static double bottom(const toolkit::View &v) { return v.frame().minY(); }
    static void setBottom(toolkit::View &v, double value);
    static double top(const toolkit::View &v) { return v.frame().maxY(); }
    static void setTop(toolkit::View &v, double value);
    static double width(const toolkit::View &v) { return v.frame().width(); }
    static void setWidth(toolkit::View &v, double value);
    static double height(const toolkit::View &v) { return v.frame().height(); }
    static void setHeight(toolkit::View &v, double value);
    static double centerX(const toolkit::View &v) { return v.center().x; }
    static void setCenterX(toolkit::View &v, double value);
    static double centerY(const toolkit::View &v) { return v.center().y; }
    static void setCenterY(toolkit::View &v, double value);
    static foundation::Point origin(const toolkit::View &v) { return v.frame().origin; }
    static void setOrigin(toolkit::View &v, foundation::Point value);
    static foundation::Size size(const toolkit::View &v) { return v.frame().size; }
    static void setSize(toolkit::View &v, foundation::Size value);

    // Whether the view's frame on screen lies left of the middle of its window's
    // screen; only the screen's width counts, not its origin (no window: width 0).
    static bool onLeftSideOfScreen(const toolkit::View &v);
    // The test itself, shared with the window form.
    static bool onLeftSide(const foundation::Rect &frameOnScreen, const foundation::Rect &screenFrame);
    // Where a compose window goes beside the view: right of it when the view is on
    // the left side, else left of it; at the view's top.
    static foundation::Point compositionWindowPoint(const toolkit::View &v);
};
