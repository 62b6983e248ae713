/*
 * Builds colours from numbers and uses them for gradients, fills, rounded paths and ready-made
 * backgrounds. The hexadecimal helpers all end in PUIColorWithHexAlpha, and the cell background is
 * driven by a table with one row per style. Most drawing functions leave the context's state as
 * they found it, but the fill-colour setter and the rounded clip are meant to last, so their
 * callers must save and restore around them.
 */
#include "PUIDrawingFunctions.h"

#include "BlendMode.h"
#include "Image.h"
#include "Log.h"

#include <QRandomGenerator>

using foundation::Point;
using foundation::Rect;
using toolkit::DrawingContext;
using toolkit::Path;

namespace {
// Calibrated and generic RGB colours are drawn as sRGB, like every other colour.
QColor white(double w, double alpha = 1.0) {
    return QColor::fromRgbF(float(w), float(w), float(w), float(alpha));
}

const toolkit::Image &noiseTexture() {
    // Made on first use and then shared, so the grain is the same wherever it is drawn during one
    // run.
    static const toolkit::Image noise = [] {
        // QImage leaves new pixels uninitialised, so the loops must write every one.
        QImage img(124, 124, QImage::Format_Grayscale8);
        // Rows may be padded: fill row by row.
        for (int y = 0; y < img.height(); ++y) {
            auto *row = img.scanLine(y);
            for (int x = 0; x < img.width(); x += 4) {
                // One 32-bit number fills four pixels, lowest byte first: 0x11223344 gives 0x44,
                // 0x33, 0x22, 0x11. A row of 124 takes 31 numbers.
                const quint32 r = QRandomGenerator::system()->generate();
                for (int i = 0; i < 4 && x + i < img.width(); ++i)
                    row[x + i] = uchar(r >> (8 * i));
            }
        }
        return toolkit::Image(img, 1.0);
    }();
    return noise;
}

// Gradient colours run from the top of the cell to the bottom. One band uses the first two, a fill
// only the first, and entries left out of a row are zero.
struct CellStyle {
    uint32_t outside[4]; // gradient colours, pointer outside (two used for one band)
    uint32_t inside[4];  // pointer inside
    bool twoBands;
    // Tested before twoBands, so it wins if both are set.
    bool fill; // style 2: a white fill instead of a gradient
    bool hasTop;
    uint32_t top;
    uint32_t bottom;
};

// The row's position is the style number, so rows can't be reordered, and a new one needs the
// range check in PUIDrawCellBackground widened as well.
constexpr CellStyle kCellStyles[10] = {
    {{0xFBFBFB, 0xF7F7F7}, {0xFFFFFF, 0xFBFBFB}, false, false, true, 0xFEFEFE, 0xEBEBEB},
    {{0xF6F6F6, 0xF5F5F5}, {0xF6F6F6, 0xF5F5F5}, false, false, true, 0xFFFFFF, 0xE1E1E1},
    {{0xFFFFFF}, {0xFFFFFF}, false, true, false, 0, 0xEBEBEB},
    {{0xDDDDDD, 0xEAEAEA, 0xEAEAEA, 0xF4F4F4},
     {0xDDDDDD, 0xEAEAEA, 0xEAEAEA, 0xF4F4F4},
     true,
     false,
     true,
     0xB6B6B6,
     0xD3D3D3},
    {{0xF9F8DD, 0xF6F5DA}, {0xFCFBE0, 0xF8F7DC}, false, false, true, 0xFEFDE2, 0xEDECD1},
    {{0xEAE9CE, 0xF0EFD4, 0xF0EFD4, 0xF3F2D7},
     {0xEAE9CE, 0xF0EFD4, 0xF0EFD4, 0xF3F2D7},
     true,
     false,
     true,
     0xCDCCB0,
     0xDFDEC2},
    {{0xF0F7FB, 0xEEF5F9}, {0xF3FAFE, 0xF0F7FB}, false, false, true, 0xF3FAFE, 0xE4EBEF},
    {{0xDCE3E7, 0xE4EBEF, 0xE4EBEF, 0xEBF2F6},
     {0xDCE3E7, 0xE4EBEF, 0xE4EBEF, 0xEBF2F6},
     true,
     false,
     true,
     0xBFC6CA,
     0xD2D9DD},
    {{0x83C4EF, 0x1F86FF}, {0x83C4EF, 0x1F86FF}, false, false, true, 0x5086EB, 0x0C39AC},
    {{0xDEE2E4, 0xC0C7CF}, {0xDEE2E4, 0xC0C7CF}, false, false, true, 0xB1B9C0, 0x99A5AF},
};
} // namespace

