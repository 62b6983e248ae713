#include "Compositor.h"

#include "DrawingContext.h"
#include "View.h"

#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace toolkit {

using foundation::Rect;

namespace {
std::atomic<uint64_t> gBlits{0};

// Set while the corners of a rounded clip are composed again (see
// composeWithCornerPieces): those repeats count no blit and prepare no picture.
thread_local int gCornerPass = 0;
// Set while a moving subtree is composed into its picture (see composeGroup):
// nothing inside it is flattened on its own.
thread_local int gGroupPass = 0;

bool axisAligned(const QTransform &t) {
    return t.type() <= QTransform::TxScale;
}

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

// Where a bitmap made for a rectangle is copied one to one: `t` maps the
// rectangle's y-up coordinates to the device. A view's bitmap has its frame's size
// in device pixels rounded up (BitmapContext), its bottom row at the frame's bottom
// edge; on an unrotated, unmirrored device it goes onto the whole pixels the frame
// covers. Stretching it by the fraction of a pixel its size was rounded up by would
// send every pixel through the painter's scaling (or, smoothed, filtering) path,
// several times slower than a copy, and blur it. `bias` moves the edges inwards
// before rounding (an occluder must never claim a pixel the copy leaves alone).
std::optional<QRect> exactBlitRect(const QTransform &t, const QRectF &r, const QImage &img, double bias = 0) {
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() >= 0 || std::fabs(t.m11() + t.m22()) > 1e-9)
        return std::nullopt;
    const QRectF device = t.mapRect(r);
    if (img.width() != int(std::ceil(device.width() - 1e-6)) ||
        img.height() != int(std::ceil(device.height() - 1e-6)))
        return std::nullopt;
    // Rounded the same way everywhere, so that neighbouring rows meet exactly.
    const auto round = [](double v) { return int(std::floor(v + 0.5)); };
    const int x1 = round(device.left() + bias), x2 = round(device.right() - bias);
    const int y1 = round(device.top() + bias), y2 = round(device.bottom() - bias);
    return QRect(x1, y1, std::clamp(x2 - x1, 0, img.width()), std::clamp(y2 - y1, 0, img.height()));
}

// Draws an image into a y-up rectangle.
void blit(QPainter &p, const Image &img, const QRectF &r) {
    const QImage &q = img.qimage();
    // Only the transform changes: cheaper than a full save and restore.
    const QTransform saved = p.transform();
    if (const auto exact = exactBlitRect(saved, r, q)) {
        if (!exact->isEmpty()) {
            p.setTransform(QTransform());
            p.drawImage(exact->topLeft(), q,
                        QRect(0, q.height() - exact->height(), exact->width(), exact->height()));
            p.setTransform(saved);
        }
        if (!gCornerPass) ++gBlits;
        return;
    }
    QTransform m = saved;
    m.translate(r.x(), r.y() + r.height());
    m.scale(1, -1);
    p.setTransform(m);
    p.drawImage(QRectF(0, 0, r.width(), r.height()), q);
    p.setTransform(saved);
    if (!gCornerPass) ++gBlits;
}

constexpr double kMaxPreparedPixels = 4096.0 * 4096.0;
// How much larger than what it is drawn into a moving group's picture may be.
constexpr double kMaxGroupToTargetArea = 4.0;

