// Draws the program's emoticon pictures and writes the emoticon list.
//
//   emoticon-generator <source folder>
//
// writes resources/emoticons/*.png (1× and @2x), resources/emoticons/emoticons.json
// and src/ui/emoticons.qrc. Every picture is drawn here from circles, arcs and
// simple paths on a 100 × 100 canvas; run it again after changing the table.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Renders each entry of two picture tables at two sizes, then writes a JSON list of the phrases
// and emoji and a resource file naming the pictures. The tables pair a file name and a phrase with
// a drawing function, built from shared helpers such as face and smile that paint straight onto
// the painter they are given. All of them use a 100 × 100 canvas with y growing downwards, which
// render scales to the pixel size. main writes the pictures first, collecting their names, and the
// resource file last, so it is written only once everything it names exists.
constexpr int kSide = 22; // points; @2x is 44 pixels

using Drawing = std::function<void(QPainter &)>;

// The file name becomes the picture's path and its resource alias, so it must be unique across
// both tables; a repeated one would overwrite the earlier picture.
struct Picture {
    const char *file;   // without ".png"
    const char *phrase; // the bracketed phrase
    Drawing draw;
};

const QColor kOutline(150, 96, 20);
const QColor kFeature(84, 52, 20);

// Widths are in canvas units: 5 becomes 1.1 pixels at size 22 and 2.2 at size 44.
QPen pen(const QColor &c, double w) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Paints over whatever lies beneath, so it comes before the features. The disc runs from 6 to 94,
// and half the pen takes it to 4.5 and 95.5, still inside the canvas. The gradient's centre lies
// up and left of the middle, which puts the light there.
void face(QPainter &p, QColor top = QColor(255, 226, 92), QColor bottom = QColor(247, 176, 40)) {
    QRadialGradient g(QPointF(40, 35), 70);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(pen(kOutline, 3));
    p.setBrush(g);
    p.drawEllipse(QRectF(6, 6, 88, 88));
}

// The eyes sit at x 35 and 65, as in arcEyes, so the two are interchangeable. The default radius
// gives ovals 4.8 wide and 6 high from the centre. No pen is left set afterwards.
void dotEyes(QPainter &p, double y = 40, double r = 6) {
    p.setPen(Qt::NoPen);
    p.setBrush(kFeature);
    p.drawEllipse(QPointF(35, y), r * 0.8, r);
    p.drawEllipse(QPointF(65, y), r * 0.8, r);
}

// Closed eyes bent upwards (happy) or downwards (sleepy).
void arcEyes(QPainter &p, bool happy, double y = 42) {
    p.setPen(pen(kFeature, 5));
    p.setBrush(Qt::NoBrush);
    for (double x : {35.0, 65.0}) {
        QPainterPath a;
        // A quadratic curve goes only halfway to its control point. With y 42, happy eyes start at
        // 46 and rise to 39, while sleepy ones start at 39 and sink to 44.5.
        a.moveTo(x - 10, y + (happy ? 4 : -3));
        a.quadTo(x, y + (happy ? -10 : 8), x + 10, y + (happy ? 4 : -3));
        p.drawPath(a);
    }
}

void smile(QPainter &p, double depth = 14) {
    p.setPen(pen(kFeature, 5));
    p.setBrush(Qt::NoBrush);
    QPainterPath m;
    m.moveTo(30, 62);
    // The middle of the mouth sinks by 0.8 of the depth: the default 14 puts the control point at
    // 84.4 and the lowest point at 73.2.
    m.quadTo(50, 62 + depth * 1.6, 70, 62);
    p.drawPath(m);
}

void frown(QPainter &p) {
    p.setPen(pen(kFeature, 5));
    p.setBrush(Qt::NoBrush);
    QPainterPath m;
    m.moveTo(32, 74);
    // The control point lies above the ends, so the middle rises from 74 to 65.
    m.quadTo(50, 56, 68, 74);
    p.drawPath(m);
}

