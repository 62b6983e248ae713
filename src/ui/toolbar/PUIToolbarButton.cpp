/*
 * Sets up a toolbar button's look and window behaviour once, in the constructor, with separate
 * faces for the normal and highlighted states.
 */
#include "PUIToolbarButton.h"

#include "Image.h"

namespace {
toolkit::ImageRef stretchable(const QString &name) {
    auto image = toolkit::Image::named(name);
    // The fixed caps of 7 and 12 keep the picture's edges unstretched; a picture that isn't found
    // gives null.
    return image ? image->stretchable(7, 12) : nullptr;
}
} // namespace

PUIToolbarButton::PUIToolbarButton(const foundation::Rect &frame) : toolkit::Button(frame) {
    setDimsInBackground(true);
    setMovesWindowWhenDragged(true);
    setRedrawsOnKeyWindowChange(true);
    setBackgroundImage(stretchable(QStringLiteral("button-bar-button.png")), Normal);
    setBackgroundImage(stretchable(QStringLiteral("button-bar-button-active.png")), Highlighted);
    setTitleColor(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f), Normal);
    setTitleShadowColor(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f), Normal);
    setTitleShadowOffset(foundation::Point(0, -1));
    setTitleFont(toolkit::Font::systemFont(12));
}
