/*
 * Draws in y-up points on a QPainter, under the transform the painter already carries. Clips,
 * transforms, opacity and blend mode go straight to the painter, while colours, line width and
 * shadow wait in state_ until a drawing call uses them, so save and restore must move both
 * together. Path fills and single images go through paintWithShadow; strokes and gradients bypass
 * it and cast no shadow. A thread-local stack tells drawing code which context is current.
 */
#include "DrawingContext.h"

#include "ShadowRenderer.h"

#include <QPainterPath>

#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;

namespace {
// The pointers are borrowed, so a context must outlive its Scope.
thread_local std::vector<DrawingContext *> tCurrent;

QRectF qrect(const Rect &r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}
} // namespace

DrawingContext::DrawingContext(QPainter &painter, double scale) : painter_(&painter), scale_(scale) {
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

DrawingContext::DrawingContext(std::function<QPainter *()> provider, double scale)
    : provider_(std::move(provider)), scale_(scale) {}

// A painter from the provider gets the same render hints as one passed in. The pointer is cached
// and not owned, so the painter has to stay valid for as long as the context draws.
QPainter &DrawingContext::qp() const {
    if (!painter_) {
        painter_ = provider_();
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return *painter_;
}

// At height 100 and scale 2, y = 0 lands on device row 200 and y = 100 on row 0. Any transform the
// painter had is replaced.
void DrawingContext::setUpYUp(QPainter &painter, double heightPoints, double scale) {
    painter.setTransform(QTransform(scale, 0, 0, -scale, 0, heightPoints * scale));
}

void DrawingContext::save() {
    qp().save();
    stack_.push_back(state_);
}

void DrawingContext::restore() {
    // An unmatched restore stops before it reaches the painter, whose own stack may hold states
    // saved outside this context.
    if (stack_.empty()) return;
    qp().restore();
    state_ = stack_.back();
    stack_.pop_back();
}

void DrawingContext::clipToRect(const Rect &r) {
    qp().setClipRect(qrect(r), Qt::IntersectClip);
}

void DrawingContext::clipToRects(const std::vector<Rect> &rects) {
    // One path joins the rectangles, because clipping to them one after another would leave just
    // their intersection.
    QPainterPath p;
    for (const auto &r : rects)
        p.addRect(qrect(r));
    qp().setClipPath(p, Qt::IntersectClip);
}

void DrawingContext::clipToPath(const Path &path) {
    qp().setClipPath(path.qtPath(), Qt::IntersectClip);
}

Rect DrawingContext::clipBoundingBox() const {
    if (!qp().hasClipping()) {
        // Without a clip the answer is the device's extent mapped back to user space; the fixed
        // square serves a painter that has no device.
        const QRectF dev = qp().device() ? QRectF(0, 0, qp().device()->width(), qp().device()->height())
                                         : QRectF(-1e6, -1e6, 2e6, 2e6);
        const QRectF r = qp().transform().inverted().mapRect(dev);
        return Rect(r.x(), r.y(), r.width(), r.height());
    }
    const QRectF b = qp().clipBoundingRect();
    return Rect(b.x(), b.y(), b.width(), b.height());
}

void DrawingContext::rotate(double radians) {
    qp().rotate(radians * 180 / M_PI);
}

void DrawingContext::concat(const Transform &t) {
    // Combined with the existing transform, so points pass through t first.
    qp().setTransform(t.toQt(), true);
}

void DrawingContext::setAlpha(double alpha) {
    // Alpha is relative to the alpha saved by the enclosing state.
    const double base = qp().opacity() / std::max(state_.alpha, 1e-6);
    // The previous alpha is divided out, so a new value replaces it instead of multiplying:
    // opacity 0.4 with alpha 0.5 has base 0.8, and setAlpha(0.25) then gives 0.2.
    state_.alpha = std::clamp(alpha, 0.0, 1.0);
    qp().setOpacity(state_.alpha > 0 ? base * state_.alpha : 0);
}

void DrawingContext::setBlendMode(BlendMode mode) {
    state_.blend = mode;
    qp().setCompositionMode(toQt(mode));
}

void DrawingContext::setShadow(Point offset, double blur, const QColor &color) {
    state_.shadowOffset = offset;
    state_.shadowBlur = blur;
    state_.shadowColor = color;
}

// The shadow pass receives draw as well as the final call, so draw must paint the same thing each
// time, and on the painter it is handed.
void DrawingContext::paintWithShadow(const Rect &userBounds, const std::function<void(QPainter &)> &draw) {
    if (hasShadow()) {
        ShadowRenderer::paint(qp(), userBounds, state_.shadowOffset, state_.shadowBlur, state_.shadowColor,
                              scale_, draw);
    }
    draw(qp());
}

void DrawingContext::fillQtPath(const QPainterPath &path, const QBrush &brush) {
    const QRectF b = path.boundingRect();
    paintWithShadow(Rect(b.x(), b.y(), b.width(), b.height()), [&](QPainter &p) { p.fillPath(path, brush); });
}

void DrawingContext::fillRect(const Rect &r) {
    fillRect(r, state_.fill);
}

void DrawingContext::fillRect(const Rect &r, const QColor &c) {
    if (!hasShadow()) {
        qp().fillRect(qrect(r), c);
        return;
    }
    QPainterPath p;
    p.addRect(qrect(r));
    fillQtPath(p, c);
}

void DrawingContext::clearRect(const Rect &r) {
    const auto mode = qp().compositionMode();
    qp().setCompositionMode(QPainter::CompositionMode_Clear);
    qp().fillRect(qrect(r), Qt::transparent);
    qp().setCompositionMode(mode);
}

void DrawingContext::strokeRect(const Rect &r) {
    qp().setPen(QPen(state_.stroke, state_.lineWidth));
    qp().setBrush(Qt::NoBrush);
    qp().drawRect(qrect(r));
}

void DrawingContext::fillPath(const Path &p) {
    fillQtPath(p.qtPath(), state_.fill);
}

void DrawingContext::strokePath(const Path &p) {
    qp().setPen(QPen(state_.stroke, state_.lineWidth));
    qp().setBrush(Qt::NoBrush);
    qp().drawPath(p.qtPath());
}

void DrawingContext::fillEllipse(const Rect &r) {
    QPainterPath p;
    p.addEllipse(qrect(r));
    fillQtPath(p, state_.fill);
}

void DrawingContext::drawLinearGradient(const QColor &start, const QColor &end, Point from, Point to) {
    const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
    if (len < 1e-9) return;
    // The band: a long quadrilateral between the two perpendicular lines.
    const double nx = -dy / len * 1e5, ny = dx / len * 1e5;
    // From (0, 0) to (10, 0) the normal is (0, 1e5), so the band is 10 wide and reaches 100000
    // units to either side.
    QPainterPath band;
    band.moveTo(from.x + nx, from.y + ny);
    band.lineTo(to.x + nx, to.y + ny);
    band.lineTo(to.x - nx, to.y - ny);
    band.lineTo(from.x - nx, from.y - ny);
    band.closeSubpath();
    QLinearGradient g(QPointF(from.x, from.y), QPointF(to.x, to.y));
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    qp().fillPath(band, g);
}

void DrawingContext::drawAngleGradient(const Path &path, const QColor &start, const QColor &end,
                                       double angleDegrees) {
    const QRectF b = path.qtPath().boundingRect();
    const double a = angleDegrees * M_PI / 180;
    const double cx = b.center().x(), cy = b.center().y();
    // Half the extent of the box along the gradient direction.
    const double h = (std::fabs(std::cos(a)) * b.width() + std::fabs(std::sin(a)) * b.height()) / 2;
    // A 200 by 100 box gives h = 100 at 0 degrees and 50 at 90, so the end colours fall on the
    // box's edges.
    QLinearGradient g(QPointF(cx - std::cos(a) * h, cy - std::sin(a) * h),
                      QPointF(cx + std::cos(a) * h, cy + std::sin(a) * h));
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    qp().fillPath(path.qtPath(), g);
}

void DrawingContext::drawImage(const Image &image, const Rect &rect, BlendMode mode, double alpha) {
    if (image.isNull()) return;
    qp().save();
    qp().setCompositionMode(toQt(mode));
    // Changed on the painter alone, inside its own save and restore, so state_ keeps the context's
    // alpha and blend mode.
    qp().setOpacity(qp().opacity() * alpha);
    paintWithShadow(rect, [&](QPainter &p) { image.paint(p, rect); });
    qp().restore();
}

void DrawingContext::drawTiledImage(const Image &image, const Rect &tileRect) {
    if (image.isNull() || tileRect.isEmpty()) return;
    const Rect clip = clipBoundingBox();
    qp().save();
    // The texture is laid out y-down; flip it inside each tile so that it looks upright.
    QBrush brush(image.qimage());
    // A 64 by 32 pixel image on a 32 by 16 tile at the origin scales by 0.5 and -0.5: its top edge
    // lies at y = 16 and its bottom edge at y = 0.
    QTransform t;
    t.translate(tileRect.minX(), tileRect.maxY());
    t.scale(tileRect.width() / image.qimage().width(), -tileRect.height() / image.qimage().height());
    brush.setTransform(t);
    qp().fillRect(qrect(clip), brush);
    qp().restore();
}

DrawingContext *DrawingContext::current() {
    return tCurrent.empty() ? nullptr : tCurrent.back();
}

double DrawingContext::currentScale() {
    auto *c = current();
    return c ? c->scale() : 1.0;
}

DrawingContext::Scope::Scope(DrawingContext &ctx) {
    tCurrent.push_back(&ctx);
}
// Pops whichever context is last, so scopes must end in reverse order on the thread that opened
// them.
DrawingContext::Scope::~Scope() {
    tCurrent.pop_back();
}

} // namespace toolkit
