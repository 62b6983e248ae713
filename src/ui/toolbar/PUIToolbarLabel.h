#pragma once

// The title of a column toolbar: the toolbar's background with the text
// centred over it, shortened in the middle when too long. It takes no mouse
// events, so a drag on it moves the window through the toolbar.

#include "Font.h"
#include "Geometry.h"
#include "View.h"

#include <QString>

using PUIEdgeInsets = foundation::EdgeInsets;

class PUIToolbarLabel : public toolkit::View {
public:
    explicit PUIToolbarLabel(const foundation::Rect &frame = foundation::Rect());

    QString text() const { return text_; }
    // Always marks the label for display.
    void setText(const QString &text);
    virtual PUIEdgeInsets textEdgeInsets() const { return insets_; }
    void setTextEdgeInsets(const PUIEdgeInsets &insets);

    // The text at 14 pt plus the insets, each limited to `size`.
    foundation::Size sizeThatFits(foundation::Size size) const override;
    void drawRect(const foundation::Rect &dirty) override;

    static toolkit::Font font();

private:
    QString text_;
    PUIEdgeInsets insets_;
};
