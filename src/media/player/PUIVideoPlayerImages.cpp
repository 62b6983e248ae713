/*
 * Supplies the player's pictures by name, drawing them in code when none is registered. image()
 * looks the name up, otherwise asks make(), which picks the drawing for that name and has drawn()
 * run it on a transparent bitmap at twice the size in points; the result is then registered for
 * later calls. Coordinates in the drawings are points with y going down.
 */
#include "PUIVideoPlayerImages.h"

#include "DrawingContext.h"
#include "Path.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>

using foundation::Rect;
using foundation::Size;
using toolkit::DrawingContext;

namespace {

using Drawing = std::function<void(QPainter &p, double w, double h)>;

// Drawn y-down on a painter of the image's own points.
toolkit::ImageRef drawn(Size size, const Drawing &drawing) {
    const double scale = 2;
    // A 13 by 30 pt picture gets 26 by 60 pixels, and the painter's scale lets the drawings ignore
    // this.
    QImage image(int(size.width * scale), int(size.height * scale), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so areas a drawing leaves out would otherwise show
    // garbage.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the bitmap is handed on; a QImage should not be
        // copied while it is being painted.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        drawing(p, size.width, size.height);
    }
    return std::make_shared<toolkit::Image>(image, scale);
}

// All columns are alike, so the picture can be stretched sideways without a visible change. The
// last fill lays a faint 1 pt highlight along the top edge.
void bar(QPainter &p, double w, double h) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(60, 60, 60, 235));
    g.setColorAt(1, QColor(20, 20, 20, 235));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.fillRect(QRectF(0, 0, w, 1), QColor(255, 255, 255, 40));
}

