/*
 * Shows hover by swapping the picture of the Normal state as the pointer enters and leaves; the
 * pressed picture sits under Highlighted and is set once. The swaps look pictures up by name, so a
 * drawn one is reused.
 */
#include "PUITitlebarFullscreenButton.h"

#include "WindowTrafficLightsImages.h"

PUITitlebarFullscreenButton::PUITitlebarFullscreenButton(const foundation::Rect &frame) : Button(frame) {
    setDimsInBackground(false);
    setAcceptsFirstMouse(true);
    setImage(WindowTrafficLightsImages::imageNamed(QStringLiteral("fullscreen_normal.png")), Normal);
    setImage(WindowTrafficLightsImages::imageNamed(QStringLiteral("fullscreen_active.png")), Highlighted);
}

void PUITitlebarFullscreenButton::mouseEntered(const toolkit::Event &e) {
    Button::mouseEntered(e);
    setImage(WindowTrafficLightsImages::imageNamed(QStringLiteral("fullscreen_hover.png")), Normal);
}

void PUITitlebarFullscreenButton::mouseExited(const toolkit::Event &e) {
    Button::mouseExited(e);
    setImage(WindowTrafficLightsImages::imageNamed(QStringLiteral("fullscreen_normal.png")), Normal);
}