// Draws a layer's contents through the picture prepared for how they are drawn
// when that saves work on every frame: a picture stretched to its device size
// (a narrow strip widened to a panel) or faded by the painter's opacity is drawn
// once into a picture of its device pixels, then copied. The picture is drawn
// the same way the direct drawing is (same fraction of a pixel, hints and
// opacity), so the frame stays the same. Answers false to draw directly.
bool blitPrepared(QPainter &p, const Layer &layer, const ImageRef &contents, const QRectF &r) {
    // A bitmap made for its frame (rounded up to whole pixels) is copied one to
    // one by the direct drawing: nothing to prepare, and nothing stretched.
    if (p.opacity() >= 1 && exactBlitRect(p.transform(), r, contents->qimage())) return false;
    QTransform m = p.transform();
    m.translate(r.x(), r.y() + r.height());
    m.scale(1, -1);
    const QImage &src = contents->qimage();
    const double opacity = p.opacity();
    // Upright in the device and axis-aligned: the y-up flips cancel.
    if (m.type() > QTransform::TxScale || m.m11() <= 0 || m.m22() <= 0) return false;
    const double dw = r.width() * m.m11(), dh = r.height() * m.m22();
    const bool stretched = std::abs(dw - src.width()) > 1e-6 || std::abs(dh - src.height()) > 1e-6;
    const bool faded = opacity < 1 && src.hasAlphaChannel();
    if ((!stretched && !faded) || dw * dh > kMaxPreparedPixels || dw < 1 || dh < 1) return false;
    const double ox = std::floor(m.dx()), oy = std::floor(m.dy());
    const QTransform placement(m.m11(), 0, 0, m.m22(), m.dx() - ox, m.dy() - oy);
    const int hints = int(p.renderHints());
    Layer::PreparedContents &prep = layer.preparedContents();
    const bool same = prep.from == contents && prep.placement == placement && prep.opacity == opacity &&
                      prep.hints == hints;
    // A corner drawn again uses the picture the frame used and prepares none.
    if (gCornerPass && (!same || prep.image.isNull())) return false;
    if (!same) {
        // First seen (or changed): drawn directly; prepared if the next frame repeats it.
        prep = Layer::PreparedContents{contents, placement, opacity, hints, QImage()};
        return false;
    }
    if (prep.image.isNull()) {
        const QRectF area = placement.mapRect(QRectF(0, 0, r.width(), r.height()));
        QImage img(int(std::ceil(area.right())) + 1, int(std::ceil(area.bottom())) + 1,
                   QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter q(&img);
        q.setRenderHints(p.renderHints());
        q.setOpacity(opacity);
        q.setTransform(placement);
        q.drawImage(QRectF(0, 0, r.width(), r.height()), src);
        q.end();
        prep.image = std::move(img);
    }
    const QTransform saved = p.transform();
    p.setTransform(QTransform::fromTranslate(ox, oy));
    p.setOpacity(1);
    p.drawImage(QPointF(0, 0), prep.image);
    p.setOpacity(opacity);
    p.setTransform(saved);
    if (!gCornerPass) ++gBlits;
    return true;
}

// Device rows a translucent fill covers at a time. Qt hands a blended fill of more
// rows to its thread pool and waits for it, which stalls a frame while the
// drawing threads are busy; bands are filled on the compositor's own thread.
constexpr int kFillBand = 64;

// Fills a rectangle, a blended one taller than a band band by band: each band
// clipped to whole device rows of the same fill, so every pixel is the same.
void fillRect(QPainter &p, const QRectF &r, const QColor &color) {
    const QTransform t = p.transform();
    QRectF d = t.mapRect(r);
    if ((color.alpha() == 255 && p.opacity() >= 1) || !axisAligned(t) || d.height() <= kFillBand + 32) {
        p.fillRect(r, color);
        return;
    }
    // Only the bands the clip lets through: a part of a view (a backdrop split
    // around a panel) would otherwise pay for every band of the whole view.
    if (p.hasClipping()) {
        d &= t.mapRect(p.clipBoundingRect());
        if (d.isEmpty()) return;
    }
    for (int y = int(std::floor(d.top())); y < d.bottom(); y += kFillBand) {
        p.save();
        p.setTransform(QTransform());
        p.setClipRect(
            QRect(int(std::floor(d.left())), y, int(std::ceil(d.right()) - std::floor(d.left())), kFillBand),
            Qt::IntersectClip);
        p.setTransform(t);
        p.fillRect(r, color);
        p.restore();
    }
}

// Clips to the whole device pixels a part of a view touches. Its edges are either
// an occluder's (whole pixels already) or the view's own reach, which its frame and
// its clipping ancestors bound anyway; a clip at a fraction of a pixel would weigh
// an edge pixel twice under antialiasing, and takes the painter's path clip, slower.
void clipToPixels(QPainter &p, const QRectF &device) {
    const QTransform saved = p.transform();
    p.setTransform(QTransform());
    const int x1 = int(std::floor(device.left())), y1 = int(std::floor(device.top()));
    p.setClipRect(QRect(x1, y1, int(std::ceil(device.right())) - x1, int(std::ceil(device.bottom())) - y1),
                  Qt::IntersectClip);
    p.setTransform(saved);
}

// `visible`: the device pixels of the background and contents that opaque subviews
// leave uncovered; when empty only the clip and the sublayers remain. `pieces`, when
// given, are the whole device pixels of `visible` those subviews leave, painted one
// by one. `corner`: a rounded layer clips to its whole frame (nullopt: the rounded
// clip as it is) or, a non-empty device rectangle, to the rounded clip cut to it
// (see composeWithCornerPieces).
void drawLayerSelf(QPainter &p, const Layer &layer, double w, double h, const QColor &background,
                   const std::optional<QRectF> &visible = std::nullopt,
                   const std::optional<QRect> &corner = std::nullopt,
                   const std::vector<QRect> *pieces = nullptr) {
    const double radius = layer.cornerRadius();
    QPainterPath rounded;
    if (radius > 0) rounded.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    if (layer.hasShadow()) {
        // Beneath everything of the layer, outside its own clip.
        QColor c = layer.shadowColor();
        c.setAlphaF(c.alphaF() * layer.shadowOpacity());
        const foundation::Point o = layer.shadowOffset();
        if (radius > 0)
            p.fillPath(rounded.translated(o.x, o.y), c);
        else
            fillRect(p, QRectF(o.x, o.y, w, h), c);
    }
    if (layer.masksToBounds()) {
        if (radius > 0 && (!corner || !corner->isEmpty())) {
            p.setClipPath(rounded, Qt::IntersectClip);
            // Cut after the rounded clip, which is then the same as in one pass.
            if (corner) clipToPixels(p, QRectF(*corner));
        } else
            p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    }
    if (visible && visible->isEmpty()) {
        for (const auto &sub : layer.sublayers())
            Compositor::composeLayer(p, *sub);
        return;
    }
    const auto paint = [&] {
        if (background.isValid() && background.alpha() > 0) {
            if (radius > 0)
                p.fillPath(rounded, background);
            else
                fillRect(p, QRectF(0, 0, w, h), background);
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
            const QRectF r = gravityRect(layer.contentsGravity(),
                                         QSizeF(contents->size().width, contents->size().height), w, h);
            if (old || !blitPrepared(p, layer, contents, r)) blit(p, *contents, r);
        }
        p.setOpacity(base);
        const double bw = layer.borderWidth();
        const QColor border = layer.borderColor();
        if (bw > 0 && border.isValid() && border.alpha() > 0) {
            // The line lies inside the bounds, as wide as asked.
            QPainterPath outer, inner;
            const QRectF b(0, 0, w, h);
            const QRectF in = b.adjusted(bw, bw, -bw, -bw);
            if (radius > 0) {
                outer.addRoundedRect(b, radius, radius);
                const double r = std::max(0.0, radius - bw);
                if (in.isValid()) inner.addRoundedRect(in, r, r);
            } else {
                outer.addRect(b);
                if (in.isValid()) inner.addRect(in);
            }
            p.fillPath(outer.subtracted(inner), border);
        }
    };
    if (pieces) {
        for (const QRect &piece : *pieces) {
            p.save();
            clipToPixels(p, QRectF(piece));
            paint();
            p.restore();
        }
    } else if (visible) {
        p.save();
        clipToPixels(p, *visible);
        paint();
        p.restore();
    } else {
        paint();
    }
    for (const auto &sub : layer.sublayers())
        Compositor::composeLayer(p, *sub);
}

// `m` followed by the layer's placement in its superview (as QPainter's translate
// and combined setTransform would give).
QTransform placed(QTransform m, const Rect &f, const Layer &layer) {
    const double ax = layer.anchorPoint().x * f.width(), ay = layer.anchorPoint().y * f.height();
    m.translate(f.x() + ax, f.y() + ay);
    const Transform t = layer.presentationTransform();
    if (!t.isIdentity()) m = t.toQt() * m;
    m.translate(-ax, -ay);
    return m;
}

// Occlusion: what a view and its subtree would paint entirely under opaque views
// composed after it is not painted. Rectangles are in device pixels and only
// taken where every transform on the way is axis-aligned.
constexpr int kOccluderDepth = 6; // a screen's rows sit in a table's content view
constexpr size_t kMaxOccludersPerLevel = 64;
constexpr double kMinOccluderSide = 16;

struct Occlusion {
    std::vector<QRectF> occluders; // a stack: what ancestors and later siblings cover
};

// The pixels a rectangle fills completely, whatever the antialiasing.
QRectF innerPixels(const QRectF &r) {
    return QRectF(QPointF(std::ceil(r.left()), std::ceil(r.top())),
                  QPointF(std::floor(r.right()), std::floor(r.bottom())));
}

// The device pixels a view's own background or contents fill with opaque pixels
// for sure; empty when they may not. `t` maps its superview's bounds coordinates to
// the device, `d` is its frame there (clipped).
QRectF opaquePixels(const View &v, const QTransform &t, const Rect &f, const QRectF &d,
                    const std::optional<QRectF> &clip) {
    const Layer &l = v.layer();
    if (l.cornerRadius() > 0 || l.hasBorderOrShadow()) return QRectF();
    const QColor bg = v.presentationBackgroundColor();
    if (!(bg.isValid() && bg.alpha() == 255)) {
        if (!v.isOpaque() || l.crossfadeFrom() || l.contentsGravity() != ContentsGravity::Resize)
            return QRectF();
        const ImageRef c = l.contents();
        if (!c || c->qimage().hasAlphaChannel()) return QRectF();
        // A bitmap copied one to one fills the whole pixels it is copied onto, also
        // where its frame ends inside one.
        const QTransform own = QTransform::fromTranslate(f.x(), f.y()) * t;
        if (const auto exact = exactBlitRect(own, QRectF(0, 0, f.width(), f.height()), c->qimage(), 1e-6)) {
            QRectF filled(*exact);
            if (clip) filled &= *clip;
            return innerPixels(filled);
        }
    }
    // A fill or a stretched bitmap covers a pixel its edge falls in only in part, and so
    // does a clip's edge: only the pixels inside count.
    return innerPixels(d);
}

// Adds what `v` (a subview, composed at full opacity) covers for sure. `t` maps
// its superview's bounds coordinates to the device.
void gatherOccluders(const View &v, const QTransform &t, const std::optional<QRectF> &clip, int depth,
                     std::vector<QRectF> &out, size_t limit) {
    if (out.size() >= limit || v.isHidden()) return;
    const Layer &l = v.layer();
    if (l.presentationOpacity() < 1 || !l.presentationTransform().isIdentity()) return;
    const Rect f = v.presentationFrame();
    QRectF d = t.mapRect(QRectF(f.x(), f.y(), f.width(), f.height()));
    if (clip) d &= *clip;
    if (d.width() < kMinOccluderSide || d.height() < kMinOccluderSide) return;
    if (const QRectF covered = opaquePixels(v, t, f, d, clip); !covered.isEmpty()) {
        out.push_back(covered);
        return;
    }
    if (depth == 0 || v.subviews().empty()) return;
    const Rect b = v.bounds();
    const QTransform ct = QTransform::fromTranslate(f.x() - b.x(), f.y() - b.y()) * t;
    const std::optional<QRectF> childClip = l.masksToBounds() ? std::optional<QRectF>(d) : clip;
    for (const auto &s : v.subviews())
        gatherOccluders(*s, ct, childClip, depth - 1, out, limit);
}

// What of `reach` stays visible beside the occluders; empty when all is covered.
// A single rectangle: an occluder that would leave two pieces trims nothing.
QRectF visiblePart(QRectF vis, const std::vector<QRectF> &occluders) {
    for (const QRectF &o : occluders) {
        if (!o.intersects(vis)) continue;
        if (o.contains(vis)) return QRectF();
        if (o.top() <= vis.top() && o.bottom() >= vis.bottom()) {
            if (o.left() <= vis.left())
                vis.setLeft(o.right());
            else if (o.right() >= vis.right())
                vis.setRight(o.left());
        } else if (o.left() <= vis.left() && o.right() >= vis.right()) {
            if (o.top() <= vis.top())
                vis.setTop(o.bottom());
            else if (o.bottom() >= vis.bottom())
                vis.setBottom(o.top());
        }
        if (vis.isEmpty()) return QRectF();
    }
    return vis;
}

QRectF trimmedPart(QRectF vis, const std::vector<QRectF> &occluders) {
    while (!vis.isEmpty()) {
        const QRectF next = visiblePart(vis, occluders);
        if (next == vis) return vis;
        vis = next;
    }
    return QRectF();
}

// The parts of the occluders inside `vis`, those stacked edge to edge with the same
// left and right (a table's rows) joined into one rectangle each.
std::vector<QRectF> joinedRuns(const QRectF &vis, const std::vector<QRectF> &occluders) {
    std::vector<QRectF> runs;
    for (const QRectF &o : occluders)
        if (o.intersects(vis)) runs.push_back(o & vis);
    std::sort(runs.begin(), runs.end(), [](const QRectF &a, const QRectF &b) {
        if (a.left() != b.left()) return a.left() < b.left();
        if (a.right() != b.right()) return a.right() < b.right();
        return a.top() < b.top();
    });
    size_t n = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (n > 0 && runs[n - 1].left() == runs[i].left() && runs[n - 1].right() == runs[i].right() &&
            runs[i].top() <= runs[n - 1].bottom())
            runs[n - 1].setBottom(std::max(runs[n - 1].bottom(), runs[i].bottom()));
        else
            runs[n++] = runs[i];
    }
    runs.resize(n);
    return runs;
}

