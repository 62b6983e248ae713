#include "KQComposeBackground.h"

#include "Path.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using foundation::Point;
using foundation::Rect;

namespace {

QColor white(double w, double a = 1) {
    QColor c = QColor::fromRgbF(float(w), float(w), float(w));
    c.setAlphaF(float(a));
    return c;
}

constexpr int kBand = 64;

struct Copy {
    double width = 0, height = 0, scale = 0, ratio = 0;
    QPainter::RenderHints hints;
    QImage image;
};

// A few sizes at once: windows of different heights are open side by side.
std::array<Copy, 4> &copies() {
    static auto &c = *new std::array<Copy, 4>();
    return c;
}

} // namespace

void KQComposeBackground::draw(toolkit::DrawingContext &ctx, double W, double H) {
    QPainter &p = ctx.painter();
    const double s = ctx.scale();
    // One to one only onto the host's plain y-up painter over the window.
    if (W <= 0 || H <= 0 || s <= 0 || p.transform() != QTransform(s, 0, 0, -s, 0, H * s) ||
        p.opacity() != 1 || p.compositionMode() != QPainter::CompositionMode_SourceOver || !p.device()) {
        drawDirectly(ctx, W, H);
        return;
    }
    const double ratio = p.device()->devicePixelRatioF();
    auto &all = copies();
    Copy *found = nullptr;
    for (auto &c : all)
        if (!c.image.isNull() && c.width == W && c.height == H && c.scale == s && c.ratio == ratio &&
            c.hints == p.renderHints())
            found = &c;
    if (!found) {
        // The oldest goes: the list is kept newest first.
        std::rotate(all.rbegin(), all.rbegin() + 1, all.rend());
        found = &all.front();
        const double px = s * ratio;
        found->image =
            QImage(int(std::ceil(W * px)), int(std::ceil(H * px)), QImage::Format_ARGB32_Premultiplied);
        found->image.setDevicePixelRatio(ratio);
        found->image.fill(Qt::transparent);
        QPainter cp(&found->image);
        cp.setRenderHints(p.renderHints());
        toolkit::DrawingContext::setUpYUp(cp, H, s);
        toolkit::DrawingContext copyCtx(cp, s);
        drawDirectly(copyCtx, W, H);
        found->width = W;
        found->height = H;
        found->scale = s;
        found->ratio = ratio;
        found->hints = p.renderHints();
    }
    // Only the rows being painted are copied, a band at a time: Qt hands a blend of
    // more rows to its thread pool and waits for it, which costs more than the copy.
    const QImage &image = found->image;
    QRect area(QPoint(0, 0), image.deviceIndependentSize().toSize());
    if (QPaintEngine *engine = p.paintEngine(); engine && !engine->systemClip().isEmpty()) {
        // The region being painted, in device pixels.
        const QRectF painted = engine->systemClip().boundingRect();
        area &= QRectF(painted.topLeft() / ratio, painted.size() / ratio).toAlignedRect();
    }
    if (p.hasClipping()) area &= p.transform().mapRect(p.clipBoundingRect()).toAlignedRect();
    p.save();
    p.resetTransform();
    for (int y = area.top(); y <= area.bottom(); y += kBand) {
        const QRect band(area.left(), y, area.width(), std::min(kBand, area.bottom() + 1 - y));
        p.drawImage(band, image, QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio));
    }
    p.restore();
}

void KQComposeBackground::drawDirectly(toolkit::DrawingContext &ctx, double W, double H) {
    ctx.save();
    ctx.clipToPath(toolkit::Path::roundedRect(Rect(0, 0, W, H), 10));
    ctx.save();
    ctx.clipToRect(Rect(0, 0, W, 44));
    ctx.drawLinearGradient(white(55 / 255.0, 0.95), white(30 / 255.0, 0.95), Point(0, 44), Point(0, 0));
    ctx.restore();
    ctx.fillRect(Rect(0, 45, W, 1), QColor(0, 0, 0, int(0.95 * 255)));
    ctx.fillRect(Rect(0, 44, W, 1), white(120 / 255.0, 0.9));
    ctx.save();
    ctx.clipToRect(Rect(0, 46, W, H - 46));
    ctx.drawLinearGradient(white(252 / 255.0), white(237 / 255.0), Point(0, H), Point(0, 46));
    ctx.restore();
    ctx.restore();
}
