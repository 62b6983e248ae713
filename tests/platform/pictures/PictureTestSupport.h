#pragma once

// Helpers of the picture tests: pictures made in memory, and a wait that runs
// the main queue until a condition holds (bounded, never a sleep).

#include "Dispatch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>

#include <functional>

namespace picturetest {

inline QByteArray pngBytes(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

inline QImage image(int width, int height, QColor colour = Qt::blue) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Runs the event loop and the main queue until `done` answers true; false when
// it has not after `seconds` of real time (a bound against hanging, not a timing).
inline bool waitUntil(const std::function<bool()> &done, double seconds = 20) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        foundation::dispatch::drainForTests(0.02);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace picturetest
