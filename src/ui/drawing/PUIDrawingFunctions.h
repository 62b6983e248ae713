#pragma once

// The drawing functions every screen shares: hexadecimal colours, gradients
// between two points, rounded-rectangle paths and clips, the noise texture, and
// the toolbar and cell backgrounds. They draw into the context given, on any
// thread that owns it; y is up ("top" is the maximum y).

#include "DrawingContext.h"
#include "Geometry.h"
#include "Path.h"

#include <QColor>

#include <cstdint>

// Colours from 0..255 components, from 0xRRGGBB, and from 0xRRGGBB with an alpha.
QColor PUIColorWithRGB(double red, double green, double blue);
QColor PUIColorWithHex(uint32_t hex);
QColor PUIColorWithHexAlpha(uint32_t hex, double alpha);

// Two-stop linear gradients, drawn over the whole clip but only in the band between
// the end points. They leave the context's state as it is.
void PUIDrawGradientBetweenPointsWithWhite(toolkit::DrawingContext &ctx, double startX, double startY,
                                           double startWhite, double endX, double endY, double endWhite,
                                           double alpha);
// An invalid colour logs and draws nothing.
void PUIDrawGradientBetweenPointsWithColor(toolkit::DrawingContext &ctx, const QColor &startColor,
                                           const QColor &endColor, double startX, double startY, double endX,
                                           double endY);
void PUIDrawGradientBetweenPointsWithHexColors(toolkit::DrawingContext &ctx, uint32_t startHex,
                                               uint32_t endHex, double startX, double startY, double endX,
                                               double endY);

void PUIContextSetFillHexColor(toolkit::DrawingContext &ctx, uint32_t hex, double alpha);
// Fills inside a saved and restored state.
void PUIFillRectWithHexColor(toolkit::DrawingContext &ctx, uint32_t hex, double alpha,
                             const foundation::Rect &rect);

// From the middle of the bottom edge: bottom-right and top-right corners with the
// right radius, top-left and bottom-left with the left one; radii are not limited.
toolkit::Path PUICreateRoundedRectPath(double leftRadius, double rightRadius, const foundation::Rect &rect);
// The same shape with one radius for both top corners and one for both bottom corners.
toolkit::Path PUICreateTopBottomRoundedRectPath(double topRadius, double bottomRadius,
                                                const foundation::Rect &rect);
void PUIClipToTopBottomRoundedRect(toolkit::DrawingContext &ctx, double topRadius, double bottomRadius,
                                   const foundation::Rect &rect);

foundation::Rect PUICenteredRectWithSize(double width, double height, const foundation::Rect &rect);
foundation::Point PUIRectCenter(const foundation::Rect &rect);

// Tiles the process's 124 × 124 grey noise over the clip with the screen blend mode.
void PUIDrawNoiseTexture(toolkit::DrawingContext &ctx, double alpha);
// The column toolbar's gradient and bottom lines; noise only while the window is key.
void PUIDrawToolbarBackground(toolkit::DrawingContext &ctx, bool windowIsKey, const foundation::Rect &rect);
// Table-cell backgrounds, styles 0 to 9 (others draw nothing), placed from (0, 0)
// except style 2's fill; the pointer changes styles 0, 4 and 6 only.
void PUIDrawCellBackground(toolkit::DrawingContext &ctx, int style, bool pointerInside,
                           const foundation::Rect &rect);
