#pragma once

// Small GIFs made by our encoder, and one made by hand without a loop block.

#include "GIFEncoder.h"

#include <QColor>
#include <QImage>

#include <vector>

namespace giftest {

inline QImage solid(QColor c, int w = 8, int h = 6) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

inline std::vector<QColor> palette() {
    return {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
}

// n frames of solid colours with the given delays (seconds).
inline QByteArray gif(int n, int loop, std::vector<double> delays) {
    std::vector<GIFFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back({solid(palette()[size_t(i) % 6]), delays[size_t(i) % delays.size()]});
    return GIFEncoder::encode(frames, loop);
}

// Two 1x1 frames, no NETSCAPE block, delays 0.05 and 0.07.
inline QByteArray handMadeWithoutLoopBlock() {
    const unsigned char bytes[] = {'G',  'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,    255,  0, 0,
                                   0,    0,    255,                      // global palette: red, blue
                                   0x21, 0xF9, 4,   0,   5,   0,   0, 0, // delay 5 cs
                                   0x2C, 0,    0,   0,   0,   1,   0, 1, 0, 0, 2,    2, 0x44, 0x01, 0, 0x21,
                                   0xF9, 4,    0,   7,   0,   0,   0, // delay 7 cs
                                   0x2C, 0,    0,   0,   0,   1,   0, 1, 0, 0, 2,    2, 0x4C, 0x01, 0, 0x3B};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

} // namespace giftest