// What the occluders together leave of `vis`, trimmed until nothing changes (a run
// of rows in any order trims it row by row, and rows that stop short of one of its
// sides, as on a screen sliding at a fraction of a pixel, trim it as one block);
// empty when they cover it all.
QRectF uncoveredPart(QRectF vis, const std::vector<QRectF> &occluders) {
    vis = trimmedPart(vis, occluders);
    if (vis.isEmpty()) return vis;
    return trimmedPart(vis, joinedRuns(vis, occluders));
}

// A background left in more than one piece (a toolbar's strip above the rows and a
// sliver between two of them) is painted piece by piece when they are a few and
// together much less than the whole.
constexpr int kMaxPieces = 6;
constexpr double kMinPiecedArea = 64 * 64;

// The whole device pixels of `vis` the occluders leave, when they are a few pieces
// much smaller than `vis` together; empty to paint `vis` whole. Occluders are whole
// pixels, so the pieces hold every pixel of `vis` they leave, and only those.
std::vector<QRect> uncoveredPieces(const QRectF &vis, const std::vector<QRectF> &occluders) {
    const int x1 = int(std::floor(vis.left())), y1 = int(std::floor(vis.top()));
    const QRect all(x1, y1, int(std::ceil(vis.right())) - x1, int(std::ceil(vis.bottom())) - y1);
    if (all.isEmpty()) return {};
    QRegion left(all);
    for (const QRectF &o : occluders)
        if (o.intersects(vis)) left -= o.toRect();
    if (left.rectCount() > kMaxPieces) return {};
    double area = 0;
    for (const QRect &r : left)
        area += double(r.width()) * r.height();
    if (area > 0.75 * double(all.width()) * all.height()) return {};
    return std::vector<QRect>(left.begin(), left.end());
}

