#pragma once

// A y-up drawing context over a QPainter. The painter's transform maps points
// (origin bottom-left, y up) to device pixels; `scale()` is pixels per point.
// A context belongs to the thread that made it. Each thread has a current
// context (a stack), set while a view draws.

#include "BlendMode.h"
#include "Geometry.h"
#include "Image.h"
#include "Path.h"
#include "Transform.h"

#include <QColor>
#include <QPainter>

#include <functional>
#include <vector>

namespace toolkit {

class DrawingContext {
public:
    // `painter` must already map y-up points to its device (see setUpYUp).
    DrawingContext(QPainter &painter, double scale);
    // A context whose painter is made on first use (so that a drawing that paints
    // nothing allocates nothing).
    DrawingContext(std::function<QPainter *()> provider, double scale);
    DrawingContext(const DrawingContext &) = delete;
    DrawingContext &operator=(const DrawingContext &) = delete;

    // Prepares a painter on a device `heightPoints` × scale pixels high for y-up points.
    static void setUpYUp(QPainter &painter, double heightPoints, double scale);

    QPainter &painter() { return qp(); }
    // Whether anything asked for the painter yet.
    bool isUsed() const { return painter_ != nullptr; }
    double scale() const { return scale_; }

    void save();
    void restore();

    void clipToRect(const foundation::Rect &r);
    void clipToRects(const std::vector<foundation::Rect> &rects);
    void clipToPath(const Path &path);
    // The clip's bounding box in current user space; a huge rectangle without a clip.
    foundation::Rect clipBoundingBox() const;

    void translate(double x, double y) { qp().translate(x, y); }
    void scaleBy(double sx, double sy) { qp().scale(sx, sy); }
    void rotate(double radians);
    void concat(const Transform &t);

    void setAlpha(double alpha);
    double alpha() const { return state_.alpha; }
    void setBlendMode(BlendMode mode);
    void setFillColor(const QColor &c) { state_.fill = c; }
    QColor fillColor() const { return state_.fill; }
    void setStrokeColor(const QColor &c) { state_.stroke = c; }
    void setLineWidth(double w) { state_.lineWidth = w; }
    // A shadow on the fills, images and text drawn afterwards: offset in points (y up),
    // blur radius in points. A transparent colour switches it off.
    void setShadow(foundation::Point offset, double blur, const QColor &color);
    void clearShadow() { state_.shadowColor = QColor(); }
    bool hasShadow() const { return state_.shadowColor.isValid() && state_.shadowColor.alpha() > 0; }

    void fillRect(const foundation::Rect &r);
    void fillRect(const foundation::Rect &r, const QColor &c);
    // Makes the rectangle fully transparent.
    void clearRect(const foundation::Rect &r);
    void strokeRect(const foundation::Rect &r);
    void fillPath(const Path &p);
    void strokePath(const Path &p);
    void fillEllipse(const foundation::Rect &r);

    // A two-stop linear gradient, drawn over the whole clip but only in the band
    // between the lines through the end points at right angles to their connection.
    void drawLinearGradient(const QColor &start, const QColor &end, foundation::Point from,
                            foundation::Point to);
    // Fills the path with a gradient at `angleDegrees` (0 = left to right, 90 = bottom
    // to top) across the path's bounding box.
    void drawAngleGradient(const Path &path, const QColor &start, const QColor &end, double angleDegrees);

    void drawImage(const Image &image, const foundation::Rect &rect, BlendMode mode = BlendMode::Normal,
                   double alpha = 1.0);
    // Tiles the image over the whole clip, one tile at `tileRect` and its repeats.
    void drawTiledImage(const Image &image, const foundation::Rect &tileRect);

    // Runs `draw` on this context's painter, first for the current shadow (when one is set);
    // `userBounds` bounds what it paints, in current user space.
    void paintWithShadow(const foundation::Rect &userBounds, const std::function<void(QPainter &)> &draw);

    // The current context of this thread (null when none) and its scale (1 when none).
    static DrawingContext *current();
    static double currentScale();

    // Makes a context current on this thread for its lifetime.
    class Scope {
    public:
        explicit Scope(DrawingContext &ctx);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

private:
    struct State {
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
        double lineWidth = 1.0;
        double alpha = 1.0;
        BlendMode blend = BlendMode::Normal;
        foundation::Point shadowOffset;
        double shadowBlur = 0;
        QColor shadowColor;
    };
    void fillQtPath(const QPainterPath &path, const QBrush &brush);
    QPainter &qp() const;
    mutable QPainter *painter_ = nullptr;
    std::function<QPainter *()> provider_;
    double scale_;
    State state_;
    std::vector<State> stack_;
};

} // namespace toolkit
