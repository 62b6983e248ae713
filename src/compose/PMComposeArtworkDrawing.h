#pragma once

// What the composer's drawn pictures share: the look up that draws a picture once
// and keeps it under its name, and the round-capped line the glyphs are drawn with.

#include "Image.h"

#include <QColor>

#include <functional>

class QPainter;

class PMComposeArtworkDrawing {
public:
    using Maker = std::function<toolkit::ImageRef(const QString &name)>;
    // The picture registered under `name`, else the one `make` draws (then registered);
    // null when `make` knows no such name.
    static toolkit::ImageRef namedOrDrawn(const QString &name, const Maker &make);
    // Antialiased, a round-capped and round-joined line of `colour` and `width`, no fill.
    static void useGlyphLine(QPainter &p, const QColor &colour, double width = 1.6);
    // A picture of `size` points at twice the resolution, `paint` drawing with the glyph line (y up).
    static toolkit::ImageRef glyph(foundation::Size size, const QColor &colour,
                                   const std::function<void(QPainter &)> &paint);
};