// The teeth or the tongue are painted after the mouth and lie within its outline, so they need no
// clipping.
void openMouth(QPainter &p, bool teeth) {
    QPainterPath m;
    m.moveTo(26, 58);
    m.lineTo(74, 58);
    m.quadTo(72, 86, 50, 86);
    m.quadTo(28, 86, 26, 58);
    m.closeSubpath();
    p.setPen(pen(kFeature, 3));
    p.setBrush(QColor(150, 40, 40));
    p.drawPath(m);
    if (teeth) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(30, 60, 40, 7));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 110, 110));
        p.drawEllipse(QRectF(40, 72, 20, 11));
    }
}

// Maps a heart designed on a 100 × 100 square so that the square's middle lands on the centre.
// Size is the side of that square, not the exact width of the heart. For size 26 at (34, 40) the
// tip at (50, 88) moves to (34, 49.88).
QPainterPath heartPath(QPointF centre, double size) {
    const double s = size / 100.0;
    QPainterPath h;
    auto pt = [&](double x, double y) {
        return QPointF(centre.x() + (x - 50) * s, centre.y() + (y - 50) * s);
    };
    h.moveTo(pt(50, 88));
    h.cubicTo(pt(10, 60), pt(2, 36), pt(18, 20));
    h.cubicTo(pt(32, 7), pt(48, 14), pt(50, 28));
    h.cubicTo(pt(52, 14), pt(68, 7), pt(82, 20));
    h.cubicTo(pt(98, 36), pt(90, 60), pt(50, 88));
    h.closeSubpath();
    return h;
}

void heart(QPainter &p, QPointF centre, double size, const QColor &fill) {
    // The outline grows with the heart but never gets thinner than 1.5: size 92 gives about 3.3,
    // while size 26 would give 0.93 and is raised to 1.5.
    p.setPen(pen(fill.darker(140), std::max(1.5, size / 28)));
    p.setBrush(fill);
    p.drawPath(heartPath(centre, size));
}

void cheeks(QPainter &p) {
    p.setPen(Qt::NoPen);
    // Partly transparent, so the shading of the face shows through; the face has to be there
    // first.
    p.setBrush(QColor(255, 120, 120, 120));
    p.drawEllipse(QPointF(24, 58), 8, 5);
    p.drawEllipse(QPointF(76, 58), 8, 5);
}

// The point (x, y) is the tip at the top; the drop hangs 22 below it and bulges 6 to either side,
// three quarters of the way to its control points.
void tear(QPainter &p, double x, double y) {
    QPainterPath d;
    d.moveTo(x, y);
    d.cubicTo(x + 8, y + 12, x + 8, y + 22, x, y + 22);
    d.cubicTo(x - 8, y + 22, x - 8, y + 12, x, y);
    p.setPen(pen(QColor(40, 110, 200), 2));
    p.setBrush(QColor(110, 180, 250));
    p.drawPath(d);
}

void spiral(QPainter &p, QPointF c) {
    QPainterPath s;
    for (int i = 0; i <= 60; ++i) {
        // Sixty steps make two full turns, 12 degrees each, and the radius grows from 1 to about
        // 12.9. With the pen that makes each spiral about 29 across, just narrow enough for two
        // centres 30 apart.
        const double t = i / 60.0 * 4 * M_PI;
        const double r = 1 + t * 0.95;
        const QPointF q(c.x() + r * std::cos(t), c.y() + r * std::sin(t));
        if (i == 0)
            s.moveTo(q);
        else
            s.lineTo(q);
    }
    p.setPen(pen(kFeature, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
}

void hand(QPainter &p, QRectF r, double angle) {
    // The saved state undoes the shift and turn, which would otherwise move everything drawn
    // later; it restores the caller's pen and brush too.
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    p.setPen(pen(QColor(170, 110, 50), 3));
    p.setBrush(QColor(255, 210, 150));
    // Centred on the origin, because the painter has been moved to the middle of the rectangle and
    // so turns the hand about its own middle.
    p.drawRoundedRect(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), 12, 12);
    p.setPen(pen(QColor(170, 110, 50), 2));
    for (int i = 1; i < 4; ++i) {
        // Three lines at the quarters suggest four fingers: a hand 36 wide has them at -9, 0 and
        // 9.
        const double x = -r.width() / 2 + i * r.width() / 4;
        p.drawLine(QPointF(x, -r.height() / 2 + 3), QPointF(x, -r.height() / 2 + r.height() * 0.35));
    }
    p.restore();
}

void star(QPainter &p, QPointF c, double outer, const QColor &fill) {
    QPainterPath s;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? outer * 0.45 : outer;
        // Ten corners 36 degrees apart alternate between the outer and the inner radius. Starting
        // at minus a quarter turn puts the first tip at the top, because y grows downwards.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            s.moveTo(q);
        else
            s.lineTo(q);
    }
    s.closeSubpath();
    p.setPen(pen(fill.darker(150), 3));
    p.setBrush(fill);
    p.drawPath(s);
}

