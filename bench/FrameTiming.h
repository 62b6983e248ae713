#pragma once

// What the screen benchmarks share: timing and the median of timed runs, one
// composed frame of a window, and the floor they are measured against, one full
// blit of a pre-rendered frame.

#include "Compositor.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "Window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <vector>

namespace frametiming {

// The upper middle value (0 for no runs).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Appends how long `f` took, in microseconds.
template <class F> void recordMicros(std::vector<double> &times, F &&f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(b - a).count());
}

// One frame of `window`: what is marked is laid out and displayed, then the tree is
// composed into `target`, reused from frame to frame as a window's backing store is.
inline void composeWindow(toolkit::Window &window, QImage &target) {
    window.hostView()->prepareForComposition();
    QPainter p(&target);
    toolkit::DrawingContext::setUpYUp(p, target.height(), 1.0);
    toolkit::Compositor::composeView(p, *window.rootView());
}

// Median milliseconds of `count` blits of `frame` into a window-sized buffer.
inline double blitMs(const QImage &frame, int count) {
    QImage target(frame.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        QPainter p(&target);
        p.drawImage(QPointF(0, 0), frame);
        p.end();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace frametiming
