#include "PMAdditions.h"

#include "PUIViewGeometry.h"

#include <cmath>

using foundation::Rect;

bool PMAdditions::isOnLeftSideOfScreen(const toolkit::Window &window) {
    return PUIViewGeometry::onLeftSide(window.frame(), window.screenFrame());
}

void PMAdditions::setCenteredOnScreen(toolkit::Window &window) {
    const Rect visible = window.screenVisibleFrame();
    const Rect f = window.frame();
    const double x = std::round(visible.x() + (visible.width() - f.width()) / 2);
    const double y = std::round(visible.y() + (visible.height() - f.height()) / 2);
    window.setFrame(Rect(x, y, f.width(), f.height()), false);
}

bool PMAdditions::fullScreenMode(const toolkit::Window &window) {
    return window.styleMask() & toolkit::Window::FullScreen;
}

QByteArray PMAdditions::PNGRepresentation(const toolkit::Image &image) {
    const QByteArray data = image.pngData();
    return data.isEmpty() ? QByteArray() : data;
}
