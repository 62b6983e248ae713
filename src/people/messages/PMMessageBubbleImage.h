#pragma once

// The stretchable chat bubbles of the conversation screen: the correspondent's
// ("Balloon_Blue.png", tail at the left) and the account's own ("Balloon_2.png",
// tail at the right), each made once per screen scale and kept. The pictures
// are 40 × 31 points; the toolkit stretches the one-point column after the left
// cap and the one-point row after the top cap, which leaves the caps top 14,
// left 23, bottom 16, right 16 (mirrored for the own bubble). Main thread only.

#include "Image.h"

#include <QString>

class PMMessageBubbleImage {
public:
    PMMessageBubbleImage() = delete;

    static constexpr double kWidth = 40;
    static constexpr double kHeight = 31;

    // Scale 0 counts as 1.
    static toolkit::ImageRef leftStretchableImageWithScale(double scale);
    static toolkit::ImageRef rightStretchableImageWithScale(double scale);
    // The named picture at the scale: its "@2x" variant at scale 2 and above,
    // else (or when the variant is missing) the plain one; null when neither exists.
    static toolkit::ImageRef _imageWithName(const QString &name, double scale);
};
