/*
 * Turns a picture into one of two bitmaps: a rounded avatar or a framed square thumbnail. Both
 * wrap the source at scale 1, so that one point equals one source pixel, and then compose the
 * result in a drawing closure. The thumbnail first asks thumbGeometry for its crop and
 * destination, and takes the screen scale from mainScreenScale unless the caller passes one. That
 * remembered scale is the only state shared between threads.
 */
#include "PUIImageStyles.h"

#include "Dispatch.h"
#include "DrawingContext.h"
#include "Path.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::BlendMode;
using toolkit::DrawingContext;
using toolkit::Image;
using toolkit::ImageRef;
using toolkit::Path;

namespace {
// Atomic because the main thread writes it while styling threads read it.
std::atomic<double> gScreenScale{1.0};
}

double PUIImageStyles::mainScreenScale() {
    // Screens are queried only on the main thread and under a GUI application; any other call gets
    // the last stored value.
    if (foundation::dispatch::isMainThread() &&
        qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const double scale = screen->devicePixelRatio();
            gScreenScale.store(scale > 0 ? scale : 1.0);
        }
    }
    return gScreenScale.load();
}

ImageRef PUIImageStyles::macAvatarFromImage(const Image &image, double s) {
    // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
    if (image.isNull() || !(s > 0)) return nullptr;
    const double side = 50 * s;
    // The picture's pixels are the style's units: the bitmap is drawn at scale 1.
    const Image source(image.qimage(), 1.0);
    ImageRef thumb = source.thumbnail(side);
    if (!thumb) return nullptr;
    ImageRef roundedPicture = thumb->rounded(3 * s);
    if (!roundedPicture) return nullptr;
    // Only the shadow: the fill inside the shape stays transparent.
    ImageRef darkShadow = roundedPicture->innerShadow(Qt::transparent, Qt::black, Point(0, -s), 2 * s);
    ImageRef softShadow =
        roundedPicture->innerShadow(Qt::transparent, QColor(0, 0, 0, 51), Point(0, -s), 2 * s);

    // With s = 2 the bitmap is 100 pixels square. The white shape covers y 0 to 96 and the picture
    // y 2 to 98, so a 2-pixel white ledge shows below the picture, one pixel narrower on each
    // side.
    return Image::draw(Size(side, side), 1.0, [&](DrawingContext &ctx, const Rect &) {
        ctx.save();
        ctx.setFillColor(Qt::white);
        ctx.fillPath(Path::roundedRect(Rect(1, 0, side - 2, 48 * s), 3 * s));
        ctx.restore();

        const Rect picture(0, s, side, 48 * s);
        ctx.drawImage(*roundedPicture, picture);
        // The clip comes after the picture is drawn and confines both shadow layers to its rounded
        // shape. A shadow that could not be made is left out and the avatar is still returned.
        ctx.clipToPath(Path::roundedRect(picture, 3 * s));
        if (darkShadow) ctx.drawImage(*darkShadow, picture, BlendMode::Overlay);
        if (softShadow) ctx.drawImage(*softShadow, picture, BlendMode::SourceAtop);
    });
}

// A picture counts as large only when both sides exceed 56 pixels. A 200 × 100 picture is cropped
// to its middle square (50, 0, 100, 100) and fills the destination (4, 5, 56, 55). Square pictures
// take the second branch.
PUIImageStyles::ThumbGeometry PUIImageStyles::thumbGeometry(int pw, int ph) {
    const bool large = pw > 56 && ph > 56;
    Rect crop;
    if (pw > ph) {
        const double cw = large ? ph : 55;
        crop = Rect((pw - cw) / 2, 0, cw, ph);
    } else {
        const double ch = large ? pw : 56;
        crop = Rect(0, (ph - ch) / 2, pw, ch);
    }
    // A small picture is never cropped outside its own pixels.
    crop = crop.intersection(Rect(0, 0, pw, ph));

    Rect destination = Rect(0, 1, 64, 63).insetBy(4, 4);
    // A small picture keeps its short side at one point per pixel, centred. At 100 × 40 the height
    // stays 40 and y moves from 5 to 13. The short side is at most 56 here, so the shift is never
    // negative.
    if (!large) {
        if (pw > ph) {
            destination.origin.y += (56 - ph) / 2.0;
            destination.size.height = ph;
        } else {
            destination.origin.x += (56 - pw) / 2.0;
            destination.size.width = pw;
        }
    }
    return {crop, destination};
}

ImageRef PUIImageStyles::thumbFromPixels(const QImage &pixels) {
    // Pixels 128 wide give a scale of 2.
    if (pixels.isNull()) return nullptr;
    // The scale follows from the fixed side, so a copy read back from disk
    // shows at the size of the one styled in memory.
    return std::make_shared<Image>(pixels, pixels.width() / kThumbSide);
}

ImageRef PUIImageStyles::macThumbFromNSImage(const QImage &image) {
    return macThumbFromNSImage(image, mainScreenScale());
}

ImageRef PUIImageStyles::macThumbFromNSImage(const QImage &image, double scale) {
    if (image.isNull()) return nullptr;
    // An unusable scale, NaN included, falls back to 1 here instead of failing.
    if (!(scale > 0)) scale = 1;
    const ThumbGeometry geometry = thumbGeometry(image.width(), image.height());
    // Cropped in pixels: the picture wrapped at scale 1 has one point per pixel.
    const Image source(image, 1.0);
    ImageRef cropped = source.cropped(geometry.crop);

    const Rect frame(0, 1, kThumbSide, kThumbSide - 1);
    return Image::draw(Size(kThumbSide, kThumbSide), scale, [&](DrawingContext &ctx, const Rect &) {
        // The fills nest: grey from (1, 2), white one point further in, then the picture at (4,
        // 5), which leaves a one-point border and a white margin. The order matters, as each fill
        // covers the middle of the one before.
        ctx.fillRect(frame.insetBy(1, 1), QColor(187, 192, 195));
        ctx.fillRect(frame.insetBy(2, 2), Qt::white);
        if (cropped) ctx.drawImage(*cropped, geometry.destination);
        // One-point line at y 1, directly below the grey border, which starts at y 2.
        ctx.fillRect(Rect(2, 1, 64 - 4, 1), QColor(221, 224, 225));
    });
}
