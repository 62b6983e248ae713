#pragma once

// A picture with a scale: its size in points is its pixel size divided by the
// scale. Images are immutable once made, so they may be shared between threads.

#include "BlendMode.h"
#include "Geometry.h"
#include "Object.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

namespace toolkit {

class DrawingContext;
class Image;
using ImageRef = std::shared_ptr<const Image>;

class Image : public foundation::Object {
public:
    Image() = default;
    explicit Image(QImage image, double scale = 1.0);

    // A resource of the program by name ("toolbar-back-arrow.png", "PUIProgressHUD.bundle/success.png").
    // Looked up under ":/", ":/images/", ":/resources/" and the search paths, with and without ".png",
    // preferring an "@2x" variant. Thread-safe and cached: the same object for a name.
    // Null when no resource has that name.
    static ImageRef named(const QString &name);
    // A folder searched (after the Qt resources) for named images installed as files.
    static void addSearchPath(const QString &folder);
    // Tests and callers may add images to the name cache.
    static void registerNamed(const QString &name, ImageRef image);
    static ImageRef fromData(const QByteArray &data, double scale = 1.0);
    // A new image of `size` points at `scale`, drawn by the closure into a y-up
    // context covering (0, 0, size). Transparent unless the closure fills it.
    static ImageRef draw(foundation::Size size, double scale,
                         const std::function<void(DrawingContext &, const foundation::Rect &)> &drawing);

    bool isNull() const { return image_.isNull(); }
    const QImage &qimage() const { return image_; }
    double scale() const { return scale_; }
    foundation::Size size() const; // points

    // Stretchable images (a one-point middle stretches): caps in points.
    ImageRef stretchable(double leftCap, double topCap) const;
    double leftCapWidth() const { return leftCap_; }
    double topCapHeight() const { return topCap_; }
    bool isStretchable() const { return leftCap_ > 0 || topCap_ > 0; }

    // The part of the image inside `rect` (points, y-up from the image's bottom-left).
    ImageRef cropped(const foundation::Rect &rect) const;
    // Centre-cropped to a square, then scaled to `side` points.
    ImageRef thumbnail(double side) const;
    // Corners rounded with `radius` points.
    ImageRef rounded(double radius) const;
    // The shape of the image filled with `fill`, with a shadow of `shadowColor`
    // (offset in points, y-up; blur in points) falling inside the shape.
    ImageRef innerShadow(const QColor &fill, const QColor &shadowColor, foundation::Point offset,
                         double blur) const;

    // Paints into `rect` of a painter that works in y-up points, honouring caps.
    void paint(QPainter &painter, const foundation::Rect &rect) const;
    // Paints stretched by four insets (points): the corners keep their size, the edges
    // stretch along, the middle both ways; the caps of a stretchable image are not used.
    void paint(QPainter &painter, const foundation::Rect &rect, const foundation::EdgeInsets &insets) const;
    void drawInRect(DrawingContext &ctx, const foundation::Rect &rect, const foundation::EdgeInsets &insets) const;
    // Draws into `rect` of the context, honouring caps.
    void drawInRect(DrawingContext &ctx, const foundation::Rect &rect, BlendMode mode = BlendMode::Normal,
                    double alpha = 1.0) const;

    // PNG data; empty when encoding fails.
    QByteArray pngData() const;

private:
    QImage image_;
    double scale_ = 1.0;
    double leftCap_ = 0;
    double topCap_ = 0;
};

} // namespace toolkit