QColor PUIColorWithRGB(double red, double green, double blue) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}

QColor PUIColorWithHex(uint32_t hex) {
    return PUIColorWithHexAlpha(hex, 1.0);
}

QColor PUIColorWithHexAlpha(uint32_t hex, double alpha) {
    // Takes one byte per component: 0x83C4EF gives 131, 196 and 239, each divided by 255. Bits
    // above the lowest 24 are ignored, so an alpha packed there has no effect.
    return QColor::fromRgbF(float(((hex >> 16) & 0xFF) / 255.0), float(((hex >> 8) & 0xFF) / 255.0),
                            float((hex & 0xFF) / 255.0), float(alpha));
}

void PUIDrawGradientBetweenPointsWithWhite(DrawingContext &ctx, double startX, double startY,
                                           double startWhite, double endX, double endY, double endWhite,
                                           double alpha) {
    ctx.drawLinearGradient(white(startWhite, alpha), white(endWhite, alpha), Point(startX, startY),
                           Point(endX, endY));
}

void PUIDrawGradientBetweenPointsWithColor(DrawingContext &ctx, const QColor &startColor,
                                           const QColor &endColor, double startX, double startY, double endX,
                                           double endY) {
    // A default-constructed QColor is invalid and ends up here.
    if (!startColor.isValid() || !endColor.isValid()) {
        foundation::log(
            QStringLiteral("[PUIDrawGradientBetweenPointsWithColor] Must pass in two RGBA color"));
        return;
    }
    // toRgb brings colours held in another model, such as HSV, to RGB, so both ends are in the
    // same one.
    ctx.drawLinearGradient(startColor.toRgb(), endColor.toRgb(), Point(startX, startY), Point(endX, endY));
}

void PUIDrawGradientBetweenPointsWithHexColors(DrawingContext &ctx, uint32_t startHex, uint32_t endHex,
                                               double startX, double startY, double endX, double endY) {
    PUIDrawGradientBetweenPointsWithColor(ctx, PUIColorWithHex(startHex), PUIColorWithHex(endHex), startX,
                                          startY, endX, endY);
}

void PUIContextSetFillHexColor(DrawingContext &ctx, uint32_t hex, double alpha) {
    ctx.setFillColor(PUIColorWithHexAlpha(hex, alpha));
}

void PUIFillRectWithHexColor(DrawingContext &ctx, uint32_t hex, double alpha, const Rect &rect) {
    ctx.save();
    PUIContextSetFillHexColor(ctx, hex, alpha);
    ctx.fillRect(rect);
    ctx.restore();
}

Path PUICreateRoundedRectPath(double leftRadius, double rightRadius, const Rect &rect) {
    const double x0 = rect.minX(), x1 = rect.maxX(), y0 = rect.minY(), y1 = rect.maxY();
    Path p;
    // Starts in the middle of an edge, away from the corners, so that all four can be rounded the
    // same way. The path then runs counterclockwise with y up.
    p.moveTo(Point(rect.midX(), y0));
    p.addArcToPoint(Point(x1, y0), Point(x1, y1), rightRadius);
    p.addArcToPoint(Point(x1, y1), Point(x0, y1), rightRadius);
    p.addArcToPoint(Point(x0, y1), Point(x0, y0), leftRadius);
    p.addArcToPoint(Point(x0, y0), Point(x1, y0), leftRadius);
    p.closeSubpath();
    return p;
}

Path PUICreateTopBottomRoundedRectPath(double topRadius, double bottomRadius, const Rect &rect) {
    const double x0 = rect.minX(), x1 = rect.maxX(), y0 = rect.minY(), y1 = rect.maxY();
    Path p;
    p.moveTo(Point(rect.midX(), y0));
    // Corners come in the order bottom right, top right, top left, bottom left, hence bottom, top,
    // top, bottom for the radii.
    p.addArcToPoint(Point(x1, y0), Point(x1, y1), bottomRadius);
    p.addArcToPoint(Point(x1, y1), Point(x0, y1), topRadius);
    p.addArcToPoint(Point(x0, y1), Point(x0, y0), topRadius);
    p.addArcToPoint(Point(x0, y0), Point(x1, y0), bottomRadius);
    p.closeSubpath();
    return p;
}