// Entries paint from back to front. The helpers other than hand leave their pen and brush set, so
// an entry that goes on with shapes of its own must first set what those need. The order here is
// also the order in the JSON list.
std::vector<Picture> defaultPictures() {
    return {
        {"laugh", "[哈哈]",
         [](QPainter &p) {
             face(p);
             arcEyes(p, true);
             openMouth(p, false);
         }},
        {"thumbs_up", "[赞]",
         [](QPainter &p) {
             p.setPen(pen(QColor(170, 100, 20), 3));
             p.setBrush(QColor(255, 196, 70));
             p.drawRoundedRect(QRectF(22, 44, 52, 46), 12, 12); // fist
             QPainterPath thumb;
             // The foot of the thumb at y 46 overlaps the top of the fist at 44, so no gap shows
             // between them.
             thumb.moveTo(30, 46);
             thumb.lineTo(42, 12);
             thumb.quadTo(54, 8, 56, 22);
             thumb.lineTo(52, 46);
             thumb.closeSubpath();
             p.drawPath(thumb);
             p.setPen(pen(QColor(170, 100, 20), 2));
             for (double y : {58.0, 70.0, 82.0})
                 p.drawLine(QPointF(52, y), QPointF(72, y));
             p.setBrush(QColor(80, 140, 220));
             p.setPen(pen(QColor(40, 90, 170), 2));
             p.drawRect(QRectF(10, 46, 12, 42)); // cuff
         }},
        {"love_you", "[爱你]",
         [](QPainter &p) {
             face(p);
             heart(p, QPointF(34, 40), 26, QColor(230, 40, 70));
             heart(p, QPointF(66, 40), 26, QColor(230, 40, 70));
             smile(p, 12);
         }},
        {"tears", "[泪]",
         [](QPainter &p) {
             face(p);
             arcEyes(p, false, 40);
             frown(p);
             tear(p, 28, 48);
             tear(p, 72, 48);
         }},
        {"heart", "[心]", [](QPainter &p) { heart(p, QPointF(50, 52), 92, QColor(232, 44, 72)); }},
        {"giggle", "[嘻嘻]",
         [](QPainter &p) {
             face(p);
             dotEyes(p);
             cheeks(p);
             openMouth(p, true);
         }},
        {"applause", "[鼓掌]",
         [](QPainter &p) {
             hand(p, QRectF(14, 26, 36, 56), -18);
             hand(p, QRectF(48, 26, 36, 56), 18);
             p.setPen(pen(QColor(240, 160, 30), 4));
             p.drawLine(QPointF(50, 6), QPointF(50, 18));
             p.drawLine(QPointF(30, 10), QPointF(36, 20));
             p.drawLine(QPointF(70, 10), QPointF(64, 20));
         }},
        {"dizzy", "[晕]",
         [](QPainter &p) {
             face(p);
             spiral(p, QPointF(35, 42));
             spiral(p, QPointF(65, 42));
             p.setPen(pen(kFeature, 4));
             p.setBrush(QColor(150, 40, 40));
             p.drawEllipse(QPointF(50, 72), 7, 8);
         }},
        {"good", "[good]",
         [](QPainter &p) {
             // The same disc as in face(), which isn't called because its outline colour is fixed.
             QRadialGradient g(QPointF(40, 35), 70);
             g.setColorAt(0, QColor(120, 220, 110));
             g.setColorAt(1, QColor(40, 150, 60));
             p.setPen(pen(QColor(20, 100, 40), 3));
             p.setBrush(g);
             p.drawEllipse(QRectF(6, 6, 88, 88));
             p.setPen(pen(Qt::white, 12));
             QPainterPath c;
             c.moveTo(27, 52);
             c.lineTo(44, 69);
             c.lineTo(74, 33);
             // An open path is still filled by drawPath as if it were closed, so the brush left
             // from the disc has to go, or the tick would turn into a triangle.
             p.setBrush(Qt::NoBrush);
             p.drawPath(c);
         }},
        {"snicker", "[偷笑]",
         [](QPainter &p) {
             face(p);
             arcEyes(p, true, 40);
             cheeks(p);
             smile(p, 8);
             // Covers the mouth from x 42 to 74; the smile starts at 30, so its left end stays
             // visible.
             p.setPen(pen(QColor(170, 110, 50), 3));
             p.setBrush(QColor(255, 210, 150));
             p.drawEllipse(QRectF(42, 60, 32, 26)); // a hand over the mouth
         }},
        {"smile", "[微笑]",
         [](QPainter &p) {
             face(p);
             dotEyes(p);
             smile(p);
         }},
        {"angry", "[怒]",
         [](QPainter &p) {
             face(p, QColor(255, 150, 110), QColor(225, 70, 50));
             p.setPen(pen(kFeature, 5));
             p.drawLine(QPointF(22, 28), QPointF(42, 36));
             p.drawLine(QPointF(78, 28), QPointF(58, 36));
             // Lower and smaller than the default: the eyes begin at y 39, just under the inner
             // ends of the brows, which reach 38.5 with half the pen.
             dotEyes(p, 44, 5);
             frown(p);
         }},
        {"surprised", "[吃惊]",
         [](QPainter &p) {
             face(p);
             p.setPen(pen(kFeature, 3));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(35, 38), 9, 11);
             p.drawEllipse(QPointF(65, 38), 9, 11);
             // The pupils go on top of the whites drawn just before; dotEyes drops the pen, so it
             // is set again for the mouth.
             dotEyes(p, 38, 4);
             p.setPen(pen(kFeature, 3));
             p.setBrush(QColor(150, 40, 40));
             p.drawEllipse(QPointF(50, 70), 9, 12);
         }},
        {"cool", "[酷]",
         [](QPainter &p) {
             face(p);
             p.setPen(pen(QColor(20, 20, 30), 3));
             p.setBrush(QColor(30, 30, 45));
             p.drawRoundedRect(QRectF(18, 32, 28, 18), 6, 6);
             p.drawRoundedRect(QRectF(54, 32, 28, 18), 6, 6);
             p.drawLine(QPointF(46, 38), QPointF(54, 38));
             smile(p, 10);
         }},
        {"sleepy", "[困]",
         [](QPainter &p) {
             face(p);
             arcEyes(p, false, 44);
             p.setPen(pen(kFeature, 4));
             // Also serves the path below, which stays a plain stroke only because no brush is set
             // in between.
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(50, 70), 6, 5);
             p.setPen(pen(QColor(70, 120, 210), 4));
             QPainterPath z;
             z.moveTo(66, 8);
             z.lineTo(82, 8);
             z.lineTo(66, 24);
             z.lineTo(82, 24);
             p.drawPath(z);
         }},
        {"pitiful", "[可怜]",
         [](QPainter &p) {
             face(p);
             p.setPen(pen(kFeature, 2));
             p.setBrush(kFeature);
             p.drawEllipse(QPointF(35, 44), 10, 12);
             p.drawEllipse(QPointF(65, 44), 10, 12);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // Both glints are shifted the same way, 3 right and 4 up from the eye's centre, so
             // the light seems to come from one side.
             p.drawEllipse(QPointF(38, 40), 4, 4);
             p.drawEllipse(QPointF(68, 40), 4, 4);
             p.setPen(pen(kFeature, 4));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(42, 74), QPointF(58, 74));
         }},
    };
}