// The two parts an occluder leaves of `vis` when it lies across its middle, each
// trimmed by the others (either may be empty); nothing when no occluder does.
std::optional<std::pair<QRectF, QRectF>> splitAround(const QRectF &vis,
                                                     const std::vector<QRectF> &occluders) {
    for (const QRectF &o : occluders) {
        QRectF a, b;
        if (o.left() <= vis.left() && o.right() >= vis.right() && o.top() > vis.top() &&
            o.bottom() < vis.bottom()) {
            a = QRectF(QPointF(vis.left(), vis.top()), QPointF(vis.right(), o.top()));
            b = QRectF(QPointF(vis.left(), o.bottom()), QPointF(vis.right(), vis.bottom()));
        } else if (o.top() <= vis.top() && o.bottom() >= vis.bottom() && o.left() > vis.left() &&
                   o.right() < vis.right()) {
            a = QRectF(QPointF(vis.left(), vis.top()), QPointF(o.left(), vis.bottom()));
            b = QRectF(QPointF(o.right(), vis.top()), QPointF(vis.right(), vis.bottom()));
        } else {
            continue;
        }
        return std::pair(visiblePart(a, occluders), visiblePart(b, occluders));
    }
    return std::nullopt;
}

void composeBodyIn(QPainter &p, View &view, Occlusion &occ, const std::optional<QRectF> &reach,
                   const std::optional<QRect> &corner = std::nullopt);

