#pragma once

// A grouped row with one line of text, centred both ways inside the group
// rectangle (less textEdgeInsets) in "HelveticaNeue" 14, white 0.2.

#include "PMGroupedCell.h"
#include "TextRenderer.h"

#include <memory>

class PMGroupedTextCell : public PMGroupedCell {
public:
    // Line-break modes as the toolkit numbers them (5: truncate in the middle).
    static constexpr int32_t kDefaultLineBreakMode = 5;

    explicit PMGroupedTextCell(int style = 0, const QString &reuseIdentifier = QString());

    const std::shared_ptr<toolkit::TextRenderer> &textRenderer() const { return renderer_; }
    // Null clears the text. It is kept whole and drawn as one bounded line.
    void setText(const QString &text);
    QString text() const { return text_; }
    virtual int32_t lineBreakMode() const { return lineBreakMode_; }
    virtual void setLineBreakMode(int32_t mode) { lineBreakMode_ = mode; }
    virtual foundation::EdgeInsets textEdgeInsets() const { return textEdgeInsets_; }
    virtual void setTextEdgeInsets(const foundation::EdgeInsets &insets) { textEdgeInsets_ = insets; }

    // The text's frame: the bounds less the padding at both sides, then less the insets.
    foundation::Rect textRect() const;
    void drawCellContent(const foundation::Rect &groupRect) override;

private:
    std::shared_ptr<toolkit::TextRenderer> renderer_;
    QString text_;
    int32_t lineBreakMode_ = kDefaultLineBreakMode;
    foundation::EdgeInsets textEdgeInsets_;
};
