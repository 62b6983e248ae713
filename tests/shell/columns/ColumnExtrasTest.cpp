#include "../root/RootTestSupport.h"

#include "PMColumnHighlighterView.h"
#include "PMSecondaryColumnViewController.h"
#include "PUIDragUnsnapColumnButton.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

using namespace roottest;
using foundation::Point;
using foundation::Rect;

class ColumnExtras : public RootLive {
protected:
    // One frame of the animation engine at a time, with the main queue between.
    void frames(double seconds) {
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
    }
    static std::vector<std::shared_ptr<PMColumnHighlighterView>> highlighters(const toolkit::View &view) {
        std::vector<std::shared_ptr<PMColumnHighlighterView>> out;
        for (const auto &s : view.subviews())
            if (auto h = std::dynamic_pointer_cast<PMColumnHighlighterView>(s)) out.push_back(h);
        return out;
    }
    // Whether the outline's blue shows in the pixel `inset` points in from a corner of the
    // view (both ways). 3.5 points in lies inside the 6-point line's inner edge at a square
    // corner, and on the line where the corner is rounded with radius 8.
    static bool blueAt(const QImage &image, const toolkit::View &view, bool left, bool top,
                       double inset = 3.5) {
        const Rect r = view.convertRectToView(view.bounds(), nullptr);
        const double x = left ? r.minX() + inset : r.maxX() - inset;
        const double y = top ? r.maxY() - inset : r.minY() + inset;
        const QColor c = uitest::pixelUp(image, int(x), int(y));
        return c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 170;
    }
    // The blue at the middle of one edge of the view (0 left, 1 right, 2 top, 3 bottom),
    // `inset` points in from it.
    static bool blueOnEdge(const QImage &image, const toolkit::View &view, int edge, double inset) {
        const Rect r = view.convertRectToView(view.bounds(), nullptr);
        const double x = edge == 0 ? r.minX() + inset : edge == 1 ? r.maxX() - inset : r.midX();
        const double y = edge == 2 ? r.maxY() - inset : edge == 3 ? r.minY() + inset : r.midY();
        const QColor c = uitest::pixelUp(image, int(x), int(y));
        return c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 170;
    }
    // Synthetic mouse input on the main window's host, in its y-up coordinates.
    void send(QEvent::Type type, Point at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        auto *host = delegate->window()->hostView();
        const QPointF local(at.x, host->height() - at.y);
        QMouseEvent e(type, local, host->mapToGlobal(local), button, buttons, {});
        QApplication::sendEvent(host, &e);
    }
};

TEST_F(ColumnExtras, FlashesFadeTwiceWithCornersByPlaceAndRemoveThemselves) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 3));
    auto middle = root->columns()[1], last = root->columns()[2];
    settle();
    // Snapped, not last: square; snapped last: right rounded; the satellite's below.
    auto a = PMColumnHighlighterView::flushInView(middle->view(), false, false);
    auto b = PMColumnHighlighterView::flushInView(last->view(), false, true);
    auto again = PMColumnHighlighterView::flushInView(last->view(), false, true);
    EXPECT_EQ(highlighters(*last->view()).size(), 2u); // two flashes, two views
    EXPECT_FALSE(a->isUserInteractionEnabled());
    EXPECT_EQ(a->frame(), middle->view()->bounds());
    const double expected[] = {1, 0, 1, 0};
    for (int step = 0; step < 4; ++step) {
        frames(0.2);
        EXPECT_NEAR(a->layer().presentationOpacity(), expected[step], 0.02) << step;
        if (step == 0) {
            auto *host = delegate->window()->hostView();
            host->prepareForComposition();
            const QImage image = host->renderImage();
            uitest::saveTestPicture(image);
            EXPECT_TRUE(blueAt(image, *middle->view(), true, true, 1.5)); // the line itself
            EXPECT_FALSE(blueAt(image, *middle->view(), true, true));
            EXPECT_FALSE(blueAt(image, *middle->view(), false, true));
            EXPECT_FALSE(blueAt(image, *last->view(), true, true));
            EXPECT_TRUE(blueAt(image, *last->view(), false, true));
            EXPECT_TRUE(blueAt(image, *last->view(), false, false));
        }
    }
    frames(2.0 / 60);
    EXPECT_FALSE(a->superview());
    EXPECT_TRUE(highlighters(*last->view()).empty());
    EXPECT_FALSE(again->superview());
}

TEST_F(ColumnExtras, RoutingToASatelliteColumnFlashesItRoundedAllAround) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto screen = std::make_shared<RowScreen>(second, 2);
    screen->types = {1};
    root->addColumnWithViewController(screen);
    auto column = root->columns()[1];
    root->unsnapColumn(column);
    settle();
    ASSERT_TRUE(root->flushExistingColumnWithNotificationActivation(1, second));
    auto found = highlighters(*column->view());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->firstColumn());
    EXPECT_TRUE(found[0]->lastColumn());
    frames(0.2);
    auto satellite = PMSatelliteWindow::satelliteWindows().at(0);
    satellite->hostView()->prepareForComposition();
    const QImage image = satellite->hostView()->renderImage();
    uitest::saveTestPicture(image);
    // Both flags: all four corners rounded, where a square corner leaves this pixel clear.
    for (bool left : {true, false})
        for (bool top : {true, false}) {
            EXPECT_TRUE(blueAt(image, *column->view(), left, top)) << left << top;
        }
    // Along every edge the inner half of the 6-point line shows: 3 points, nothing further in.
    for (int edge = 0; edge < 4; ++edge) {
        EXPECT_TRUE(blueOnEdge(image, *column->view(), edge, 0.5)) << edge;
        EXPECT_TRUE(blueOnEdge(image, *column->view(), edge, 2.5)) << edge;
        EXPECT_FALSE(blueOnEdge(image, *column->view(), edge, 3.5)) << edge;
    }
    frames(0.7);
    EXPECT_TRUE(highlighters(*column->view()).empty());
}

