#include "PMPreferencePaneIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace {

constexpr double kSide = 32; // points

QPainterPath circle(double x, double y, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(x, y), r, r);
    return p;
}

QPainterPath gear() {
    QPainterPath wheel = circle(16, 16, 10.5);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-2.6, -14.5, 5.2, 7), 1.2, 1.2);
        wheel = wheel.united(QTransform().translate(16, 16).rotate(45.0 * i).map(tooth));
    }
    return wheel.subtracted(circle(16, 16, 4.5));
}

// A head and the shoulders below it, cut at `bottom`.
QPainterPath person(double x, double headY, double headR, double bodyR, double bottom) {
    QPainterPath body;
    body.addEllipse(QPointF(x, bottom + bodyR * 0.15), bodyR, bodyR);
    QPainterPath cut;
    cut.addRect(QRectF(0, 0, kSide, bottom));
    return circle(x, headY, headR).united(body.intersected(cut));
}

QPainterPath twoPeople() {
    const QPainterPath front = person(12.5, 12.5, 5, 9, 28);
    const QPainterPath back = person(21.5, 9.5, 4.2, 7.2, 24);
    // A gap between the two, so that the one in front stands out.
    QPainterPathStroker gap;
    gap.setWidth(3);
    return front.united(back.subtracted(front.united(gap.createStroke(front))));
}

QPainterPath funnel() {
    QPainterPath p;
    p.moveTo(4, 6);
    p.lineTo(28, 6);
    p.lineTo(18.5, 17);
    p.lineTo(18.5, 25);
    p.lineTo(13.5, 28);
    p.lineTo(13.5, 17);
    p.closeSubpath();
    return p;
}

QPainterPath bell() {
    QPainterPath dome;
    dome.moveTo(7, 23);
    dome.cubicTo(9.5, 20, 8, 7, 16, 6.5);
    dome.cubicTo(24, 7, 22.5, 20, 25, 23);
    dome.closeSubpath();
    QPainterPath rim;
    rim.addRoundedRect(QRectF(5, 21.5, 22, 3.5), 1.7, 1.7);
    return dome.united(rim).united(circle(16, 5.5, 2)).united(circle(16, 27, 2.6));
}

QPainterPath sliders() {
    QPainterPath p;
    const double rows[] = {8, 16, 24};
    const double knobs[] = {21, 10, 17};
    for (int i = 0; i < 3; ++i) {
        QPainterPath track;
        track.addRoundedRect(QRectF(4, rows[i] - 1.3, 24, 2.6), 1.3, 1.3);
        p = p.united(track).united(circle(knobs[i], rows[i], 3.6));
    }
    return p;
}

QPainterPath shapeOf(PMPreferencePaneIcons::Picture picture) {
    switch (picture) {
    case PMPreferencePaneIcons::Picture::General:
        return gear();
    case PMPreferencePaneIcons::Picture::Accounts:
        return twoPeople();
    case PMPreferencePaneIcons::Picture::Filters:
        return funnel();
    case PMPreferencePaneIcons::Picture::Notifications:
        return bell();
    case PMPreferencePaneIcons::Picture::Advanced:
        return sliders();
    }
    return QPainterPath();
}

} // namespace

QImage PMPreferencePaneIcons::image(Picture picture, int pixels) {
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / kSide, pixels / kSide);
    const QPainterPath shape = shapeOf(picture);
    // The side bar rows' three colours, top to bottom.
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, kSide));
    gradient.setColorAt(0, QColor(75, 79, 84));
    gradient.setColorAt(0.5, QColor(45, 48, 51));
    gradient.setColorAt(1, QColor(62, 63, 65));
    p.fillPath(shape, gradient);
    // The etch: a light inner edge where the shape's outline faces up.
    QPainterPath outside;
    outside.addRect(QRectF(-1, -1, kSide + 2, kSide + 2));
    p.setClipPath(shape);
    p.fillPath(outside.subtracted(shape.translated(0, 1)), QColor::fromRgbF(1, 1, 1, 0.3));
    return out;
}

QIcon PMPreferencePaneIcons::icon(Picture picture) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap = QPixmap::fromImage(image(picture, int(kSide) * scale));
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
