/*
 * Supplies list pictures by name, preferring an installed image and otherwise drawing one from
 * simple shapes. A drawn picture is registered under its name, so that later lookups can find it
 * without drawing again. The drawing functions keep no state; the lock in the lookup is what
 * orders threads that ask at the same time.
 */
#include "PUIListPictures.h"

#include "DrawingContext.h"
#include "Path.h"

#include <cmath>
#include <mutex>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;
using toolkit::Image;
using toolkit::ImageRef;
using toolkit::Path;

namespace {

const QColor kInk(110, 110, 110);

// Points down: the way the list is pulled.
ImageRef drawArrow() {
    return Image::draw(Size(23, 53), 2, [](DrawingContext &ctx, const Rect &) {
        ctx.setFillColor(kInk);
        // The shaft's centre, 8.5 + 6 / 2 = 11.5, matches the x of the head's tip. It reaches 4 pt
        // past the head's base at y = 20, which hides its rounded end.
        ctx.fillPath(Path::roundedRect(Rect(8.5, 16, 6, 35), 3));
        Path head;
        head.moveTo(Point(0.5, 20));
        head.lineTo(Point(22.5, 20));
        head.lineTo(Point(11.5, 1));
        head.closeSubpath();
        ctx.fillPath(head);
    });
}

// A circular arrow: let go to refresh.
ImageRef drawRefresh() {
    return Image::draw(Size(48, 38), 2, [](DrawingContext &ctx, const Rect &) {
        const Point c(24, 19);
        ctx.setStrokeColor(kInk);
        ctx.setLineWidth(4);
        Path arc;
        arc.addArc(c, 13, M_PI * 0.25, M_PI * 1.85, false);
        ctx.strokePath(arc);
        // The head sits at the arc's start angle of 45°: 13 × cos 45° is about 9.2, so the tip is
        // near (33.2, 28.2). Change both angles together.
        const double a = M_PI * 0.25;
        const Point tip(c.x + 13 * std::cos(a), c.y + 13 * std::sin(a));
        Path head;
        head.moveTo(Point(tip.x - 7, tip.y + 3));
        head.lineTo(Point(tip.x + 6, tip.y + 6));
        head.lineTo(Point(tip.x + 2, tip.y - 7));
        head.closeSubpath();
        ctx.setFillColor(kInk);
        ctx.fillPath(head);
    });
}

// Three dots: nothing further down.
ImageRef drawEnd() {
    return Image::draw(Size(34, 10), 2, [](DrawingContext &ctx, const Rect &) {
        ctx.setFillColor(QColor(60, 60, 60));
        for (int i = 0; i < 3; ++i)
            ctx.fillEllipse(Rect(2 + i * 11, 2, 8, 8));
    });
}

} // namespace

ImageRef PUIListPictures::named(const QString &name) {
    if (auto installed = Image::named(name)) return installed;
    static std::mutex m;
    std::lock_guard lock(m);
    // Another thread may have registered the picture while this one waited for the lock.
    if (auto again = Image::named(name)) return again;
    ImageRef drawn;
    if (name == QLatin1String("pull-to-refresh-arrow.png"))
        drawn = drawArrow();
    else if (name == QLatin1String("release-to-refresh.png"))
        drawn = drawRefresh();
    else if (name == QLatin1String("end-of-stream.png"))
        drawn = drawEnd();
    // An unknown name draws nothing: it is not registered and the caller gets null.
    if (drawn) Image::registerNamed(name, drawn);
    return drawn;
}