// A view that clips to rounded corners, composed into an image on whole device
// pixels: everything through a square clip (a plain copy for a picture), then the
// four corner squares put back as they were and composed again through the rounded
// clip. Each pixel then gets what one pass through the rounded clip gives it, while
// only the corners take the rounded clip's slow path. Answers false to compose the
// usual way.
bool composeWithCornerPieces(QPainter &p, View &view, Occlusion &occ, const std::optional<QRectF> &reach) {
    const Layer &layer = view.layer();
    const double radius = layer.cornerRadius();
    if (gCornerPass || !layer.masksToBounds() || radius <= 0) return false;
    QPaintDevice *device = p.device();
    if (!device || device->devType() != QInternal::Image || p.viewTransformEnabled()) return false;
    QImage &image = *static_cast<QImage *>(device);
    if (image.depth() < 8 || image.depth() % 8 != 0) return false;
    const QTransform t = p.transform();
    if (!axisAligned(t) || t.m11() == 0 || t.m22() == 0) return false;
    const Rect f = view.presentationFrame();
    const QRectF d = t.mapRect(QRectF(0, 0, f.width(), f.height()));
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    if (!whole(d.left()) || !whole(d.top()) || !whole(d.right()) || !whole(d.bottom())) return false;
    const QRect frame(int(std::round(d.left())), int(std::round(d.top())), int(std::round(d.width())),
                      int(std::round(d.height())));
    // The rounded edge stays inside these squares, a pixel to spare.
    const int kx = int(std::ceil(radius * std::abs(t.m11()))) + 1;
    const int ky = int(std::ceil(radius * std::abs(t.m22()))) + 1;
    if (2 * kx >= frame.width() || 2 * ky >= frame.height()) return false;
    const std::array<QRect, 4> corners = {QRect(frame.left(), frame.top(), kx, ky) & image.rect(),
                                          QRect(frame.right() - kx + 1, frame.top(), kx, ky) & image.rect(),
                                          QRect(frame.left(), frame.bottom() - ky + 1, kx, ky) & image.rect(),
                                          QRect(frame.right() - kx + 1, frame.bottom() - ky + 1, kx, ky) &
                                              image.rect()};
    std::array<QImage, 4> before;
    for (size_t i = 0; i < corners.size(); ++i)
        if (!corners[i].isEmpty()) before[i] = image.copy(corners[i]);

    composeBodyIn(p, view, occ, reach, QRect());

    // Written straight into the painted image (never detached), whatever the clip.
    const int bytes = image.depth() / 8;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QRect &c = corners[i];
        if (c.isEmpty()) continue;
        for (int y = 0; y < c.height(); ++y)
            std::memcpy(const_cast<uchar *>(image.constScanLine(c.top() + y)) + c.left() * bytes,
                        before[i].constScanLine(y), size_t(c.width() * bytes));
    }
    ++gCornerPass;
    for (const QRect &c : corners) {
        if (c.isEmpty()) continue;
        p.save();
        composeBodyIn(p, view, occ, reach, c);
        p.restore();
    }
    --gCornerPass;
    return true;
}

// Where a layer's stand-alone sublayers and theirs can paint, in its coordinates.
QRectF sublayersExtent(const Layer &l) {
    QRectF r;
    for (const auto &sub : l.sublayers()) {
        if (sub->isHidden()) continue;
        const Rect f = sub->frame();
        r |= placed(QTransform(), f, *sub)
                 .mapRect(QRectF(0, 0, f.width(), f.height()) | sublayersExtent(*sub));
    }
    return r;
}

// Where a view and its subtree can paint, in its frame's coordinates (before its
// own placement): its frame, what its contents and sublayers reach beyond it, and
// its subviews' reach, unless it clips.
QRectF subtreeExtent(const View &v) {
    const Layer &l = v.layer();
    const Rect f = v.presentationFrame();
    QRectF r(0, 0, f.width(), f.height());
    if (l.masksToBounds()) return r;
    for (const ImageRef &c : {l.contents(), l.crossfadeFrom()})
        if (c)
            r |= gravityRect(l.contentsGravity(), QSizeF(c->size().width, c->size().height), f.width(),
                             f.height());
    r |= sublayersExtent(l);
    const Rect b = v.bounds();
    const QTransform shift = QTransform::fromTranslate(-b.x(), -b.y());
    for (const auto &s : v.subviews()) {
        if (s->isHidden() || s->layer().presentationOpacity() <= 0) continue;
        r |= placed(shift, s->presentationFrame(), s->layer()).mapRect(subtreeExtent(*s));
    }
    return r;
}

// The pixels of a dropped moving-subtree picture are kept for the next one. A
// screen's picture is megabytes, and memory fresh from the system is faulted in page
// by page while the picture is cleared: that made a slide's first frame take several
// milliseconds (ten on some virtual machines), where clearing kept memory takes a
// fraction of one. One block is kept, the largest given back up to a bound; a picture
// takes it when it fits. A block comes back from whatever thread drops the last
// reference to its picture.
class GroupBufferPool {
public:
    static constexpr size_t kHeader = 64; // the block's size, then the pixels at malloc's alignment
    // A column on a tall screen at scale 2; what is kept stays kept.
    static constexpr size_t kMaxKeptBytes = size_t(16) << 20;

    static GroupBufferPool &shared() {
        // Never destroyed: a picture may be dropped while exit handlers run.
        static auto *pool = new GroupBufferPool;
        return *pool;
    }

