#pragma once

// Wrapped plain text laid out once for measuring and kept for drawing, exactly as
// Qt lays out text in a rectangle (top-aligned, word or anywhere wrap, left to
// right): a row is measured for its height, then drawn at the same width, and
// measured again at each reload. A layout is found by text, font, width and
// flags, so a change of any of them makes a new one; the least recently used go
// once the cache holds more than a few dozen texts or a few hundred thousand units.
//
// Threads: any; a layout draws on one thread at a time.

#include <QFont>
#include <QRectF>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <optional>

class QPainter;

namespace toolkit {

class TextLayoutCache {
public:
    static constexpr size_t kMaximumEntries = 64;
    static constexpr qsizetype kMaximumUnits = 256 * 1024;

    static TextLayoutCache &shared();

    TextLayoutCache();
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache &) = delete;
    TextLayoutCache &operator=(const TextLayoutCache &) = delete;

    // What QFontMetricsF(font).boundingRect(QRectF(0, 0, width, h), flags, text)
    // answers, for any h; nothing when the font, flags or text are of a kind left to Qt.
    std::optional<QRectF> boundingRect(const QFont &font, double width, int flags, const QString &text);
    // Draws what painter.drawText(rect, flags, text) draws, from the layout that
    // boundingRect made at rect's width with the painter's font; false, drawing
    // nothing, when there is no such layout.
    bool draw(QPainter &painter, const QRectF &rect, int flags, const QString &text);

    size_t count() const;
    qsizetype units() const;

    struct Entry;

private:
    std::shared_ptr<Entry> find(const QFont &font, double width, int flags, const QString &text);

    mutable std::mutex mutex_;
    std::list<std::shared_ptr<Entry>> entries_; // most recently used first
    qsizetype units_ = 0;
};

} // namespace toolkit
