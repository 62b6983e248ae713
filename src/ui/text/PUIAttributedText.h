#pragma once

// Status text as attributed text: known emoticon phrases become picture
// attachments, links, mentions and topics are coloured and listed as active
// ranges, and with link tokens on the service's short links become inline link
// buttons whose expansion is asked for at once. Built lazily from its inputs on
// the first read after a change, and kept: a status holds one for its lifetime
// (as the model's attributed text).
//
// Threads: inputs are set on the main thread; the first read after a change
// rebuilds on whichever thread reads (a screen measuring its text, or the cell
// drawing queue). One mutex per object covers the inputs, the rebuild and the
// getters. A rebuild publishes a new string and a new range list that are never
// changed afterwards, so a reader keeps what it got while the next rebuild
// makes new ones; an input set during a rebuild marks the object again.

#include "AttributedString.h"
#include "Font.h"
#include "Object.h"
#include "PUIActiveTextRange.h"
#include "ParagraphStyle.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using PUIActiveTextRangeList = std::vector<PUIActiveTextRangeRef>;

class PUIAttributedText : public foundation::Object {
public:
    enum ParseOption : uint64_t {
        FindLinks = 0x1,
        FindMentions = 0x2,
        FindTopics = 0x4,
        ReplaceEmoticons = 0x8,
        DefaultMark = 0x200, // selects nothing
        LinkTokens = 0x400,  // with FindLinks: links become link buttons, not ranges
        AnyWebLink = 0x800,  // with FindLinks: any web link, not only the service's short links
    };
    static constexpr uint64_t kDefaultParseOptions = 527; // direct messages
    static constexpr uint64_t kStatusParseOptions = 1551; // statuses and comments
    static constexpr uint64_t kComposerParseOptions = 2567;

    // Rows, bubbles and the composer's quotation lay out and draw at most this
    // many UTF-16 units of a text: the service's texts are a few hundred at most,
    // and a longer one would block the main thread while it is laid out. The
    // model keeps the whole text (copy, open).
    static constexpr qsizetype kMaximumDisplayedLength = 3000;
    // The text itself when within the bound, else its first units (never half a
    // surrogate pair) followed by an ellipsis "…".
    static QString boundedForDisplay(const QString &text);

    // Status colours (the interface layer's shared colours, kept here until they
    // have a common home): made once, the same objects every time.
    static const QColor &statusNormalTextColor();  // rgb(64, 64, 64)
    static const QColor &statusLinkTextColor();    // rgb(87, 108, 121)
    static const QColor &statusHashtagTextColor(); // rgb(153, 153, 153)

    // Nothing set: no text, no colours, options 0; marked for rebuild.
    PUIAttributedText();
    // The text with the status colours and the default options; font and
    // alignment are the caller's.
    explicit PUIAttributedText(const QString &plainText);
    static std::shared_ptr<PUIAttributedText> initWithPlainText(const QString &plainText) {
        return std::make_shared<PUIAttributedText>(plainText);
    }

    QString className() const override { return QStringLiteral("PUIAttributedText"); }

    // Inputs are values: a setter marks for rebuild only when the value differs.
    QString plainText() const;
    void setPlainText(const QString &text);
    std::optional<toolkit::Font> font() const;
    void setFont(const std::optional<toolkit::Font> &font);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    QColor linkColor() const;
    void setLinkColor(const QColor &color);
    QColor hashtagColor() const;
    void setHashtagColor(const QColor &color);
    uint64_t parseOptions() const;
    void setParseOptions(uint64_t options);
    // 0 left, 1 centred, 2 right, 3 justified.
    int32_t textAlignment() const;
    void setTextAlignment(int32_t alignment);

    // The last build, rebuilt first when an input changed; null before the first
    // build with a text. Neither is ever changed once answered.
    toolkit::AttributedStringRef attributedString();
    std::shared_ptr<const PUIActiveTextRangeList> activeRanges();

    void rebuildIfNeeded();
    void rebuild();
    bool needsRebuild() const;
    // Rebuilds that ran so far (benchmarks and tests).
    uint64_t rebuildCount() const;

    // One shared style per (size, alignment), made on first use and kept.
    static std::shared_ptr<const toolkit::ParagraphStyle> paragraphStyleWithFontSize(double size,
                                                                                     int32_t alignment);

private:
    void rebuildLocked();
    void mark() { needsRebuild_ = true; }

    mutable std::mutex mutex_;
    bool needsRebuild_ = true;
    int32_t textAlignment_ = 0;
    uint64_t parseOptions_ = 0;
    QString plainText_;
    std::optional<toolkit::Font> font_;
    QColor textColor_;
    QColor linkColor_;
    QColor hashtagColor_;
    toolkit::AttributedStringRef attributedString_;
    std::shared_ptr<const PUIActiveTextRangeList> activeRanges_;
    uint64_t rebuilds_ = 0;
};

using PUIAttributedTextRef = std::shared_ptr<PUIAttributedText>;