    // A cleared picture of `size` in a kept block when one fits, else in a new one.
    QImage image(const QSize &size) {
        const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
        const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
        void *block = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (spare_ && spareBytes_ >= bytes) block = std::exchange(spare_, nullptr);
        }
        if (!block) {
            block = std::malloc(kHeader + bytes);
            if (!block) return QImage();
            *static_cast<size_t *>(block) = bytes;
        }
        QImage img(static_cast<uchar *>(block) + kHeader, size.width(), size.height(), bytesPerLine,
                   QImage::Format_ARGB32_Premultiplied, &GroupBufferPool::giveBack, block);
        if (img.isNull()) {
            // Refused sizes never reach the clean-up function.
            std::free(block);
            return img;
        }
        img.fill(Qt::transparent);
        return img;
    }

private:
    static void giveBack(void *block) {
        GroupBufferPool &pool = shared();
        const size_t bytes = *static_cast<size_t *>(block);
        void *freed = block;
        {
            std::lock_guard<std::mutex> lock(pool.mutex_);
            if (bytes <= kMaxKeptBytes && (!pool.spare_ || pool.spareBytes_ < bytes)) {
                freed = pool.spare_;
                pool.spare_ = block;
                pool.spareBytes_ = bytes;
            }
        }
        std::free(freed);
    }

    std::mutex mutex_;
    void *spare_ = nullptr;
    size_t spareBytes_ = 0;
};

// A view with subviews that moves as a whole (a screen sliding in, a row's preview
// following the fingers) while nothing inside it changes is composed once into a
// picture of its device pixels, and that picture is copied on the next frames in
// place of walking and culling the subtree again. It is made at the fraction of a
// device pixel the view stood at and copied to the whole pixel nearest to where it
// stands, so a frame at other fractions is off by less than half a pixel; at whole
// pixels it is used only when it was made there too, so a view at rest is composed
// exactly. Any change inside (a redraw, a subview, a frame, hiding, an opacity)
// drops it, and so does a frame where the view did not move. `p` maps the view's
// frame coordinates to the device. Answers false to compose the usual way.
bool composeGroup(QPainter &p, View &view) {
    if (gCornerPass || gGroupPass || view.subviews().empty()) return false;
    Layer::GroupContents &g = view.layer().groupContents();
    const QTransform t = p.transform();
    const uint64_t changes = view.subtreeChangeCount();
    const bool eligible = p.opacity() >= 1 && t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() < 0 &&
                          p.compositionMode() == QPainter::CompositionMode_SourceOver;
    const bool moved = eligible && g.seen && g.changes == changes && g.transform.m11() == t.m11() &&
                       g.transform.m22() == t.m22() &&
                       (g.transform.dx() != t.dx() || g.transform.dy() != t.dy());
    g.seen = eligible;
    g.changes = changes;
    g.transform = t;
    if (!moved) {
        g.image = QImage();
        return false;
    }
    const double ix = std::floor(t.dx()), iy = std::floor(t.dy());
    const QPointF fraction(t.dx() - ix, t.dy() - iy);
    if (!g.image.isNull()) {
        // At whole pixels only a picture made at whole pixels is the same as composing.
        const auto whole = [](double v) { return std::abs(v) < 1e-9; };
        if ((whole(fraction.x()) && !whole(g.fraction.x())) ||
            (whole(fraction.y()) && !whole(g.fraction.y()))) {
            g.image = QImage();
            return false;
        }
    }
    if (g.image.isNull()) {
        const QTransform made = t * QTransform::fromTranslate(-ix, -iy);
        const QRectF reach = made.mapRect(subtreeExtent(view));
        const QRect box(QPoint(int(std::floor(reach.left())), int(std::floor(reach.top()))),
                        QPoint(int(std::ceil(reach.right())) - 1, int(std::ceil(reach.bottom())) - 1));
        if (box.isEmpty() || double(box.width()) * box.height() > kMaxPreparedPixels) return false;
        // A picture many times the target's size (a long table's content, of which a
        // window shows a screenful) costs more to fill at each change inside than the
        // walk it saves.
        if (const QPaintDevice *device = p.device()) {
            const double ratio = std::max(1.0, device->devicePixelRatio());
            const double target = device->width() * ratio * device->height() * ratio;
            if (double(box.width()) * box.height() > kMaxGroupToTargetArea * target) return false;
        }
        QImage img = GroupBufferPool::shared().image(box.size());
        if (img.isNull()) return false;
        QPainter q(&img);
        q.setRenderHints(p.renderHints());
        q.setTransform(made * QTransform::fromTranslate(-box.left(), -box.top()));
        Occlusion occ;
        ++gGroupPass;
        composeBodyIn(q, view, occ, QRectF(img.rect()));
        --gGroupPass;
        q.end();
        // What is opaque for sure (its own opaque background or bitmap, as a row's, or
        // the largest of what its subviews cover) is copied; nothing drawn over an
        // opaque pixel clears it.
        std::vector<QRectF> covered;
        const Rect f = view.presentationFrame();
        if (const QRectF own = opaquePixels(view, QTransform::fromTranslate(-f.x(), -f.y()) * made, f,
                                            made.mapRect(QRectF(0, 0, f.width(), f.height())), std::nullopt);
            !own.isEmpty())
            covered.push_back(own);
        const Rect b = view.bounds();
        const QTransform inside = QTransform::fromTranslate(-b.x(), -b.y()) * made;
        const std::optional<QRectF> clip =
            view.layer().masksToBounds()
                ? std::optional<QRectF>(made.mapRect(QRectF(0, 0, f.width(), f.height())))
                : std::nullopt;
        for (const auto &sub : view.subviews())
            gatherOccluders(*sub, inside, clip, kOccluderDepth, covered, kMaxOccludersPerLevel);
        QRect opaque;
        // Rows stacked edge to edge count as one block.
        for (const QRectF &c : joinedRuns(QRectF(box), covered)) {
            const QRect r = c.toAlignedRect().translated(-box.left(), -box.top()) & img.rect();
            if (double(r.width()) * r.height() > double(opaque.width()) * opaque.height()) opaque = r;
        }
        g.image = std::move(img);
        g.fraction = fraction;
        g.box = box;
        g.opaque = opaque;
    }
    // The whole pixel that puts the picture nearest to where the view stands.
    const QPoint at(int(std::floor(t.dx() - g.fraction.x() + 0.5)) + g.box.left(),
                    int(std::floor(t.dy() - g.fraction.y() + 0.5)) + g.box.top());
    p.setTransform(QTransform());
    const QRect all = g.image.rect(), o = g.opaque;
    if (o.isEmpty()) {
        p.drawImage(at, g.image);
    } else {
        // The opaque part is a copy; the rest (a shadow beside it) is blended.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(at + o.topLeft(), g.image, o);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const std::array<QRect, 4> rest = {
            QRect(QPoint(0, 0), QPoint(o.left() - 1, all.bottom())),
            QRect(QPoint(o.right() + 1, 0), all.bottomRight()),
            QRect(QPoint(o.left(), 0), QPoint(o.right(), o.top() - 1)),
            QRect(QPoint(o.left(), o.bottom() + 1), QPoint(o.right(), all.bottom()))};
        for (const QRect &r : rest)
            if (!r.isEmpty()) p.drawImage(at + r.topLeft(), g.image, r);
    }
    p.setTransform(t);
    ++gBlits;
    return true;
}

