#include "KQComposeCountLabel.h"

#include "DrawingContext.h"
#include "StringDrawing.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

using foundation::Rect;
using foundation::Size;

namespace {

constexpr int kPhases = 4; // quarter device pixels
constexpr int kPad = 2;    // device pixels around a glyph's advance box, for antialiased edges

struct GlyphKey {
    QString font;
    QRgb color;
    double scale;
    char16_t ch;
    int phase;
    bool operator==(const GlyphKey &o) const {
        return ch == o.ch && phase == o.phase && color == o.color && scale == o.scale && font == o.font;
    }
};

size_t qHash(const GlyphKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.font, k.color, k.scale, k.ch, k.phase);
}

// One character drawn as the label draws text: its advance box's top left corner
// `phase` / kPhases device pixels right of the picture's pixel (kPad, kPad).
const QImage &glyph(const QFont &font, const QColor &color, double scale, QChar ch, int phase) {
    // Main thread only, like every view; a handful of digits in one or two colours.
    static auto &cache = *new QHash<GlyphKey, QImage>();
    const GlyphKey key{font.key(), color.rgba(), scale, ch.unicode(), phase};
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (cache.size() > 512) cache.clear();
    const QFontMetricsF fm(font);
    const int w = int(std::ceil(fm.horizontalAdvance(ch) * scale)) + 2 * kPad + 1;
    const int h = int(std::ceil(fm.height() * scale)) + 2 * kPad;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kPad + double(phase) / kPhases, kPad);
    p.scale(scale, scale);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(0, fm.ascent()), QString(ch));
    p.end();
    return *cache.insert(key, std::move(image));
}

} // namespace

KQComposeCountLabel::KQComposeCountLabel(const Rect &frame) : toolkit::Label(frame) {}

void KQComposeCountLabel::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    const QString &shown = text();
    if (!ctx || shown.isEmpty()) return;
    // Only a number is put together from its characters; anything else (kerned,
    // joined or shaped across characters) is drawn as any label draws it.
    for (const QChar c : shown)
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('-'))
            return toolkit::Label::drawRect(dirty);
    const toolkit::TextStyle &s = style();
    const Rect b = bounds();
    // Placed as a label places its one line: vertically centred, aligned in the bounds.
    const Size ts = toolkit::StringDrawing::size(shown, s, Size(b.width(), b.height()));
    const Rect line(b.minX(), std::round(b.midY() - ts.height / 2), b.width(), ts.height);
    const QFont font = s.font.qfont();
    const QFontMetricsF fm(font);
    const double width = fm.horizontalAdvance(shown);
    double x = 0;
    switch (s.alignment) {
    case toolkit::TextAlignment::Left:
        break;
    case toolkit::TextAlignment::Center:
        x = (line.width() - width) / 2;
        break;
    case toolkit::TextAlignment::Right:
        x = line.width() - width;
        break;
    }
    const double scale = ctx->scale();
    QPainter &p = ctx->painter();
    p.save();
    // y-down from the line's top edge, as text is laid out; the label's bitmap
    // starts on a whole device pixel, so device pixels are whole in these units too.
    p.translate(line.minX(), line.maxY());
    p.scale(1, -1);
    p.setClipRect(QRectF(0, 0, line.width(), line.height()), Qt::IntersectClip);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const double at = (x + fm.horizontalAdvance(shown.left(i))) * scale;
        const double whole = std::floor(at);
        const int phase = int(std::lround((at - whole) * kPhases));
        const QImage &g = glyph(font, s.color, scale, shown.at(i), phase % kPhases);
        const double left = whole + (phase == kPhases ? 1 : 0) - kPad;
        p.drawImage(QRectF(left / scale, -kPad / scale, g.width() / scale, g.height() / scale), g);
    }
    p.restore();
}
