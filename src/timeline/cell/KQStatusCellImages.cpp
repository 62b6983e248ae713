/*
 * Supplies small pictures by name, drawing from paths those that have no registered picture yet. A
 * request takes the lock, asks the name registry first and only on a miss draws, registers and
 * returns the new picture, so the next request finds it there. The drawing is picked by comparing
 * the name, and the heart and arrow helpers serve the shapes that share them.
 */
#include "KQStatusCellImages.h"

#include "DrawingContext.h"
#include "Path.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;
using toolkit::Path;

namespace {

const QColor kGrey(90, 90, 90);

// Two mirrored curves run from the tip at the bottom to the notch and back. For the 12-point
// square at (4, 4) the tip is (10, 6) and the notch (10, 12); control points may lie outside the
// square.
Path heart(const Rect &r) {
    Path p;
    const double cx = r.midX();
    p.moveTo(Point(cx, r.minY() + 2));
    p.curveTo(Point(r.minX() - 2, r.minY() + r.height() * 0.55), Point(r.minX() + 3, r.maxY() + 1),
              Point(cx, r.maxY() - 4));
    p.curveTo(Point(r.maxX() - 3, r.maxY() + 1), Point(r.maxX() + 2, r.minY() + r.height() * 0.55),
              Point(cx, r.minY() + 2));
    p.closeSubpath();
    return p;
}

void drawArrow(DrawingContext &ctx, Point from, Point to, double head) {
    Path line;
    line.moveTo(from);
    line.lineTo(to);
    ctx.strokePath(line);
    const double dx = to.x - from.x, dy = to.y - from.y;
    // The floor keeps the division defined when both points coincide; the head then shrinks to a
    // point.
    const double len = std::max(1e-6, std::hypot(dx, dy));
    const double ux = dx / len, uy = dy / len;
    Path tip;
    tip.moveTo(to);
    // The head's back corners lie head behind the tip and 0.7 × head to either side: an arrow to
    // (16, 12) from the left with head 3.5 gets them at (12.5, 12 ± 2.45).
    tip.lineTo(Point(to.x - ux * head - uy * head * 0.7, to.y - uy * head + ux * head * 0.7));
    tip.lineTo(Point(to.x - ux * head + uy * head * 0.7, to.y - uy * head - ux * head * 0.7));
    tip.closeSubpath();
    ctx.fillPath(tip);
}

// A name that matches no branch yields a blank 20 × 20 picture, which the caller registers like
// the others.
toolkit::ImageRef drawn(const QString &name) {
    const double scale = 2;
    const bool badge = name == QLatin1String("badge-favorite.png");
    const Size size = badge ? Size(25, 25) : Size(20, 20);
    return toolkit::Image::draw(size, scale, [&](DrawingContext &ctx, const Rect &b) {
        ctx.setFillColor(kGrey);
        ctx.setStrokeColor(kGrey);
        ctx.setLineWidth(1.5);
        const Rect r = b.insetBy(4, 4);
        if (name == QLatin1String("pic.png")) {
            ctx.strokeRect(r.insetBy(0, 1.5));
            Path hill;
            hill.moveTo(Point(r.minX() + 1, r.minY() + 2.5));
            hill.lineTo(Point(r.minX() + 5, r.midY() + 1));
            hill.lineTo(Point(r.minX() + 8, r.minY() + 4));
            hill.lineTo(Point(r.maxX() - 1, r.minY() + 2.5));
            hill.closeSubpath();
            ctx.fillPath(hill);
        } else if (name == QLatin1String("conversation.png")) {
            ctx.fillPath(Path::roundedRect(Rect(r.minX(), r.midY() - 1, 8, 6), 2));
            ctx.strokePath(Path::roundedRect(Rect(r.minX() + 4, r.minY() + 1, 8, 6), 2));
        } else if (name == QLatin1String("reply.png")) {
            drawArrow(ctx, Point(r.maxX(), r.minY() + 2), Point(r.minX() + 1, r.midY() + 2), 4);
        } else if (name == QLatin1String("retweet.png")) {
            drawArrow(ctx, Point(r.minX(), r.midY() + 2), Point(r.maxX(), r.midY() + 2), 3.5);
            drawArrow(ctx, Point(r.maxX(), r.midY() - 2.5), Point(r.minX(), r.midY() - 2.5), 3.5);
        } else if (name == QLatin1String("like.png")) {
            ctx.strokePath(heart(r));
        } else if (name == QLatin1String("like_selected.png")) {
            ctx.setFillColor(QColor(232, 72, 85));
            ctx.fillPath(heart(r));
        } else if (badge) {
            // A corner fold with a star in the top right.
            Path fold;
            fold.moveTo(Point(b.minX() + 4, b.maxY()));
            fold.lineTo(Point(b.maxX(), b.maxY()));
            fold.lineTo(Point(b.maxX(), b.minY() + 4));
            fold.closeSubpath();
            ctx.setFillColor(QColor(246, 186, 46));
            ctx.fillPath(fold);
            ctx.setFillColor(Qt::white);
            ctx.fillEllipse(Rect(b.maxX() - 9, b.maxY() - 9, 5, 5));
        }
    });
}

} // namespace

toolkit::ImageRef KQStatusCellImages::image(const QString &name) {
    static std::mutex mutex;
    // Held across lookup, drawing and registering, so two threads asking for one name cannot both
    // draw it.
    std::lock_guard lock(mutex);
    if (auto installed = toolkit::Image::named(name)) return installed;
    auto picture = drawn(name);
    toolkit::Image::registerNamed(name, picture);
    return picture;
}