// Restores what composing a view changes: only its transform and opacity, unless
// it clips, which takes a full save of the painter.
class ViewState {
public:
    ViewState(QPainter &p, const QTransform &t, double opacity)
        : p_(p), transform_(p.transform()), opacity_(p.opacity()) {
        p.setTransform(t);
        p.setOpacity(opacity);
    }
    ~ViewState() {
        if (saved_) {
            p_.restore();
        } else {
            p_.setTransform(transform_);
            p_.setOpacity(opacity_);
        }
    }
    // Saves the painter as it was before the view's transform and opacity.
    void willClip() {
        if (saved_) return;
        const QTransform t = p_.transform();
        const double o = p_.opacity();
        p_.setTransform(transform_);
        p_.setOpacity(opacity_);
        p_.save();
        p_.setTransform(t);
        p_.setOpacity(o);
        saved_ = true;
    }

private:
    QPainter &p_;
    const QTransform transform_;
    const double opacity_;
    bool saved_ = false;
};

// A leaf that draws only its bitmap, copied one to one, shows the part of it left
// by the occluders as a copy of that part of the bitmap: the same pixels as a copy
// through a clip to the part's whole pixels, without setting that clip. `p` maps the
// leaf's frame coordinates to the device. Answers false to draw it the usual way.
bool copyLeafPart(QPainter &p, const View &view, const Rect &f, const QRectF &part) {
    const Layer &l = view.layer();
    const ImageRef c = l.contents();
    const QColor bg = view.presentationBackgroundColor();
    if (!c || (bg.isValid() && bg.alpha() > 0) || l.crossfadeFrom() || !l.sublayers().empty() ||
        l.cornerRadius() > 0 || l.masksToBounds() || l.hasBorderOrShadow() ||
        l.contentsGravity() != ContentsGravity::Resize || p.opacity() < 1)
        return false;
    const QImage &q = c->qimage();
    const QTransform saved = p.transform();
    const auto exact = exactBlitRect(saved, QRectF(0, 0, f.width(), f.height()), q);
    if (!exact) return false;
    const int x1 = int(std::floor(part.left())), y1 = int(std::floor(part.top()));
    const QRect target =
        *exact & QRect(x1, y1, int(std::ceil(part.right())) - x1, int(std::ceil(part.bottom())) - y1);
    if (!target.isEmpty()) {
        p.setTransform(QTransform());
        p.drawImage(target.topLeft(), q,
                    QRect(target.x() - exact->x(), q.height() - exact->height() + target.y() - exact->y(),
                          target.width(), target.height()));
        p.setTransform(saved);
    }
    ++gBlits;
    return true;
}

