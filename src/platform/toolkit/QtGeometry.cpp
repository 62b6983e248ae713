/*
 * Reads the screen afresh on each call, so a changed primary screen affects the next conversion.
 */
#include "QtGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace toolkit {

double QtGeometry::primaryScreenBottom() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QRect g = screen->geometry();
    return g.y() + g.height();
}

} // namespace toolkit
