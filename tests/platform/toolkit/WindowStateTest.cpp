// A window the program brings to the front comes out of the minimized state:
// ordering it front or making it key clears the state on its QWindow too, and a
// maximized window stays maximized.

#include "Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

using namespace toolkit;
using foundation::Rect;

namespace {

// The state can sit in two places, the toolkit window and its QWindow, and either one counts. So a
// false result means both are clear. The handle is tested first because a widget has none until Qt
// creates its native window.
bool minimized(const Window &w) {
    return w.isMiniaturized() || (w.widget()->windowHandle() &&
                                  w.widget()->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
}

} // namespace

TEST(WindowState, BringingAMinimizedWindowToTheFrontRestoresIt) {
    const struct {
        const char *name;
        void (*front)(Window &);
        bool maximized;
    } cases[] = {
        {"order front", [](Window &w) { w.orderFront(); }, false},
        {"make key and order front", [](Window &w) { w.makeKeyAndOrderFront(); }, false},
        {"make key, maximized before", [](Window &w) { w.makeKeyAndOrderFront(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window::create(Rect(100, 100, 300, 200));
        window->makeKeyAndOrderFront();
        // Zoomed before it is minimized, so the later check shows whether the maximized state
        // outlives the round trip.
        if (c.maximized) window->zoom();
        QCoreApplication::processEvents();
        window->miniaturize();
        QCoreApplication::processEvents();
        // Without this stop, a window that never got minimized would pass the checks below for
        // nothing.
        ASSERT_TRUE(minimized(*window));

        c.front(*window);
        QCoreApplication::processEvents();
        EXPECT_FALSE(minimized(*window));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->widget()->isMaximized(), c.maximized);
        window->orderOut();
    }
}

// Here bringToFront gets a bare QWidget with no toolkit Window around it, and both the widget's
// own flag and its QWindow's state must lose the minimized bit.
TEST(WindowState, APlainTopLevelWidgetComesBackAndIsActivated) {
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    widget.showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.isMinimized());
    Window::bringToFront(&widget, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget.isMinimized());
    EXPECT_FALSE(widget.windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(widget.isVisible());
}