// Kept apart from the first table because main writes it as a group of its own; file names must
// still differ from those there.
std::vector<Picture> thirdPictures() {
    return {
        {"star", "[星星]", [](QPainter &p) { star(p, QPointF(50, 54), 44, QColor(255, 205, 40)); }},
        {"sun", "[太阳]",
         [](QPainter &p) {
             p.setPen(pen(QColor(240, 140, 20), 6));
             for (int i = 0; i < 8; ++i) {
                 // Eight rays 45 degrees apart run from radius 32 to 44. Their round ends reach in
                 // to 29 and out to 47, which clears the disc's edge at 25.5 and stays on the
                 // canvas.
                 const double a = i * M_PI / 4;
                 p.drawLine(QPointF(50 + 32 * std::cos(a), 50 + 32 * std::sin(a)),
                            QPointF(50 + 44 * std::cos(a), 50 + 44 * std::sin(a)));
             }
             p.setPen(pen(QColor(240, 140, 20), 3));
             p.setBrush(QColor(255, 200, 40));
             p.drawEllipse(QPointF(50, 50), 24, 24);
         }},
        {"moon", "[月亮]",
         [](QPainter &p) {
             QPainterPath disc;
             disc.addEllipse(QPointF(50, 50), 40, 40);
             QPainterPath bite;
             bite.addEllipse(QPointF(70, 38), 34, 34);
             p.setPen(pen(QColor(200, 160, 30), 3));
             p.setBrush(QColor(255, 230, 120));
             // Cutting one path from the other, rather than painting over the disc, lets the
             // outline follow the crescent and leaves the cut-out part transparent.
             p.drawPath(disc.subtracted(bite));
         }},
        {"umbrella", "[雨伞]",
         [](QPainter &p) {
             QPainterPath canopy;
             canopy.moveTo(8, 52);
             canopy.cubicTo(10, 10, 90, 10, 92, 52);
             canopy.quadTo(78, 44, 64, 52);
             canopy.quadTo(50, 44, 36, 52);
             canopy.quadTo(22, 44, 8, 52);
             p.setPen(pen(QColor(40, 80, 170), 3));
             p.setBrush(QColor(80, 140, 240));
             p.drawPath(canopy);
             p.setPen(pen(QColor(90, 60, 30), 5));
             p.setBrush(Qt::NoBrush);
             QPainterPath handle;
             // The middle scallop of the canopy's edge peaks at y 48 for x 50, so the handle
             // starts exactly on it.
             handle.moveTo(50, 48);
             handle.lineTo(50, 82);
             handle.quadTo(50, 92, 40, 90);
             p.drawPath(handle);
         }},
        {"gift", "[礼物]",
         [](QPainter &p) {
             p.setPen(pen(QColor(150, 30, 50), 3));
             p.setBrush(QColor(220, 60, 80));
             p.drawRect(QRectF(16, 44, 68, 46));
             p.drawRect(QRectF(10, 32, 80, 14));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 215, 80));
             // Drawn after the box and lid so that the ribbon crosses both, from 32 down to 90;
             // the bow's loops end where it begins.
             p.drawRect(QRectF(44, 32, 12, 58));
             p.setPen(pen(QColor(220, 160, 30), 3));
             p.setBrush(QColor(255, 215, 80));
             p.drawEllipse(QRectF(28, 14, 22, 18));
             p.drawEllipse(QRectF(50, 14, 22, 18));
         }},
    };
}