void PUIClipToTopBottomRoundedRect(DrawingContext &ctx, double topRadius, double bottomRadius,
                                   const Rect &rect) {
    ctx.clipToPath(PUICreateTopBottomRoundedRectPath(topRadius, bottomRadius, rect));
}

Rect PUICenteredRectWithSize(double width, double height, const Rect &rect) {
    // A width of 20 in a rectangle at x 10, width 100, gives x 50. A size larger than the
    // rectangle overhangs equally on both sides, and nothing is rounded to whole points.
    return Rect(rect.x() + (rect.width() - width) / 2, rect.y() + (rect.height() - height) / 2, width,
                height);
}

Point PUIRectCenter(const Rect &rect) {
    return Point(rect.midX(), rect.midY());
}

void PUIDrawNoiseTexture(DrawingContext &ctx, double alpha) {
    ctx.save();
    ctx.setAlpha(alpha);
    // Screen blending can only lighten, so the noise brightens what is already drawn and never
    // darkens it.
    ctx.setBlendMode(toolkit::BlendMode::Screen);
    ctx.drawTiledImage(noiseTexture(), Rect(0, 0, 124, 124));
    ctx.restore();
}

void PUIDrawToolbarBackground(DrawingContext &ctx, bool windowIsKey, const Rect &rect) {
    ctx.save();
    // Both ends are darker while the window is key: 0.66 to 0.90 against 0.878 to 0.976.
    const QColor bottom = white(windowIsKey ? 0.66 : 0.878);
    const QColor top = white(windowIsKey ? 0.90 : 0.976);
    ctx.drawLinearGradient(bottom, top, Point(rect.midX(), rect.y()),
                           Point(rect.midX(), rect.y() + rect.height()));
    // The lines start at x = 0, not at the rectangle's x.
    ctx.fillRect(Rect(0, rect.y(), rect.width(), 1), white(windowIsKey ? 0.408 : 0.655));
    // A faint highlight, 12 percent white, directly above the dark bottom line.
    ctx.fillRect(Rect(0, rect.y() + 1, rect.width(), 1), white(1.0, 0.12));
    if (windowIsKey) {
        // Keeps the noise one point away from the left, right and top edges. The clip comes after
        // the gradient and lines, which need the full width, and the restore below removes it.
        ctx.clipToRect(Rect(rect.x() + 1, rect.y(), rect.width() - 2, rect.height() - 1));
        PUIDrawNoiseTexture(ctx, 0.1);
    }
    ctx.restore();
}

void PUIDrawCellBackground(DrawingContext &ctx, int style, bool pointerInside, const Rect &rect) {
    // Guards the table index below.
    if (style < 0 || style > 9) return;
    const CellStyle &s = kCellStyles[style];
    const double w = rect.width(), h = rect.height();
    const uint32_t *c = pointerInside ? s.inside : s.outside;
    if (s.fill) {
        // The one part placed at the rectangle's own origin.
        PUIFillRectWithHexColor(ctx, c[0], 1.0, rect);
    } else if (s.twoBands) {
        // The first band covers the top 5 points: with a height of 40 it runs from 40 to 35, the
        // second from 35 to 0. The table gives both the same colour where they meet, so no step
        // shows.
        PUIDrawGradientBetweenPointsWithHexColors(ctx, c[0], c[1], 0, h, 0, h - 5);
        PUIDrawGradientBetweenPointsWithHexColors(ctx, c[2], c[3], 0, h - 5, 0, 0);
    } else {
        PUIDrawGradientBetweenPointsWithHexColors(ctx, c[0], c[1], 0, h, 0, 0);
    }
    // The edge lines go on after the background, which would otherwise cover them. The top one
    // fills the last point below the height, and styles without it still get the bottom one.
    if (s.hasTop) PUIFillRectWithHexColor(ctx, s.top, 1.0, Rect(0, h - 1, w, 1));
    PUIFillRectWithHexColor(ctx, s.bottom, 1.0, Rect(0, 0, w, 1));
}
