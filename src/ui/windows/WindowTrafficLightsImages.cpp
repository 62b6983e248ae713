/*
 * Finds a title-bar picture by name and draws it from shapes when none is installed. imageNamed
 * asks the toolkit's named images first, then drawImageNamed, and registers what was drawn so that
 * the next request finds it. drawImageNamed matches the name against three patterns and hands the
 * captured parts to the drawing helpers. A name that fits no pattern gives null and is not
 * registered, so it is tried again at the next request.
 */
#include "WindowTrafficLightsImages.h"

#include "DrawingContext.h"
#include "Path.h"

#include <QRegularExpression>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

constexpr double kLightSide = 14;
constexpr double kScale = 2;

enum class Glyph { None, Close, Minimize, Zoom };

// "normal" from the grey set ends at None too, which gives a dot without a glyph.
Glyph glyphFor(const QString &button) {
    if (button == QLatin1String("close")) return Glyph::Close;
    if (button == QLatin1String("minimize")) return Glyph::Minimize;
    if (button == QLatin1String("zoom")) return Glyph::Zoom;
    return Glyph::None;
}

QColor baseColor(Glyph g, bool graphite) {
    // Graphite is decided before the button, so all three lights share one grey.
    if (graphite) return QColor(142, 142, 150);
    switch (g) {
    case Glyph::Close:
        return QColor(255, 95, 87);
    case Glyph::Minimize:
        return QColor(254, 188, 46);
    case Glyph::Zoom:
        return QColor(40, 200, 64);
    case Glyph::None:
        break;
    }
    return QColor(142, 142, 150);
}

void drawGlyph(toolkit::DrawingContext &ctx, Glyph g, const Rect &r, const QColor &color) {
    const Point c(r.midX(), r.midY());
    // Reach of the strokes from the centre: the cross spans 6 points each way, the straight bars 7
    // with their extra half point at both ends.
    const double d = 3;
    toolkit::Path p;
    switch (g) {
    case Glyph::Close:
        p.moveTo(Point(c.x - d, c.y - d));
        p.lineTo(Point(c.x + d, c.y + d));
        p.moveTo(Point(c.x - d, c.y + d));
        p.lineTo(Point(c.x + d, c.y - d));
        break;
    case Glyph::Minimize:
        p.moveTo(Point(c.x - d - 0.5, c.y));
        p.lineTo(Point(c.x + d + 0.5, c.y));
        break;
    case Glyph::Zoom:
        p.moveTo(Point(c.x - d - 0.5, c.y));
        p.lineTo(Point(c.x + d + 0.5, c.y));
        p.moveTo(Point(c.x, c.y - d - 0.5));
        p.lineTo(Point(c.x, c.y + d + 0.5));
        break;
    case Glyph::None:
        return;
    }
    ctx.setStrokeColor(color);
    ctx.setLineWidth(1.2);
    ctx.strokePath(p);
}

// One light: a filled disc with a darker rim, optionally a glyph.
toolkit::ImageRef drawLight(const QColor &fill, const QColor &rim, Glyph glyph, const QColor &glyphColor) {
    return toolkit::Image::draw(Size(kLightSide, kLightSide), kScale,
                                [&](toolkit::DrawingContext &ctx, const Rect &bounds) {
                                    // Two discs instead of a stroked edge: the rim disc is 12
                                    // points across and the fill on top of it 11, which leaves a
                                    // ring half a point wide.
                                    const Rect disc = bounds.insetBy(1, 1);
                                    ctx.setFillColor(rim);
                                    ctx.fillEllipse(disc);
                                    ctx.setFillColor(fill);
                                    ctx.fillEllipse(disc.insetBy(0.5, 0.5));
                                    drawGlyph(ctx, glyph, disc, glyphColor);
                                });
}

