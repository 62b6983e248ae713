/*
 * Builds the borderless floating window around a finished menu view and fits it onto the screen
 * that holds a given point; the view needs its final size before create, because placement uses
 * the size stored there.
 */
#include "PMStatusItemMenuWindow.h"

#include "PMStatusItemMenuView.h"
#include "QtGeometry.h"

#include <QGuiApplication>
#include <QScreen>

std::shared_ptr<PMStatusItemMenuWindow>
PMStatusItemMenuWindow::create(const std::shared_ptr<PMStatusItemMenuView> &view) {
    std::shared_ptr<PMStatusItemMenuWindow> w(new PMStatusItemMenuWindow());
    w->size_ = view->frame().size;
    w->setUp(foundation::Rect(0, 0, w->size_.width, w->size_.height), Borderless);
    w->setLevel(Level::Floating);
    w->setHasShadow(true);
    w->setRootView(view);
    return w;
}

void PMStatusItemMenuWindow::placeAt(QPoint at) {
    const foundation::Size size = size_;
    QRect area(at, QSize(int(size.width), int(size.height)));
    if (const QScreen *screen = QGuiApplication::screenAt(at)) {
        const QRect visible = screen->availableGeometry();
        // Tray at the bottom or the right: the menu opens upwards or leftwards.
        if (area.bottom() > visible.bottom()) area.moveBottom(at.y());
        if (area.right() > visible.right()) area.moveRight(visible.right());
        // Top and left are corrected last, so a menu larger than the screen keeps its top-left
        // corner in view.
        if (area.top() < visible.top()) area.moveTop(visible.top());
        if (area.left() < visible.left()) area.moveLeft(visible.left());
    }
    const double bottom = toolkit::QtGeometry::primaryScreenBottom();
    // QRect::bottom() is top + height - 1, hence the 1.0 added when there is no primary screen
    // bottom to measure from.
    setFrame(toolkit::QtGeometry::fromQt(QRectF(area), bottom > 0 ? bottom : area.bottom() + 1.0));
}
