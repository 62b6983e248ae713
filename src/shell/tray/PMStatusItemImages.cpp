#include "PMStatusItemImages.h"

#include "DrawingContext.h"
#include "Path.h"

#include <QPainter>
#include <QPixmap>
#include <QStringList>

using foundation::Rect;

namespace {

QColor colourOf(const QString &word) {
    if (word == QLatin1String("white")) return Qt::white;
    if (word == QLatin1String("blue")) return QColor(43, 86, 252);
    if (word == QLatin1String("gray")) return QColor(150, 150, 150);
    return QColor();
}

// 16-point glyphs, y up.
void drawGlyph(toolkit::DrawingContext &ctx, const QString &part) {
    if (part == QLatin1String("timeline")) {
        for (double y : {3.0, 7.0, 11.0})
            ctx.fillRect(Rect(2, y, 12, 2));
    } else if (part == QLatin1String("mentions")) {
        QPainter &p = ctx.painter();
        p.save();
        QPen pen(ctx.fillColor(), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        p.restore();
    } else if (part == QLatin1String("comments")) {
        ctx.fillPath(toolkit::Path::roundedRect(Rect(1, 5, 14, 9), 3));
        ctx.fillRect(Rect(4, 2, 3, 4));
    } else if (part == QLatin1String("messages")) {
        ctx.fillRect(Rect(1, 3, 14, 10));
        const QColor fill = ctx.fillColor();
        ctx.setFillColor(fill.lightness() > 200 ? QColor(60, 90, 240) : Qt::white);
        ctx.fillRect(Rect(3, 9, 10, 1));
        ctx.fillRect(Rect(3, 6, 10, 1));
        ctx.setFillColor(fill);
    } else if (part == QLatin1String("followers")) {
        ctx.fillEllipse(Rect(5, 8, 6, 6));
        ctx.fillEllipse(Rect(2, -2, 12, 9));
    }
}

toolkit::ImageRef drawnRowIcon(const QString &name) {
    const QStringList parts = name.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[0] != QLatin1String("menu")) return nullptr;
    static const QStringList rows = {QStringLiteral("timeline"), QStringLiteral("mentions"),
                                     QStringLiteral("comments"), QStringLiteral("messages"),
                                     QStringLiteral("followers")};
    const QColor colour = colourOf(parts[2]);
    if (!rows.contains(parts[1]) || !colour.isValid()) return nullptr;
    return toolkit::Image::draw(foundation::Size(16, 16), 2, [&](toolkit::DrawingContext &ctx, const Rect &) {
        ctx.setFillColor(colour);
        drawGlyph(ctx, parts[1]);
    });
}

QPixmap drawnTrayIcon(const QString &name, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(size * 0.12, size * 0.12, size * 0.76, size * 0.76);
    const QColor grey(150, 150, 150), blue(43, 120, 252);
    if (name == QLatin1String("statusbar_off")) {
        p.setPen(QPen(grey, size / 10.0));
        p.drawEllipse(ring);
    } else if (name == QLatin1String("statusbar_half")) {
        p.setPen(QPen(blue, size / 10.0));
        p.drawEllipse(ring);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(ring.center(), size * 0.15, size * 0.15);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(ring);
        p.setBrush(Qt::white);
        p.drawEllipse(ring.center(), size * 0.15, size * 0.15);
    }
    return pixmap;
}

} // namespace

toolkit::ImageRef PMStatusItemImages::named(const QString &name) {
    if (auto installed = toolkit::Image::named(name)) return installed;
    auto drawn = drawnRowIcon(name);
    if (drawn) toolkit::Image::registerNamed(name, drawn);
    return drawn;
}

QIcon PMStatusItemImages::trayIcon(const QString &name) {
    if (auto installed = toolkit::Image::named(name)) return QIcon(QPixmap::fromImage(installed->qimage()));
    static const QStringList known = {QStringLiteral("statusbar_off"), QStringLiteral("statusbar_half"),
                                      QStringLiteral("statusbar_on")};
    if (!known.contains(name)) return QIcon();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(drawnTrayIcon(name, size));
    return icon;
}
