#pragma once

// Composes a view tree with QPainter: for each view, in order, its background,
// its layer's cached contents, its stand-alone sublayers and then its subviews,
// with the presented frame, transform (about the anchor point), opacity,
// corner radius and clip. It never draws view contents: views are displayed
// before composition (View::prepareTreeForComposition).
//
// Opacity multiplies down the tree (no group opacity: overlapping subviews of a
// translucent view show through each other).
//
// What opaque views composed later hide for sure (axis-aligned, full opacity,
// square corners) is not painted, so a screen slid over another costs about one
// screen; pixels only partly covered are still painted underneath.

#include "Layer.h"

#include <QImage>
#include <QPainter>

#include <cstdint>

namespace toolkit {

class View;

class Compositor {
public:
    // The painter maps y-up points of the superview's bounds to the device.
    static void composeView(QPainter &painter, View &view);
    // The view's own layer and subtree with the view's bounds at the painter's origin.
    static void composeBody(QPainter &painter, View &view);
    static void composeLayer(QPainter &painter, const Layer &layer);
    static QImage renderView(View &view, double scale);
    static QImage renderLayer(const Layer &layer, double scale);
    // Contents images blitted so far (benchmarks and tests).
    static uint64_t blitCount();
};

} // namespace toolkit