TEST_F(ColumnExtras, TheHandleTearsTheColumnOutAndCarriesItInOneGestureThenDocksBack) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    settle();
    auto column = std::dynamic_pointer_cast<PMSecondaryColumnViewController>(root->columns()[1]);
    ASSERT_TRUE(column);
    auto handle = column->unsnapButton();
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->isHidden());
    EXPECT_EQ(handle->frame(), Rect(0, column->view()->bounds().height() - 36, 20, 36));
    EXPECT_FALSE(handle->movesWindowWhenDragged());
    auto main = delegate->window();
    const Rect columnOnScreen = column->view()->frameOnScreen();
    const Rect handleInWindow = handle->convertRectToView(handle->bounds(), nullptr);
    const Point press(handleInWindow.midX(), handleInWindow.midY());
    ASSERT_EQ(main->hostView()->viewAtPoint(press), handle);

    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, Point(press.x + 30, press.y - 10), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto satellite = PMSatelliteWindow::satelliteWindows()[0];
    EXPECT_EQ(root->columns().size(), 1u);
    EXPECT_EQ(satellite->columnViewController(), column);
    EXPECT_EQ(main->hostView()->pressedView(), handle); // the main host still delivers the gesture
    EXPECT_TRUE(handle->isHidden());
    // At the column's place, moved by the pointer's travel: no jump.
    EXPECT_EQ(satellite->frame().origin, Point(columnOnScreen.minX() + 30, columnOnScreen.minY() - 10));
    // Later drags only move it.
    send(QEvent::MouseMove, Point(press.x + 45, press.y + 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    EXPECT_EQ(satellite->frame().origin, Point(columnOnScreen.minX() + 45, columnOnScreen.minY() + 20));
    EXPECT_EQ(satellite->frame().size, columnOnScreen.size);
    send(QEvent::MouseButtonRelease, Point(press.x + 45, press.y + 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(satellite->inLiveDrag());
    EXPECT_EQ(root->columns().size(), 1u);
    EXPECT_TRUE(main->hostView()->pressedView() == nullptr);
    satellite->hostView()->prepareForComposition();
    uitest::saveTestPicture(satellite->hostView()->renderImage());

    // Put back, and torn out again to the main window's top-right corner: it docks, and the drop
    // makes it the main window's last column.
    root->addColumn(column);
    settle();
    ASSERT_EQ(root->columns().size(), 2u);
    EXPECT_FALSE(handle->isHidden());
    const Rect again = column->view()->frameOnScreen();
    const Rect h2 = handle->convertRectToView(handle->bounds(), nullptr);
    const Point start(h2.midX(), h2.midY());
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, Point(start.x + 10, start.y), Qt::NoButton, Qt::LeftButton);
    ASSERT_FALSE(PMSatelliteWindow::satelliteWindows().empty());
    auto docking = PMSatelliteWindow::satelliteWindows().back();
    // The main window gave the column's width back: its top-right corner is where it docks.
    const Rect mainFrame = main->frame();
    const Point toCorner(start.x + (mainFrame.maxX() - again.minX()) + 3,
                         start.y + (mainFrame.maxY() - again.maxY()));
    send(QEvent::MouseMove, toCorner, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(docking->columnViewController(), column);
    EXPECT_TRUE(docking->attaching());
    send(QEvent::MouseButtonRelease, toCorner, Qt::LeftButton, Qt::NoButton);
    foundation::dispatch::drainForTests(1);
    EXPECT_EQ(root->columns().size(), 2u);
    EXPECT_EQ(root->columns().back(), column);
    EXPECT_TRUE(column->isSnapped());
}

TEST_F(ColumnExtras, AReleaseBeforeAnyDragOrWithoutARootLosesNothing) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    settle();
    auto column = std::dynamic_pointer_cast<PMSecondaryColumnViewController>(root->columns()[1]);
    auto handle = column->unsnapButton();
    const Rect h = handle->convertRectToView(handle->bounds(), nullptr);
    send(QEvent::MouseButtonPress, Point(h.midX(), h.midY()), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Point(h.midX(), h.midY()), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(root->columns().size(), 2u);
    EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty());
    // A column that is not in the root's list: unsnap does nothing, the drag moves nothing.
    auto loose = std::make_shared<PMSecondaryColumnViewController>();
    loose->view();
    auto looseHandle = loose->unsnapButton();
    ASSERT_TRUE(looseHandle);
    toolkit::Event down(toolkit::EventType::LeftMouseDown);
    looseHandle->mouseDown(down);
    toolkit::Event drag(toolkit::EventType::LeftMouseDragged);
    drag.setLocationInWindow(Point(40, 40));
    looseHandle->mouseDragged(drag);
    looseHandle->mouseUp(toolkit::Event(toolkit::EventType::LeftMouseUp));
    EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty());
    EXPECT_EQ(root->columns().size(), 2u);
}

} // namespace
