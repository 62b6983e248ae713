/*
 * Lays out and draws strings with Qt inside y-up rectangles. Both measuring and drawing first cut
 * the text with bounded, then take the same path for the line break mode: truncating modes shorten
 * it to one line through truncated, wrapping modes leave the layout to Qt's flags. Drawing flips
 * the painter locally and puts the shadow down before the text itself.
 */
#include "StringDrawing.h"

#include "TextUtils.h"

#include <QFontMetricsF>

#include <cmath>

namespace toolkit {

using foundation::Rect;
using foundation::Size;

namespace {
// Clip belongs here because it is also laid out on a single line, though truncated adds no
// ellipsis for it.
bool isTruncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle || m == LineBreakMode::Clip;
}

int qtFlags(const TextStyle &style) {
    int f = Qt::AlignTop;
    switch (style.alignment) {
    case TextAlignment::Left:
        f |= Qt::AlignLeft;
        break;
    case TextAlignment::Center:
        f |= Qt::AlignHCenter;
        break;
    case TextAlignment::Right:
        f |= Qt::AlignRight;
        break;
    }
    if (style.lineBreak == LineBreakMode::WordWrap) f |= Qt::TextWordWrap;
    if (style.lineBreak == LineBreakMode::CharWrap) f |= Qt::TextWrapAnywhere;
    if (isTruncating(style.lineBreak)) f |= Qt::TextSingleLine;
    return f;
}

// What is measured and drawn: a text of any length (a service text, most often) is
// laid out within the foundation's bounds, boundedLine when truncating, else
// boundedText, so that measure and drawing agree and stay quick.
QString bounded(const QString &text, const TextStyle &style) {
    return isTruncating(style.lineBreak) ? foundation::boundedLine(text) : foundation::boundedText(text);
}
} // namespace

QString StringDrawing::truncated(const QString &whole, const TextStyle &style, double width) {
    // Callers in this class pass text that is already bounded, but outside callers may not, so it
    // is bounded here too.
    const QString text = bounded(whole, style);
    const QFontMetricsF fm(style.font.qfont());
    switch (style.lineBreak) {
    case LineBreakMode::TruncateHead:
        return fm.elidedText(text, Qt::ElideLeft, width);
    case LineBreakMode::TruncateTail:
        return fm.elidedText(text, Qt::ElideRight, width);
    case LineBreakMode::TruncateMiddle:
        return fm.elidedText(text, Qt::ElideMiddle, width);
    default:
        return text;
    }
}

Size StringDrawing::size(const QString &text, const Font &font, Size constraint) {
    TextStyle s;
    s.font = font;
    return size(text, s, constraint);
}

Size StringDrawing::size(const QString &whole, const TextStyle &style, Size constraint) {
    // Empty text gets the default size, not the height of an empty line.
    if (whole.isEmpty()) return Size();
    const QString text = bounded(whole, style);
    const QFontMetricsF fm(style.font.qfont());
    // A limit of 0 or less becomes ten million points, which stands for unlimited while keeping
    // the arithmetic finite.
    const double maxW = constraint.width > 0 ? constraint.width : 1e7;
    const double maxH = constraint.height > 0 ? constraint.height : 1e7;
    QRectF r;
    if (isTruncating(style.lineBreak)) {
        const QString shown = truncated(text, style, maxW);
        // The height is the font's full line height, whatever glyphs the text contains.
        r = QRectF(0, 0, std::min(maxW, fm.horizontalAdvance(shown)), fm.height());
    } else {
        r = fm.boundingRect(QRectF(0, 0, maxW, maxH), qtFlags(style), text);
    }
    // Rounding up comes after limiting, so a fractional constraint can be exceeded by less than a
    // point: a limit of 50.5 may give 51.
    return Size(std::ceil(std::min(r.width(), maxW)), std::ceil(std::min(r.height(), maxH)));
}

void StringDrawing::draw(DrawingContext &ctx, const QString &whole, const Rect &rect,
                         const TextStyle &style) {
    if (whole.isEmpty() || rect.isEmpty()) return;
    const QString text = bounded(whole, style);
    QPainter &p = ctx.painter();
    const QString shown = isTruncating(style.lineBreak) ? truncated(text, style, rect.width()) : text;
    p.save();
    // Text is laid out y-down from the rectangle's top edge.
    p.translate(rect.minX(), rect.maxY());
    p.scale(1, -1);
    p.setFont(style.font.qfont());
    const QRectF box(0, 0, rect.width(), rect.height());
    const int flags = qtFlags(style);
    if (style.shadowColor.isValid() && style.shadowColor.alpha() > 0) {
        if (style.shadowBlur <= 0) {
            p.setPen(style.shadowColor);
            // The offset is y-up but the painter is flipped here, so y changes sign: an offset of
            // −1 moves the shadow 1 point down.
            p.drawText(box.translated(style.shadowOffset.x, -style.shadowOffset.y), flags, shown);
        } else {
            // The shadow is set on a temporary context around the same painter, not on the
            // caller's ctx.
            DrawingContext local(p, ctx.scale());
            local.setShadow(style.shadowOffset, style.shadowBlur, style.shadowColor);
            // The shadow pass draws the text, the second pass is skipped: draw below.
            local.paintWithShadow(Rect(0, 0, rect.width(), rect.height()), [&](QPainter &q) {
                // The painter's address tells the passes apart: the mask has a painter of its own,
                // while the direct pass gets p.
                if (&q == &p) return;
                q.setPen(style.color);
                q.drawText(box, flags, shown);
            });
        }
    }
    // The pen is set again because the unblurred shadow left its own colour in p.
    p.setPen(style.color);
    p.drawText(box, flags, shown);
    p.restore();
}

} // namespace toolkit
