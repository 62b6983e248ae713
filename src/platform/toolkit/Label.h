/*
 * Pairs a string with one TextStyle: the font, colour, alignment and line break setters each
 * change a single field of it, while setStyle() replaces it whole, including the tail truncation
 * that the constructor sets.
 */
#pragma once

// A view that shows one string, vertically centred in its bounds.

#include "TextStyle.h"
#include "View.h"

namespace toolkit {

class Label : public View {
public:
    explicit Label(const foundation::Rect &frame = foundation::Rect());

    const QString &text() const { return text_; }
    void setText(const QString &t);
    const TextStyle &style() const { return style_; }
    void setStyle(const TextStyle &s);
    void setFont(const Font &f);
    void setTextColor(const QColor &c);
    void setAlignment(TextAlignment a);
    void setLineBreakMode(LineBreakMode m);

    foundation::Size sizeThatFits(foundation::Size size) const override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    QString text_;
    TextStyle style_;
};

} // namespace toolkit