toolkit::ImageRef drawSystemLook(Glyph g, const QString &state, bool graphite) {
    const QColor base = baseColor(g, graphite);
    // QColor::darker takes a percentage: 125 divides the brightness by 1.25.
    const QColor rim = base.darker(125);
    const QColor glyphColor(0, 0, 0, 150);
    if (state == QLatin1String("active")) return drawLight(base, rim, Glyph::None, glyphColor);
    if (state == QLatin1String("rollover")) return drawLight(base, rim, g, glyphColor);
    // Rim and fill are darkened by the same factor, so the rim stays the darker of the two while
    // pressed.
    if (state == QLatin1String("pd")) return drawLight(base.darker(130), rim.darker(130), g, glyphColor);
    // This look and the next use fixed greys: button and tint change nothing in them, though each
    // name is still registered separately.
    if (state == QLatin1String("inactive-disabled"))
        return drawLight(QColor(214, 214, 214), QColor(190, 190, 190), Glyph::None, glyphColor);
    if (state == QLatin1String("activenokey"))
        return drawLight(QColor(221, 221, 221), QColor(200, 200, 200), Glyph::None, glyphColor);
    // The pattern in drawImageNamed admits just the five states above, so a new state has to be
    // added in both places.
    return nullptr;
}

toolkit::ImageRef drawFullScreen(const QString &state) {
    // These are the colours of "normal"; "hover" changes only the arrows, "active" both.
    QColor fill(236, 236, 236), arrows(110, 110, 110);
    if (state == QLatin1String("hover")) arrows = QColor(60, 60, 60);
    if (state == QLatin1String("active")) {
        fill = QColor(200, 200, 200);
        arrows = QColor(40, 40, 40);
    }
    return toolkit::Image::draw(Size(16, 16), kScale, [&](toolkit::DrawingContext &ctx, const Rect &b) {
        ctx.setFillColor(QColor(170, 170, 170));
        ctx.fillPath(toolkit::Path::roundedRect(b.insetBy(1, 1), 3));
        // The fill lies half a point inside the border shape, and its corner radius shrinks by the
        // same half point, from 3 to 2.5, to keep the border even round the corners.
        ctx.setFillColor(fill);
        ctx.fillPath(toolkit::Path::roundedRect(b.insetBy(1.5, 1.5), 2.5));
        // Two arrow heads pointing out to opposite corners.
        toolkit::Path p;
        p.moveTo(Point(9, 12));
        p.lineTo(Point(12, 12));
        p.lineTo(Point(12, 9));
        p.closeSubpath();
        p.moveTo(Point(4, 7));
        p.lineTo(Point(4, 4));
        p.lineTo(Point(7, 4));
        p.closeSubpath();
        ctx.setFillColor(arrows);
        ctx.fillPath(p);
        toolkit::Path line;
        // Both ends lie inside the arrow heads, whose corners are at (4, 4) and (12, 12), so no
        // gap shows between shaft and heads.
        line.moveTo(Point(5, 5));
        line.lineTo(Point(11, 11));
        ctx.setStrokeColor(arrows);
        ctx.setLineWidth(1.2);
        ctx.strokePath(line);
    });
}

} // namespace

toolkit::ImageRef WindowTrafficLightsImages::drawImageNamed(const QString &name) {
    // Built once and anchored at both ends. "lion-close-pd-graphite.png" yields the Close glyph,
    // state "pd" and graphite true.
    static const QRegularExpression lion(
        QStringLiteral("^lion-(close|minimize|zoom)-(active|rollover|pd|inactive-disabled|activenokey)-"
                       "(color|graphite)\\.png$"));
    static const QRegularExpression own(QStringLiteral("^traffic-(normal|close|minimize|zoom)\\.png$"));
    static const QRegularExpression full(QStringLiteral("^fullscreen_(normal|active|hover)\\.png$"));
    if (auto m = lion.match(name); m.hasMatch())
        return drawSystemLook(glyphFor(m.captured(1)), m.captured(2),
                              m.captured(3) == QLatin1String("graphite"));
    if (auto m = own.match(name); m.hasMatch()) {
        // The own grey set: plain grey dots, the glyph in white while the pointer is over them.
        const Glyph g = glyphFor(m.captured(1));
        return drawLight(QColor(158, 158, 164), QColor(120, 120, 128), g, QColor(255, 255, 255, 220));
    }
    if (auto m = full.match(name); m.hasMatch()) return drawFullScreen(m.captured(1));
    return nullptr;
}

toolkit::ImageRef WindowTrafficLightsImages::imageNamed(const QString &name) {
    if (auto installed = toolkit::Image::named(name)) return installed;
    auto drawn = drawImageNamed(name);
    if (drawn) toolkit::Image::registerNamed(name, drawn);
    return drawn;
}