void composeViewIn(QPainter &p, View &view, Occlusion &occ, std::optional<QRectF> reach) {
    if (view.isHidden()) return;
    const Layer &layer = view.layer();
    if (layer.presentationOpacity() <= 0) return;
    const Rect f = view.presentationFrame();
    const QTransform t = placed(p.transform(), f, layer);
    ViewState state(p, t, p.opacity() * layer.presentationOpacity());
    if (layer.masksToBounds()) state.willClip();
    if (axisAligned(t)) {
        const QRectF own = t.mapRect(QRectF(0, 0, f.width(), f.height()));
        // A leaf paints inside its frame: its background and contents fitted to it,
        // and no shadow outside it.
        const bool leaf = view.subviews().empty() && layer.sublayers().empty() && !layer.hasShadow() &&
                          (!layer.contents() || layer.contentsGravity() == ContentsGravity::Resize) &&
                          !layer.crossfadeFrom();
        if (layer.masksToBounds() || leaf) reach = reach ? (*reach & own) : own;
        if (reach && reach->isEmpty()) return; // wholly outside what its clipping ancestors show
        if (reach && !occ.occluders.empty()) {
            const QRectF vis = visiblePart(*reach, occ.occluders);
            if (vis.isEmpty()) return;
            // A leaf split in two by a band across it (a backdrop behind a growing
            // panel) paints the two parts.
            if (const auto parts = leaf ? splitAround(vis, occ.occluders) : std::nullopt) {
                for (const QRectF &part : {parts->first, parts->second}) {
                    if (part.isEmpty() || copyLeafPart(p, view, f, part)) continue;
                    p.save();
                    clipToPixels(p, part);
                    composeBodyIn(p, view, occ, part);
                    p.restore();
                }
                return;
            }
            if (vis != *reach) {
                if (leaf && copyLeafPart(p, view, f, vis)) return;
                state.willClip();
                clipToPixels(p, vis);
                reach = vis;
            }
        }
    } else {
        reach.reset();
    }
    if (composeWithCornerPieces(p, view, occ, reach)) return;
    if (composeGroup(p, view)) return;
    composeBodyIn(p, view, occ, reach);
}

void composeBodyIn(QPainter &p, View &view, Occlusion &occ, const std::optional<QRectF> &reach,
                   const std::optional<QRect> &corner) {
    const Layer &layer = view.layer();
    const Rect f = view.presentationFrame();
    const QColor background = view.presentationBackgroundColor();
    const auto &subs = view.subviews();
    if (subs.empty()) {
        drawLayerSelf(p, layer, f.width(), f.height(), background, std::nullopt, corner);
        return;
    }
    const QTransform own = p.transform();
    const Rect b = view.bounds();
    QTransform t = own;
    if (b.x() != 0 || b.y() != 0) t.translate(-b.x(), -b.y());
    const bool anyZ =
        std::any_of(subs.begin(), subs.end(), [](const ViewRef &s) { return s->layer().zPosition() != 0; });
    std::vector<ViewRef> sorted;
    if (anyZ) {
        sorted = subs;
        std::stable_sort(sorted.begin(), sorted.end(), [](const ViewRef &a, const ViewRef &b) {
            return a->layer().zPosition() < b->layer().zPosition();
        });
    }
    const std::vector<ViewRef> &ordered = anyZ ? sorted : subs;
    const size_t base = occ.occluders.size();
    // Back to front: what the subviews after each one cover (kept only at full opacity).
    std::vector<size_t> coveredUpTo;
    // The view's own background and contents count too when they stay inside its frame.
    const bool paintsSelf = (background.isValid() && background.alpha() > 0) || layer.contents();
    const bool selfInFrame =
        layer.contentsGravity() == ContentsGravity::Resize || (!layer.contents() && !layer.crossfadeFrom());
    if ((ordered.size() > 1 || (paintsSelf && selfInFrame)) && p.opacity() >= 1 && axisAligned(t)) {
        coveredUpTo.resize(ordered.size());
        const size_t limit = base + kMaxOccludersPerLevel;
        for (size_t i = ordered.size(); i-- > 0;) {
            coveredUpTo[i] = occ.occluders.size();
            gatherOccluders(*ordered[i], t, reach, kOccluderDepth, occ.occluders, limit);
        }
    }
    // Only what the subviews leave of the view's own background and contents is painted.
    std::optional<QRectF> visible;
    std::vector<QRect> pieces;
    if (paintsSelf && selfInFrame && occ.occluders.size() > base) {
        QRectF mine = own.mapRect(QRectF(0, 0, f.width(), f.height()));
        if (reach) mine &= *reach;
        const QRectF left = uncoveredPart(mine, occ.occluders);
        if (left != mine) visible = left;
        if (left.width() * left.height() >= kMinPiecedArea) pieces = uncoveredPieces(left, occ.occluders);
    }
    drawLayerSelf(p, layer, f.width(), f.height(), background, visible, corner,
                  pieces.empty() ? nullptr : &pieces);
    if (b.x() != 0 || b.y() != 0) p.translate(-b.x(), -b.y());
    for (size_t i = 0; i < ordered.size(); ++i) {
        occ.occluders.resize(coveredUpTo.empty() ? base : coveredUpTo[i]);
        composeViewIn(p, *ordered[i], occ, reach);
    }
    occ.occluders.resize(base);
}
} // namespace

uint64_t Compositor::blitCount() {
    return gBlits.load();
}

void Compositor::composeLayer(QPainter &p, const Layer &layer) {
    if (layer.isHidden() || layer.presentationOpacity() <= 0) return;
    p.save();
    p.setTransform(placed(p.transform(), layer.frame(), layer));
    p.setOpacity(p.opacity() * layer.presentationOpacity());
    drawLayerSelf(p, layer, layer.frame().width(), layer.frame().height(), layer.backgroundColor());
    p.restore();
}

void Compositor::composeView(QPainter &p, View &view) {
    Occlusion occ;
    composeViewIn(p, view, occ, std::nullopt);
}

void Compositor::composeBody(QPainter &p, View &view) {
    Occlusion occ;
    composeBodyIn(p, view, occ, std::nullopt);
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
