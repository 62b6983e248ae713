#include "Compositor.h"

#include "DrawingContext.h"
#include "View.h"

#include <QPainterPath>

#include <algorithm>
#include <atomic>

namespace toolkit {

using foundation::Rect;

namespace {
std::atomic<uint64_t> gBlits{0};

QRectF gravityRect(ContentsGravity g, const QSizeF &img, double w, double h) {
    switch (g) {
    case ContentsGravity::Resize:
        return QRectF(0, 0, w, h);
    case ContentsGravity::Center:
        return QRectF((w - img.width()) / 2, (h - img.height()) / 2, img.width(), img.height());
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
        if (img.isEmpty()) return QRectF(0, 0, w, h);
        const double sx = w / img.width(), sy = h / img.height();
        const double s = g == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        const double iw = img.width() * s, ih = img.height() * s;
        return QRectF((w - iw) / 2, (h - ih) / 2, iw, ih);
    }
    }
    return QRectF(0, 0, w, h);
}

// Draws an image into a y-up rectangle.
void blit(QPainter &p, const Image &img, const QRectF &r) {
    p.save();
    p.translate(r.x(), r.y() + r.height());
    p.scale(1, -1);
    p.drawImage(QRectF(0, 0, r.width(), r.height()), img.qimage());
    p.restore();
    ++gBlits;
}

void drawLayerSelf(QPainter &p, const Layer &layer, double w, double h, const QColor &background) {
    const double radius = layer.cornerRadius();
    QPainterPath rounded;
    if (radius > 0) rounded.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    if (layer.masksToBounds()) {
        if (radius > 0)
            p.setClipPath(rounded, Qt::IntersectClip);
        else
            p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    }
    if (background.isValid() && background.alpha() > 0) {
        if (radius > 0)
            p.fillPath(rounded, background);
        else
            p.fillRect(QRectF(0, 0, w, h), background);
    }
    const ImageRef contents = layer.contents();
    const ImageRef old = layer.crossfadeFrom();
    const double progress = old ? std::clamp(layer.crossfadeProgress(), 0.0, 1.0) : 1.0;
    const double base = p.opacity();
    if (old && progress < 1) {
        p.setOpacity(base * (1 - progress));
        blit(p, *old,
             gravityRect(layer.contentsGravity(), QSizeF(old->size().width, old->size().height), w, h));
    }
    if (contents) {
        p.setOpacity(base * progress);
        blit(p, *contents,
             gravityRect(layer.contentsGravity(), QSizeF(contents->size().width, contents->size().height), w,
                         h));
    }
    p.setOpacity(base);
    for (const auto &sub : layer.sublayers())
        Compositor::composeLayer(p, *sub);
}

template <class Node> void transformTo(QPainter &p, const Rect &f, const Layer &layer) {
    const double ax = layer.anchorPoint().x * f.width(), ay = layer.anchorPoint().y * f.height();
    p.translate(f.x() + ax, f.y() + ay);
    const Transform t = layer.presentationTransform();
    if (!t.isIdentity()) p.setTransform(t.toQt(), true);
    p.translate(-ax, -ay);
}
} // namespace

uint64_t Compositor::blitCount() {
    return gBlits.load();
}

void Compositor::composeLayer(QPainter &p, const Layer &layer) {
    if (layer.isHidden() || layer.presentationOpacity() <= 0) return;
    p.save();
    transformTo<Layer>(p, layer.frame(), layer);
    p.setOpacity(p.opacity() * layer.presentationOpacity());
    drawLayerSelf(p, layer, layer.frame().width(), layer.frame().height(), layer.backgroundColor());
    p.restore();
}

void Compositor::composeView(QPainter &p, View &view) {
    if (view.isHidden()) return;
    const Layer &layer = view.layer();
    if (layer.presentationOpacity() <= 0) return;
    p.save();
    transformTo<View>(p, view.presentationFrame(), layer);
    p.setOpacity(p.opacity() * layer.presentationOpacity());
    composeBody(p, view);
    p.restore();
}

void Compositor::composeBody(QPainter &p, View &view) {
    const Layer &layer = view.layer();
    const Rect f = view.presentationFrame();
    drawLayerSelf(p, layer, f.width(), f.height(), view.presentationBackgroundColor());
    const auto &subs = view.subviews();
    if (subs.empty()) return;
    const Rect b = view.bounds();
    if (b.x() != 0 || b.y() != 0) p.translate(-b.x(), -b.y());
    const bool anyZ =
        std::any_of(subs.begin(), subs.end(), [](const ViewRef &s) { return s->layer().zPosition() != 0; });
    if (!anyZ) {
        for (const auto &s : subs)
            composeView(p, *s);
        return;
    }
    auto ordered = subs;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ViewRef &a, const ViewRef &b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    for (const auto &s : ordered)
        composeView(p, *s);
}

QImage Compositor::renderView(View &view, double scale) {
    const Rect b = view.bounds();
    const int w = std::max(1, int(std::ceil(b.width() * scale))),
              h = std::max(1, int(std::ceil(b.height() * scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawingContext::setUpYUp(p, h / scale, scale);
    p.setOpacity(view.layer().presentationOpacity());
    if (!view.isHidden()) composeBody(p, view);
    return img;
}

QImage Compositor::renderLayer(const Layer &layer, double scale) {
    const Rect f = layer.frame();
    const int w = std::max(1, int(std::ceil(f.width() * scale))),
              h = std::max(1, int(std::ceil(f.height() * scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    DrawingContext::setUpYUp(p, h / scale, scale);
    p.setOpacity(layer.presentationOpacity());
    drawLayerSelf(p, layer, f.width(), f.height(), layer.backgroundColor());
    return img;
}

} // namespace toolkit