// A radius of half the height makes the ends full half circles. No pen is set, as an outline would
// spill past the rectangle.
void roundBar(QPainter &p, QRectF r, const QColor &top, const QColor &bottom) {
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

toolkit::ImageRef make(const QString &name) {
    if (name == QLatin1String("video_toolbar_background.png")) return drawn(Size(13, 30), bar);
    if (name == QLatin1String("video_titlebar_background.png")) return drawn(Size(13, 22), bar);
    if (name == QLatin1String("video_play_button.png"))
        return drawn(Size(30, 30), [](QPainter &p, double, double) {
            // The triangle spans y 8 to 20, centred on 14 rather than on the picture's middle at
            // 15. The pause bars and the action dots share that centre, so the three stay level
            // when swapped or set side by side.
            QPainterPath t;
            t.moveTo(11, 8);
            t.lineTo(22, 14);
            t.lineTo(11, 20);
            t.closeSubpath();
            p.fillPath(t, Qt::white);
        });
    if (name == QLatin1String("video_pause_button.png"))
        return drawn(Size(30, 30), [](QPainter &p, double, double) {
            // The bars cover x 10 to 13.5 and 16.5 to 20, symmetric about 15.
            p.fillRect(QRectF(10, 8, 3.5, 12), Qt::white);
            p.fillRect(QRectF(16.5, 8, 3.5, 12), Qt::white);
        });
    if (name == QLatin1String("video_action_button.png"))
        return drawn(Size(30, 30), [](QPainter &p, double, double) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            // Dot centres fall at x 9.5, 15 and 20.5.
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(9.5 + 5.5 * i, 14), 1.8, 1.8);
        });
    if (name == QLatin1String("video_volume_button.png"))
        return drawn(Size(16, 14), [](QPainter &p, double, double) {
            QPainterPath s;
            s.moveTo(1, 5);
            s.lineTo(4, 5);
            s.lineTo(8, 1.5);
            s.lineTo(8, 12.5);
            s.lineTo(4, 9);
            s.lineTo(1, 9);
            s.closeSubpath();
            p.fillPath(s, Qt::white);
            p.setPen(QPen(Qt::white, 1.3));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, from three o'clock. Starting at -60
            // and spanning 120 gives waves that open evenly to the right, centred on y 7 like the
            // speaker.
            p.drawArc(QRectF(6, 3.5, 6, 7), -60 * 16, 120 * 16);
            p.drawArc(QRectF(6, 1, 9, 12), -60 * 16, 120 * 16);
        });
    if (name == QLatin1String("video_progressbar_slot.png"))
        return drawn(Size(30, 16), [](QPainter &p, double w, double) {
            // The groove is 26 by 12 pt, leaving a 2 pt margin on each side.
            roundBar(p, QRectF(2, 2, w - 4, 12), QColor(10, 10, 10), QColor(45, 45, 45));
        });
    if (name == QLatin1String("video_progressbar_loaded.png"))
        return drawn(Size(12, 12), [](QPainter &p, double w, double h) {
            // The bar is 10 pt high in a 12 pt picture, so 1 pt stays clear above and below; the
            // fill picture below does the same.
            roundBar(p, QRectF(0, 1, w, h - 2), QColor(120, 120, 120), QColor(90, 90, 90));
        });
    if (name == QLatin1String("video_progressbar_fill.png"))
        return drawn(Size(24, 12), [](QPainter &p, double w, double h) {
            roundBar(p, QRectF(0, 1, w, h - 2), QColor(140, 200, 255), QColor(40, 120, 220));
        });
    if (name == QLatin1String("video_volume_panel.png"))
        return drawn(Size(30, 138), [](QPainter &p, double w, double h) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(25, 25, 25, 235));
            p.drawRoundedRect(QRectF(0, 0, w, h), 5, 5);
            // The slot's groove, (5, 20, w - 10, h - 26) in y-up terms.
            p.setBrush(QColor(70, 70, 70));
            // Turned to y-down, the top is 138 - 20 - 112 = 6, so the groove runs from 6 to 118
            // and leaves 20 pt below it. It is 4 pt wide about the centre, x 13 to 17.
            p.drawRoundedRect(QRectF(w / 2 - 2, 6, 4, h - 26), 2, 2);
        });
    if (name == QLatin1String("video_volume_knob.png"))
        return drawn(Size(20, 8), [](QPainter &p, double w, double h) {
            roundBar(p, QRectF(1, 0.5, w - 2, h - 1), QColor(250, 250, 250), QColor(190, 190, 190));
        });
    if (name == QLatin1String("video_loader_background.png"))
        return drawn(Size(40, 40), [](QPainter &p, double w, double h) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 170));
            p.drawRoundedRect(QRectF(0, 0, w, h), 8, 8);
        });
    if (name == QLatin1String("video_loader_spinner.png"))
        return drawn(Size(24, 24), [](QPainter &p, double w, double h) {
            // The gradient and the arc both start at twelve o'clock and run counter-clockwise, so
            // the stroke fades along its length. The arc covers 300 of 360 degrees, leaving a gap
            // that makes the turning visible.
            QConicalGradient g(w / 2, h / 2, 90);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(QPen(QBrush(g), 3, Qt::SolidLine, Qt::RoundCap));
            // The 3 pt inset keeps the 3 pt stroke, which reaches 1.5 pt to either side of its
            // line, within the picture.
            p.drawArc(QRectF(3, 3, w - 6, h - 6), 90 * 16, 300 * 16);
        });
    return nullptr;
}

} // namespace

toolkit::ImageRef PUIVideoPlayerImages::image(const QString &name) {
    static std::mutex mutex;
    // Held through lookup, drawing and registration, so two threads asking for the same name do
    // not both draw it.
    std::lock_guard lock(mutex);
    if (auto named = toolkit::Image::named(name)) return named;
    auto image = make(name);
    // An unknown name gives an empty image instead of null. It is not registered, so a picture
    // registered later under that name will be found.
    if (!image) return std::make_shared<toolkit::Image>();
    toolkit::Image::registerNamed(name, image);
    return image;
}