// Emoji code points; a second one, when present, goes into the high 32 bits.
struct Emoji {
    uint32_t first;
    // Zero means that the emoji is a single code point.
    uint32_t second;
};
const Emoji kEmoji[] = {
    {0x1F600, 0}, {0x1F602, 0}, {0x1F60A, 0},     {0x1F60D, 0},     {0x1F618, 0},     {0x1F609, 0},
    {0x1F622, 0}, {0x1F62D, 0}, {0x1F620, 0},     {0x1F631, 0},     {0x1F914, 0},     {0x1F60E, 0},
    {0x1F44D, 0}, {0x1F44F, 0}, {0x1F64F, 0},     {0x270C, 0xFE0F}, {0x2764, 0xFE0F}, {0x1F389, 0},
    {0x1F382, 0}, {0x1F525, 0}, {0x2600, 0xFE0F}, {0x1F31F, 0},     {0x1F431, 0},     {0x1F436, 0},
};

QImage render(const Drawing &draw, int pixels) {
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before shapes are blended onto
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Makes 100 canvas units fill the image: at 22 pixels one unit is 0.22. Line widths shrink
    // along with the shapes.
    p.scale(pixels / 100.0, pixels / 100.0);
    draw(p);
    return img;
}

// QSaveFile replaces the target only on commit, so a failed write leaves an earlier picture as it
// was.
bool writePng(const QImage &img, const QString &path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG")) return false;
    return f.commit();
}

