#pragma once

// What the screen benchmarks share: the median of timed runs and the floor they
// are measured against, one full blit of a pre-rendered frame.

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace frametiming {

// The upper middle value (0 for no runs).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
