#pragma once

// Writes frames as a GIF with giflib: each frame converted to RGBA8888, its exact
// palette when it has at most 256 colours (255 with transparency), else a
// quantised one; pixels with alpha under 128 share one transparent index; each
// frame keeps its delay (in centiseconds); the loop block asks for `loopCount`
// repeats (0: for ever).

#include "Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

struct GIFFrame {
    QImage image;
    double delay = 0; // seconds
};

class GIFEncoder {
public:
    // Empty on failure (no frames, a null frame, an encoder error).
    static QByteArray encode(const std::vector<GIFFrame> &frames, int loopCount = 0);
    // Frames handed one at a time (so a long animation is never held whole);
    // the source answers false when frame i cannot be had.
    using FrameSource = std::function<bool(int index, GIFFrame &frame)>;
    static QByteArray encode(int count, foundation::Size screenSize, const FrameSource &source,
                             int loopCount = 0);
    // Written whole or not at all (QSaveFile): false leaves an existing file as it was.
    static bool writeToFile(const std::vector<GIFFrame> &frames, const QString &path, int loopCount = 0);
    // Whole bytes to a file the same way.
    static bool writeBytes(const QByteArray &bytes, const QString &path);
};
