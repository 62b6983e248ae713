/*
 * Turns files, encoded bytes or drawing closures into premultiplied bitmaps, derives new images
 * from them and paints them into y-up point coordinates. Named lookups go through a process-wide
 * cache first and then a list of folders, both guarded by one mutex that is released while files
 * are read. The deriving methods work in pixels, multiplying their point arguments by the scale,
 * and hand that scale on to the result. Painting moves the origin to the target's top-left and
 * flips y, so source and target rectangles both run downwards.
 */
#include "Image.h"

#include "DrawingContext.h"
#include "ShadowRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace toolkit {

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {
// Guards both the cache and the search paths; the accessors below don't lock, so callers must hold
// it for as long as they use the returned reference.
std::mutex gCacheMutex;
QHash<QString, ImageRef> &cache() {
    // Allocated once and never freed, so lookups made while other statics are being destroyed at
    // exit still find a live table.
    static auto &c = *new QHash<QString, ImageRef>;
    return c;
}

QStringList &searchPaths() {
    static auto &p =
        *new QStringList{QStringLiteral(":/"), QStringLiteral(":/images/"), QStringLiteral(":/resources/")};
    return p;
}

ImageRef loadResource(const QString &name) {
    QString base = name;
    if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) base.chop(4);
    // Names are relative: no way up or out of the resource folders.
    if (base.startsWith(QLatin1Char('/')) || base.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return nullptr;
    QStringList prefixes;
    {
        std::lock_guard lock(gCacheMutex);
        // A copy is taken so that the file access below runs without the lock and a folder added
        // meanwhile can't disturb the loop.
        prefixes = searchPaths();
    }
    for (const QString &prefix : prefixes) {
        const QString stem = prefix + base;
        for (const auto &[suffix, scale] :
             {std::pair{"@2x.png", 2.0}, std::pair{".png", 1.0}, std::pair{"", 1.0}}) {
            const QString path = stem + QLatin1String(suffix);
            if (!QFile::exists(path)) continue;
            QImage img(path);
            // A file that exists but can't be decoded doesn't end the search; the next suffix or
            // folder is tried.
            if (img.isNull()) continue;
            return std::make_shared<Image>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
        }
    }
    return nullptr;
}
} // namespace

// A scale that is zero, negative or NaN becomes 1, since other methods divide by it.
Image::Image(QImage image, double scale) : image_(std::move(image)), scale_(scale > 0 ? scale : 1.0) {
    // The scale is ours: Qt gives "@2x" files a device pixel ratio, which would make
    // QPainter draw them at half size wherever they are drawn at a point.
    if (image_.devicePixelRatio() != 1.0) image_.setDevicePixelRatio(1);
}

ImageRef Image::named(const QString &name) {
    if (name.isEmpty()) return nullptr;
    {
        std::lock_guard lock(gCacheMutex);
        auto it = cache().constFind(name);
        if (it != cache().constEnd()) return it.value();
    }
    // Loaded outside the lock; the first image stored for a name wins, so every
    // caller gets the same object.
    ImageRef loaded = loadResource(name);
    // Misses aren't cached, so a name can still resolve after a folder is added or an image
    // registered, at the price of a new file search on each call.
    if (!loaded) return nullptr;
    std::lock_guard lock(gCacheMutex);
    // Another thread may have stored the name while this one was loading; its image is returned
    // and ours is dropped.
    auto it = cache().constFind(name);
    if (it != cache().constEnd()) return it.value();
    cache().insert(name, loaded);
    return loaded;
}

