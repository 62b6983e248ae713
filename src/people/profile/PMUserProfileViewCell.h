#pragma once

// One row of the profile tab: a right-aligned grey title in a 70-point column
// and the value beside it.

#include "AttributedString.h"
#include "PMGroupedCell.h"

class PMUserProfileViewCell : public PMGroupedCell {
public:
    using PMGroupedCell::PMGroupedCell;

    const QString &title() const { return title_; }
    void setTitle(const QString &t);
    const toolkit::AttributedStringRef &attributedString() const { return attributedString_; }
    QString text() const { return attributedString_ ? attributedString_->string() : QString(); }
    // "HelveticaNeue" 12, grey 0.3, left aligned.
    void setText(const QString &text);
    static toolkit::TextStyle valueStyle();

    double titleRectWidth() const { return 70; }
    foundation::Rect textRect() const;
    void drawCellContent(const foundation::Rect &groupRect) override;

private:
    QString title_;
    toolkit::AttributedStringRef attributedString_;
};
