/*
 * Changes one property of a view at a time by reading its frame, replacing one part and setting
 * the whole frame back. The edge setters move the view and keep its size, while the two centre
 * setters go through its centre instead. The side test feeds the choice of where a compose window
 * goes.
 */
#include "PUIViewGeometry.h"

#include "Window.h"

using foundation::Point;
using foundation::Rect;
using foundation::Size;

void PUIViewGeometry::setLeft(toolkit::View &v, double value) {
    const Rect f = v.frame();
    v.setFrame(Rect(value, f.y(), f.width(), f.height()));
}

void PUIViewGeometry::setRight(toolkit::View &v, double value) {
    const Rect f = v.frame();
    // Moves rather than stretches: with width 50, a right edge of 200 puts x at 150.
    v.setFrame(Rect(value - f.width(), f.y(), f.width(), f.height()));
}

void PUIViewGeometry::setBottom(toolkit::View &v, double value) {
    const Rect f = v.frame();
    v.setFrame(Rect(f.x(), value, f.width(), f.height()));
}

void PUIViewGeometry::setTop(toolkit::View &v, double value) {
    const Rect f = v.frame();
    v.setFrame(Rect(f.x(), value - f.height(), f.width(), f.height()));
}

void PUIViewGeometry::setWidth(toolkit::View &v, double value) {
    const Rect f = v.frame();
    // The left edge stays put, so a new width moves the right edge.
    v.setFrame(Rect(f.x(), f.y(), value, f.height()));
}

void PUIViewGeometry::setHeight(toolkit::View &v, double value) {
    const Rect f = v.frame();
    v.setFrame(Rect(f.x(), f.y(), f.width(), value));
}

void PUIViewGeometry::setCenterX(toolkit::View &v, double value) {
    v.setCenter(Point(value, v.center().y));
}

void PUIViewGeometry::setCenterY(toolkit::View &v, double value) {
    v.setCenter(Point(v.center().x, value));
}

void PUIViewGeometry::setOrigin(toolkit::View &v, Point value) {
    v.setFrame(Rect(value, v.frame().size));
}

void PUIViewGeometry::setSize(toolkit::View &v, Size value) {
    v.setFrame(Rect(v.frame().origin, value));
}

bool PUIViewGeometry::onLeftSide(const Rect &frameOnScreen, const Rect &screenFrame) {
    // Compares middles strictly, so a view exactly at the middle counts as right.
    return 0.5 * screenFrame.width() > frameOnScreen.x() + 0.5 * frameOnScreen.width();
}

bool PUIViewGeometry::onLeftSideOfScreen(const toolkit::View &v) {
    auto window = v.window();
    return onLeftSide(v.frameOnScreen(), window ? window->screenFrame() : Rect());
}

Point PUIViewGeometry::compositionWindowPoint(const toolkit::View &v) {
    const Rect f = v.frameOnScreen();
    // On a 1440 wide screen, a view at x 100, width 400, has its middle at 300, below 720, and
    // gives 530; one at x 1000 gives 645.
    const double x = onLeftSideOfScreen(v) ? f.x() + f.width() + 30 : f.x() - 325 - 30;
    return Point(x, f.y() + f.height());
}
