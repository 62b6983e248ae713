#include "TextLayoutCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit {

namespace {

constexpr int kWraps = Qt::TextWordWrap | Qt::TextWrapAnywhere;
constexpr int kHandled = Qt::AlignTop | Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight | kWraps;

// Point sizes depend on the device's DPI, so only pixel sizes lay out alike for
// the measuring metrics and a painter's device; decorations Qt draws after each line.
bool handled(const QFont &font, int flags, const QString &text) {
    if ((flags & ~kHandled) != 0 || (flags & kWraps) == 0) return false;
    const int horizontal = flags & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight);
    if (horizontal != 0 && horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter &&
        horizontal != Qt::AlignRight)
        return false;
    if (font.pixelSize() <= 0 || font.underline() || font.overline() || font.strikeOut()) return false;
    // U+009C separates length variants, which Qt tries in turn.
    return !text.isEmpty() && !text.contains(QChar(0x9c));
}

size_t hashOf(const QFont &font, double width, int flags, const QString &text) {
    return qHashMulti(0, text, font, width, flags);
}

// Line breaks and tabs as Qt's rectangle text sees them.
QString prepared(const QString &text) {
    QString out = text;
    QChar *c = out.data();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (c[i] == u'\r' || c[i] == u'\t')
            c[i] = u' ';
        else if (c[i] == u'\n')
            c[i] = QChar::LineSeparator;
    }
    return out;
}

double horizontalOffset(int flags, double room, double width) {
    if (flags & Qt::AlignRight) return room - width;
    if (flags & Qt::AlignHCenter) return (room - width) / 2;
    return 0;
}

} // namespace

struct TextLayoutCache::Entry {
    QString text;
    QFont font;
    double width = 0;
    int flags = 0;
    size_t hash = 0;

    std::mutex drawing;
    std::unique_ptr<QTextLayout> layout;
    // Per line: the text's height and widest line so far, for a drawing that stops
    // at the rectangle's height as Qt's does.
    std::vector<double> bottoms, widths;
};

TextLayoutCache &TextLayoutCache::shared() {
    // Never destroyed: layouts hold font engines, which go with the application.
    static TextLayoutCache &cache = *new TextLayoutCache;
    return cache;
}

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

std::shared_ptr<TextLayoutCache::Entry> TextLayoutCache::find(const QFont &font, double width, int flags,
                                                              const QString &text) {
    const size_t hash = hashOf(font, width, flags, text);
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry &e = **it;
        if (e.hash == hash && e.width == width && e.flags == flags && e.text == text && e.font == font) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front();
        }
    }
    return nullptr;
}

std::optional<QRectF> TextLayoutCache::boundingRect(const QFont &font, double width, int flags,
                                                    const QString &text) {
    if (!handled(font, flags, text)) return std::nullopt;
    auto entry = find(font, width, flags, text);
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->text = text;
        entry->font = font;
        entry->width = width;
        entry->flags = flags;
        entry->hash = hashOf(font, width, flags, text);
        // As qt_format_text lays out: whole lines from the top, each on a whole pixel
        // below the last one's leading.
        auto layout = std::make_unique<QTextLayout>(prepared(text), font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        if (flags & Qt::TextWrapAnywhere) option.setWrapMode(QTextOption::WrapAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const double leading = QFontMetricsF(font).leading();
        const double lineWidth = std::max(0.0, width);
        double height = -leading, widest = 0;
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(lineWidth);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            widest = std::max(widest, line.naturalTextWidth());
            entry->bottoms.push_back(height);
            entry->widths.push_back(widest);
        }
        layout->endLayout();
        entry->layout = std::move(layout);
        if (text.size() <= kMaximumUnits) {
            std::lock_guard lock(mutex_);
            entries_.push_front(entry);
            units_ += text.size();
            while (entries_.size() > kMaximumEntries || units_ > kMaximumUnits) {
                units_ -= entries_.back()->text.size();
                entries_.pop_back();
            }
        }
    }
    if (entry->bottoms.empty()) return QRectF(0, 0, 0, 0);
    const double widest = entry->widths.back(), height = entry->bottoms.back();
    return QRectF(horizontalOffset(flags, width, widest), 0, widest, height);
}

bool TextLayoutCache::draw(QPainter &painter, const QRectF &rect, int flags, const QString &text) {
    if (!painter.isActive()) return false;
    // Measuring lays out left to right; a painter of no direction takes the text's.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && text.isRightToLeft()))
        return false;
    const QFont &font = painter.font();
    if (!handled(font, flags, text)) return false;
    auto entry = find(font, rect.width(), flags, text);
    if (!entry) return false;
    if (painter.pen().style() == Qt::NoPen || entry->bottoms.empty()) return true;
    std::lock_guard lock(entry->drawing);
    // Qt stops at the first line that reaches the rectangle's bottom and clips
    // only when the text it laid out overflows.
    const auto &bottoms = entry->bottoms;
    const size_t lines =
        size_t(std::lower_bound(bottoms.begin(), bottoms.end(), rect.height()) - bottoms.begin()) + 1;
    const size_t n = std::min(lines, bottoms.size());
    const double widest = entry->widths[n - 1];
    const QRectF bounds(rect.x() + horizontalOffset(flags, rect.width(), widest), rect.y(), widest,
                        bottoms[n - 1]);
    const bool clips = !rect.contains(bounds);
    if (clips) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (size_t i = 0; i < n; ++i) {
        const QTextLine line = entry->layout->lineAt(int(i));
        const double x = horizontalOffset(flags, rect.width(), line.horizontalAdvance());
        line.draw(&painter, QPointF(rect.x() + x, rect.y()));
    }
    if (clips) painter.restore();
    return true;
}

size_t TextLayoutCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

qsizetype TextLayoutCache::units() const {
    std::lock_guard lock(mutex_);
    return units_;
}

} // namespace toolkit
