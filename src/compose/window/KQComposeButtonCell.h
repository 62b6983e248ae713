#pragma once

// The drawing of the compose window's buttons: a dark bar button, or the blue
// look of the window's enabled default button. Coordinates are y up.

#include "Geometry.h"
#include "Image.h"

#include <QString>

namespace toolkit {
class DrawingContext;
}

class KQComposeButtonCell {
public:
    struct Look {
        bool isDefault = false; // the window's default button and enabled
        bool enabled = true;
        bool pressed = false;     // pressed down or highlighted by tracking
        bool highlighted = false; // a toggle's on state
        bool loading = false;
        QString title;
        toolkit::ImageRef image;

        bool operator==(const Look &) const = default;
    };

    bool shouldInset() const { return shouldInset_; }
    void setShouldInset(bool s) { shouldInset_ = s; }
    double inset() const { return shouldInset_ ? 5 : 1; }
    foundation::Rect buttonRectByCellRect(const foundation::Rect &cellRect) const {
        return cellRect.insetBy(inset(), inset());
    }

    void draw(toolkit::DrawingContext &ctx, const foundation::Rect &cellFrame, const Look &look) const;
    void drawBezel(toolkit::DrawingContext &ctx, const foundation::Rect &cellFrame, const Look &look) const;
    void drawInterior(toolkit::DrawingContext &ctx, const foundation::Rect &cellFrame,
                      const Look &look) const;

private:
    bool shouldInset_ = false;
};
