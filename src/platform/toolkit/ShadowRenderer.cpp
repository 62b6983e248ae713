/*
 * Builds a shadow as coverage first and colour last. paint maps the user bounds to device pixels,
 * lets the caller's closure draw into a mask of that size, and passes the mask to blurAlpha, which
 * averages the alpha values through repeated boxPass runs over an integer array. The blurred mask
 * is then filled with the shadow colour and drawn at the shifted position. Nothing is kept between
 * calls, and the caller must draw the original afterwards for the shadow to lie beneath it.
 */
#include "ShadowRenderer.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit {

namespace {
void boxPass(std::vector<int> &a, int w, int h, int r, bool horizontal) {
    std::vector<int> out(a.size());
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> int & { return horizontal ? a[l * w + i] : a[i * w + l]; };
        long sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < n) ? at(i) : 0;
        for (int i = 0; i < n; ++i) {
            (horizontal ? out[l * w + i] : out[i * w + l]) = int(sum / (2 * r + 1));
            const int add = i + r + 1, sub = i - r;
            if (add < n) sum += at(add);
            if (sub >= 0) sum -= at(sub);
        }
    }
    // Results go to a second array because the running sum still needs the unblurred values behind
    // it.
    a.swap(out);
}
} // namespace

void ShadowRenderer::blurAlpha(QImage &image, int radius) {
    if (radius <= 0) return;
    const int w = image.width(), h = image.height();
    std::vector<int> a(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[y * w + x] = qAlpha(line[x]);
    }
    // A radius of 1 would halve to 0 and blur nothing, hence the minimum of 1.
    const int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, w, h, r, true);
        boxPass(a, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int al = a[y * w + x];
            line[x] = qRgba(al, al, al, al); // premultiplied white of that coverage
        }
    }
}

void ShadowRenderer::paint(QPainter &painter, const foundation::Rect &userBounds, foundation::Point offset,
                           double blur, const QColor &color, double scale,
                           const std::function<void(QPainter &)> &draw) {
    const int blurPx = int(std::ceil(blur * scale));
    const QTransform world = painter.transform();
    const QRect dev =
        world.mapRect(QRectF(userBounds.minX(), userBounds.minY(), userBounds.width(), userBounds.height()))
            .toAlignedRect()
            .adjusted(-blurPx - 1, -blurPx - 1, blurPx + 1, blurPx + 1);
    // Empty areas and masks above 16,777,216 pixels get no shadow; the product is taken in 64 bits
    // so that it can't overflow.
    if (dev.width() <= 0 || dev.height() <= 0 || dev.width() * qint64(dev.height()) > 16 * 1024 * 1024)
        return;
    QImage mask(dev.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHints(painter.renderHints());
        // The translation comes after the world transform, so it shifts device pixels and puts
        // dev's corner at the mask's origin.
        mp.setTransform(world * QTransform::fromTranslate(-dev.x(), -dev.y()));
        mp.setFont(painter.font());
        mp.setPen(painter.pen());
        draw(mp);
    }
    blurAlpha(mask, blurPx);
    {
        QPainter tp(&mask);
        // SourceIn keeps the mask's alpha and replaces its colour, so whatever colours draw used
        // don't matter.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(mask.rect(), color);
    }
    painter.save();
    // dev is already in device pixels, so the user transform must not apply a second time.
    painter.resetTransform();
    // Offsets are in points with y up; the device grows downwards.
    painter.drawImage(QPointF(dev.x() + offset.x * scale, dev.y() - offset.y * scale), mask);
    painter.restore();
}

} // namespace toolkit