// The slash is needed because lookup simply joins folder and name. Names already cached keep their
// image even if the new folder has a file for them.
void Image::addSearchPath(const QString &folder) {
    std::lock_guard lock(gCacheMutex);
    searchPaths().append(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Replaces any cached image, and so takes precedence over files of that name. A null image removes
// the entry, and the next lookup searches the folders again; images already handed out stay valid
// through their shared pointers.
void Image::registerNamed(const QString &name, ImageRef image) {
    std::lock_guard lock(gCacheMutex);
    if (image)
        cache().insert(name, std::move(image));
    else
        cache().remove(name);
}

ImageRef Image::fromData(const QByteArray &data, double scale) {
    QImage img;
    if (!img.loadFromData(data)) return nullptr;
    return std::make_shared<Image>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
}

ImageRef Image::draw(Size size, double scale,
                     const std::function<void(DrawingContext &, const Rect &)> &drawing) {
    // Rounded up so that a partial pixel isn't cut off, and at least 1 because a QImage without
    // pixels is null and can't be painted on. A width of 10.3 points at scale 2 gives 21 pixels,
    // so the result's size() reports 10.5.
    const int w = std::max(1, int(std::ceil(size.width * scale)));
    const int h = std::max(1, int(std::ceil(size.height * scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        // The height passed is that of the rounded-up bitmap in points, not size.height. The block
        // ends the painter before the bitmap is moved into the result.
        DrawingContext::setUpYUp(p, h / scale, scale);
        DrawingContext ctx(p, scale);
        DrawingContext::Scope scope(ctx);
        drawing(ctx, Rect(0, 0, size.width, size.height));
    }
    return std::make_shared<Image>(std::move(img), scale);
}

Size Image::size() const {
    return Size(image_.width() / scale_, image_.height() / scale_);
}

// The pixels are shared with this image through QImage's implicit sharing. Caps belong to this
// copy alone: cropping, rounding or any other derivation from it gives an image without caps.
ImageRef Image::stretchable(double leftCap, double topCap) const {
    auto copy = std::make_shared<Image>(image_, scale_);
    copy->leftCap_ = std::max(0.0, leftCap);
    copy->topCap_ = std::max(0.0, topCap);
    return copy;
}

// With 100 pixel rows at scale 2 (50 points), a rectangle from y 10 to 30 starts at pixel row (50
// - 30) * 2 = 40 and is 40 rows high. Parts beyond the image are cut off, so the result may be
// smaller than asked; null when nothing is left.
ImageRef Image::cropped(const Rect &rect) const {
    // y-up points to y-down pixels.
    const QRect px(int(std::round(rect.minX() * scale_)),
                   int(std::round((size().height - rect.maxY()) * scale_)),
                   int(std::round(rect.width() * scale_)), int(std::round(rect.height() * scale_)));
    const QRect clipped = px.intersected(image_.rect());
    if (clipped.isEmpty()) return nullptr;
    return std::make_shared<Image>(image_.copy(clipped), scale_);
}

ImageRef Image::thumbnail(double side) const {
    if (image_.isNull() || side <= 0) return nullptr;
    // The shorter side sets the square: 300 x 200 pixels keeps the 200 columns from 50 on. A
    // smaller source is scaled up.
    const int s = std::min(image_.width(), image_.height());
    const QImage square = image_.copy((image_.width() - s) / 2, (image_.height() - s) / 2, s, s);
    const int px = std::max(1, int(std::round(side * scale_)));
    return std::make_shared<Image>(square.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                   scale_);
}

ImageRef Image::rounded(double radius) const {
    if (image_.isNull()) return nullptr;
    QImage out(image_.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), radius * scale_, radius * scale_);
    p.setClipPath(path);
    p.drawImage(0, 0, image_);
    // The painter must let go of the bitmap before it is moved away.
    p.end();
    return std::make_shared<Image>(std::move(out), scale_);
}

ImageRef Image::innerShadow(const QColor &fill, const QColor &shadowColor, Point offset, double blur) const {
    if (image_.isNull()) return nullptr;
    const QImage shape = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The inverse of the shape, blurred and moved, tinted, then kept inside the shape.
    QImage inverse(shape.size(), QImage::Format_ARGB32_Premultiplied);
    inverse.fill(Qt::black);
    {
        QPainter p(&inverse);
        // Erases the black where the shape is opaque, leaving alpha only outside it;
        // half-transparent edges leave a matching half.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawImage(0, 0, shape);
    }
    // Pad so that the blur sees "outside" beyond the edges.
    const int pad = int(std::ceil(blur * scale_)) +
                    int(std::ceil(std::max(std::fabs(offset.x), std::fabs(offset.y)) * scale_)) + 2;
    // Without this opaque border, a shape that reaches the bitmap's edge would get no shadow
    // there. Blur 3 and offset (0, -1) at scale 2 give 6 + 2 + 2 = 10 pixels on each side.
    QImage padded(shape.width() + 2 * pad, shape.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::black);
    {
        QPainter p(&padded);
        // Source mode copies the transparent pixels too; normal blending would leave the black
        // showing through the hole.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(pad, pad, inverse);
    }
    ShadowRenderer::blurAlpha(padded, int(std::ceil(blur * scale_)));
    QImage out(shape.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.fillRect(out.rect(), fill);
    QImage tinted = padded;
    {
        QPainter tp(&tinted);
        // Keeps the blurred alpha and replaces the black with the shadow colour.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), shadowColor);
    }
    // Undoes the padding and applies the offset, with y negated because pixels run downwards: (0,
    // -1) at scale 2 moves the mask down 2 pixels, so the shadow shows along the shape's inner top
    // edge.
    p.drawImage(QPointF(-pad + offset.x * scale_, -pad - offset.y * scale_), tinted);
    // Cuts both the fill and the shadow to the shape's alpha, so soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, shape);
    p.end();
    return std::make_shared<Image>(std::move(out), scale_);
}

void Image::paint(QPainter &painter, const Rect &rect) const {
    if (image_.isNull()) return;
    painter.save();
    painter.translate(rect.minX(), rect.maxY());
    painter.scale(1, -1); // local y-down, origin at the rectangle's top-left
    const double w = rect.width(), h = rect.height();
    if (!isStretchable()) {
        painter.drawImage(QRectF(0, 0, w, h), image_);
        painter.restore();
        return;
    }
    // Source caps in pixels; the middle is one point wide (or tall) and stretches.
    const double sw = image_.width(), sh = image_.height();
    const double l = std::min(leftCap_ * scale_, sw), t = std::min(topCap_ * scale_, sh);
    // Without a cap on an axis, the whole length stretches and the far part is empty. A 30-pixel
    // width at scale 2 with a left cap of 7 points splits into 14, 2 and 14 pixels.
    const double midW = leftCap_ > 0 ? std::min(scale_, sw - l) : sw - l;
    const double midH = topCap_ > 0 ? std::min(scale_, sh - t) : sh - t;
    const double r = std::max(0.0, sw - l - midW), b = std::max(0.0, sh - t - midH);
    const double dl = l / scale_, dt = t / scale_, dr = r / scale_, db = b / scale_;
    const double xs[4] = {0, l, l + midW, sw}, ys[4] = {0, t, t + midH, sh};
    // The far cap's start never precedes the near cap's end. With caps of 7 points each in a width
    // of 10, the middle collapses at 7 and the far cap is squeezed into the last 3 points.
    const double xd[4] = {0, dl, std::max(dl, w - dr), w}, yd[4] = {0, dt, std::max(dt, h - db), h};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRectF src(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            const QRectF dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
            if (src.isEmpty() || dst.isEmpty()) continue;
            painter.drawImage(dst, image_, src);
        }
    painter.restore();
}

void Image::paint(QPainter &painter, const Rect &rect, const foundation::EdgeInsets &insets) const {
    if (image_.isNull() || rect.isEmpty()) return;
    painter.save();
    painter.translate(rect.minX(), rect.maxY());
    painter.scale(1, -1); // local y-down, origin at the rectangle's top-left
    const double w = rect.width(), h = rect.height();
    const double sw = image_.width(), sh = image_.height();
    // Source insets in pixels, never overlapping; destination insets shrink with a small target.
    const double l = std::min(insets.left * scale_, sw), r = std::min(insets.right * scale_, sw - l);
    const double t = std::min(insets.top * scale_, sh), b = std::min(insets.bottom * scale_, sh - t);
    // Insets of 10 points each at scale 2 are 40 pixels together; a target 10 points wide offers
    // 20, so fx is 0.5 and each side gets 5 points. Zero insets skip the division.
    const double fx = std::min(1.0, (l + r) > 0 ? w * scale_ / (l + r) : 1.0);
    const double fy = std::min(1.0, (t + b) > 0 ? h * scale_ / (t + b) : 1.0);
    const double dl = l * fx / scale_, dr = r * fx / scale_, dt = t * fy / scale_, db = b * fy / scale_;
    // Unlike the cap version, everything between the insets stretches, not just one point.
    const double xs[4] = {0, l, sw - r, sw}, ys[4] = {0, t, sh - b, sh};
    const double xd[4] = {0, dl, w - dr, w}, yd[4] = {0, dt, h - db, h};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRectF src(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            const QRectF dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) continue;
            painter.drawImage(dst, image_, src);
        }
    painter.restore();
}

void Image::drawInRect(DrawingContext &ctx, const Rect &rect, const foundation::EdgeInsets &insets) const {
    if (image_.isNull()) return;
    ctx.painter().save();
    paint(ctx.painter(), rect, insets);
    ctx.painter().restore();
}

void Image::drawInRect(DrawingContext &ctx, const Rect &rect, BlendMode mode, double alpha) const {
    ctx.drawImage(*this, rect, mode, alpha);
}

// Only pixels are written, not scale or caps: 40 pixels at scale 2 come back from fromData as 40
// points, not 20, unless the scale is passed again.
QByteArray Image::pngData() const {
    if (image_.isNull()) return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!image_.save(&buf, "PNG")) return {};
    return out;
}

} // namespace toolkit