bool writeText(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    // A short write counts as a failure too, and returning before commit drops the partial text.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    return f.commit();
}

// Lists only the plain name, such as "laugh.png"; the larger picture isn't mentioned in the JSON.
QJsonArray pictureEntries(const std::vector<Picture> &pictures) {
    QJsonArray out;
    for (const auto &pic : pictures)
        out.append(QJsonObject{{"chs", QString::fromUtf8(pic.phrase)},
                               {"img", QString::fromUtf8(pic.file) + QStringLiteral(".png")}});
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    // Checked after the application object is made, since Qt takes its own options out of argc.
    // Exit code 2 means wrong use, 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: emoticon-generator <source folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString outDir = root.filePath(QStringLiteral("resources/emoticons"));
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir));
        return 1;
    }

    const auto defaults = defaultPictures();
    const auto third = thirdPictures();
    QStringList files;
    for (const auto *group : {&defaults, &third}) {
        for (const auto &pic : *group) {
            const QString stem = QString::fromUtf8(pic.file);
            // Each size is drawn afresh from the shapes instead of being scaled from the other,
            // which keeps the edges sharp.
            for (const auto &[suffix, pixels] : {std::pair{".png", kSide}, std::pair{"@2x.png", kSide * 2}}) {
                const QString name = stem + QLatin1String(suffix);
                // The first failure ends the run: pictures already committed stay, and the list
                // and resource file keep their previous state.
                if (!writePng(render(pic.draw, pixels), QDir(outDir).filePath(name))) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                    return 1;
                }
                files << name;
            }
        }
    }

    QJsonArray emoji;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. The pair
    // 0x270C, 0xFE0F becomes 0xFE0F0000270C, which is well below 2^53 and so exact even for
    // readers that hold numbers as doubles.
    for (const Emoji &e : kEmoji)
        emoji.append(QJsonObject{{"code", qint64((uint64_t(e.second) << 32) | e.first)}});
    const QJsonObject list{{"emoticon_groupname_Default", pictureEntries(defaults)},
                           {"emoticon_groupname_Emoji", emoji},
                           {"emoticon_groupname_Tamsel", pictureEntries(third)}};
    if (!writeText(QDir(outDir).filePath(QStringLiteral("emoticons.json")),
                   QJsonDocument(list).toJson(QJsonDocument::Indented))) {
        std::fprintf(stderr, "cannot write emoticons.json\n");
        return 1;
    }

    QByteArray qrc;
    QTextStream out(&qrc);
    // The paths climb two folders because they are relative to src/ui, where the resource file is
    // written.
    out << "<!DOCTYPE RCC>\n<!-- Written by resources/tools/EmoticonGenerator.cpp. -->\n<RCC "
           "version=\"1.0\">\n"
        << "  <qresource prefix=\"/emoticons\">\n"
        << "    <file alias=\"emoticons.json\">../../resources/emoticons/emoticons.json</file>\n";
    // The alias drops the folders, so a picture is reached as ":/emoticons/laugh.png", with its
    // @2x file beside it under the same prefix.
    for (const QString &name : files)
        out << "    <file alias=\"" << name << "\">../../resources/emoticons/" << name << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    // The stream buffers its text, so without this the byte array could still lack the end when it
    // is written.
    out.flush();
    // Only the emoticon folder is created above; src/ui must already exist.
    if (!writeText(root.filePath(QStringLiteral("src/ui/emoticons.qrc")), qrc)) {
        std::fprintf(stderr, "cannot write emoticons.qrc\n");
        return 1;
    }
    // Counts files, not drawings: 16 and 5 entries at two sizes give 42 pictures, next to 24
    // emoji.
    std::printf("%d pictures, %d emoji\n", int(files.size()), int(std::size(kEmoji)));
    return 0;
}
