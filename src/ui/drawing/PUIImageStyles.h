#pragma once

// The two drawing styles of web images: the rounded avatar with its inner
// shadow and ledge, and the framed 64-point thumbnail. Both are pure functions
// of their input, safe on any thread.

#include "Geometry.h"
#include "Image.h"

#include <QImage>

class PUIImageStyles {
public:
    static constexpr const char *kAvatarStyleKey = "cell-avatar-style";
    static constexpr const char *kThumbStyleKey = "cell-thumb-style";

    // A 50s × 50s pixel bitmap at scale 1; null for a null picture or scale.
    static toolkit::ImageRef macAvatarFromImage(const toolkit::Image &image, double contentScale);
    // A 64 × 64 point picture at the main screen's backing scale; null for a null picture.
    static toolkit::ImageRef macThumbFromNSImage(const QImage &image);
    static toolkit::ImageRef macThumbFromNSImage(const QImage &image, double scale);
    // The side of a thumbnail in points.
    static constexpr double kThumbSide = 64;
    // A thumbnail's pixels (as the caches keep them, which store no scale) as a
    // toolkit picture of kThumbSide points; null for a null picture.
    static toolkit::ImageRef thumbFromPixels(const QImage &pixels);

    // Where the thumbnail style takes its picture from (pixels, y up, clamped
    // inside the picture) and where it draws it (points).
    struct ThumbGeometry {
        foundation::Rect crop;
        foundation::Rect destination;
    };
    static ThumbGeometry thumbGeometry(int pixelWidth, int pixelHeight);

    // The main screen's backing scale: read on the main thread, remembered for
    // the styling threads (1 until known).
    static double mainScreenScale();
};
