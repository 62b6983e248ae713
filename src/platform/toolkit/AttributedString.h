#pragma once

// Text with attributes over ranges, in UTF-16 indices (QString indices). An
// inline attachment takes exactly one character, U+FFFC.
//
// Not synchronised: build it on one thread, then share it read-only (renderers
// on drawing queues read it). Every change bumps `generation()`.

#include "Font.h"
#include "Geometry.h"
#include "Object.h"
#include "ParagraphStyle.h"
#include "TextAttachment.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace toolkit {

class AttributedString : public foundation::Object {
public:
    struct Attributes {
        std::optional<Font> font;
        QColor color; // invalid: the renderer's default (black)
        std::shared_ptr<const ParagraphStyle> paragraphStyle;
        TextAttachmentRef attachment;
    };
    struct Run {
        // Constructors, so that a vector makes a run in place on every compiler.
        Run() = default;
        Run(foundation::Range r, const Attributes &a) : range(r), attributes(a) {}
        Run(foundation::Range r, Attributes &&a) : range(r), attributes(std::move(a)) {}
        foundation::Range range;
        Attributes attributes;
    };

    explicit AttributedString(const QString &plain = QString());
    // Made in one pass: `base` over the whole text, each attachment (ascending
    // indices of its U+FFFC, already in the text) a run of its own, and the
    // colours of `colored` over both (a later range wins where two overlap). The
    // runs are those that setting the same in turn gives.
    AttributedString(const QString &text, const Attributes &base,
                     std::span<const std::pair<qsizetype, TextAttachmentRef>> attachments,
                     std::span<const std::pair<foundation::Range, QColor>> colored);

    const QString &string() const { return text_; }
    qsizetype length() const { return text_.size(); }
    foundation::Range wholeRange() const { return foundation::Range(0, text_.size()); }
    uint64_t generation() const { return generation_; }

    void setFont(const Font &font) { setFont(font, wholeRange()); }
    void setFont(const Font &font, foundation::Range range);
    void setColor(const QColor &color) { setColor(color, wholeRange()); }
    void setColor(const QColor &color, foundation::Range range);
    // The same for many ranges in one pass over the text (a later one wins where
    // they overlap): setColor per range would move the runs once per range.
    void setColors(const std::vector<std::pair<foundation::Range, QColor>> &colored);
    void setParagraphStyle(const ParagraphStyle &style, foundation::Range range);
    // A style shared with other strings (never changed once made).
    void setParagraphStyle(std::shared_ptr<const ParagraphStyle> style, foundation::Range range);
    // The characters of `range` become one attachment character that keeps the
    // attributes of the range's first character. Out-of-range parts are cut off.
    void replaceWithAttachment(foundation::Range range, const TextAttachmentRef &attachment);

    // Room for `count` runs ahead of a series of changes (each adds at most two).
    void reserveRuns(size_t count) { runs_.reserve(count); }

    // Runs of equal attributes covering the whole string, in order.
    const std::vector<Run> &runs() const { return runs_; }
    Attributes attributesAt(qsizetype index) const;
    // Attachments with their character indices, in order.
    std::vector<std::pair<qsizetype, TextAttachmentRef>> attachments() const;

private:
    foundation::Range clip(foundation::Range r) const;
    // Makes a run start at `index` and answers its position.
    size_t splitAt(qsizetype index);
    template <class F> void apply(foundation::Range range, F f);
    void mergeAround(size_t first, size_t last);

    QString text_;
    std::vector<Run> runs_;
    uint64_t generation_ = 0;
};

using AttributedStringRef = std::shared_ptr<AttributedString>;

} // namespace toolkit
