/*
 * Exercises the picture viewer's controller from the factory call to the closing of its window. A
 * controller comes from one of the factory functions, startMediaLoading sets its load going, and
 * the tests then wait on the viewer window or on the controller itself. Open controllers are found
 * again through a shared registry, so the order in which viewers open, finish and close decides
 * what later calls return. Fades and finish times run on the fixture's virtual clock, while
 * picture loads are awaited in real time.
 */
#include "ViewerTestSupport.h"

#include "Button.h"
#include "HostView.h"
#include "PMMediaLoaderSourceView.h"
#include "PMMediaLoaderView.h"
#include "PMMediaViewerWindow.h"
#include "PUIImageView.h"
#include "Window.h"
#include "WindowInput.h"

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using namespace viewertest;

namespace {

// A thumbnail the viewer opens from.
class Thumb : public toolkit::View, public PMMediaLoaderSourceView {
public:
    using toolkit::View::View;
    // Settable, so one thumbnail can stand for a loadable picture first and a missing one later.
    std::shared_ptr<PliroPicture> shown;
    std::shared_ptr<PliroPicture> mediaObject() const override { return shown; }
};

class ViewerControllers : public ViewerSuite {
protected:
    // Opens a viewer without a source view and returns once its load has ended and its animations
    // have run. The check is an EXPECT because ASSERT macros return no value and cannot be used in
    // a function that returns one.
    std::shared_ptr<PMPictureViewerController> openShown(const std::string &name) {
        auto c =
            PMPictureViewerController::controllerForMediaItems({picture(name)}, 0, nullptr, Point(), nullptr);
        c->startMediaLoading();
        EXPECT_TRUE(loaded(*c->viewerWindow()));
        return c;
    }
    // Hands the event straight to the window's handler, so a test decides the place and click
    // count of each release by itself, without a matching mouse down.
    static void mouseUp(PMMediaViewerWindow &w, Point at, int clicks) {
        toolkit::Event e(toolkit::EventType::LeftMouseUp);
        e.setLocationInWindow(at);
        e.setClickCount(clicks);
        w.hostViewMouseUp(*w.hostView(), e);
    }
    // Every code but 49 gets the Escape character 0x1b, so this helper fits Space (49) and Escape
    // (53) only; another key needs its own character here.
    static toolkit::Event key(uint16_t code) {
        toolkit::Event e(toolkit::EventType::KeyDown);
        e.setKeyCode(code);
        e.setCharactersIgnoringModifiers(code == 49 ? QStringLiteral(" ") : QString(QChar(0x1b)));
        return e;
    }
};

TEST_F(ViewerControllers, ASecondClickFindsTheOpenViewerByThumbnailButNeverAFadingOne) {
    // An empty list gives no controller at all.
    EXPECT_FALSE(PMPictureViewerController::controllerForMediaItems({}, 0, nullptr, Point(), nullptr));
    auto first = openShown("p01.png");
    // Another status, another picture object with the same thumbnail.
    auto again = PMPictureViewerController::controllerForMediaItems({picture("p05.png"), picture("p01.png")},
                                                                    1, nullptr, Point(), nullptr);
    // picture() makes a new object on each call, so pointer equality cannot be what matches. Index
    // 1 selects p01.png here, and p05.png in front of it does not matter.
    EXPECT_EQ(again, first);
    first->viewerWindow()->keyDown(key(53)); // Escape fades
    EXPECT_TRUE(first->viewerWindow()->orderingOut());
    EXPECT_FALSE(first->viewerWindow()->isVisible());
    auto during = PMPictureViewerController::controllerForMediaItems({picture("p01.png")}, 0, nullptr,
                                                                     Point(), nullptr);
    EXPECT_NE(during, first);
    // The two steps bracket the end of the fade: at 0.39 s the fading controller is still
    // registered beside the new one, at 0.41 s it is gone.
    clock->advance(0.39);
    EXPECT_EQ(PMPictureViewerController::registeredControllers().size(), 2u);
    clock->advance(0.02);
    EXPECT_EQ(PMPictureViewerController::registeredControllers(), (std::vector{during}));
}

TEST_F(ViewerControllers, IndexesOutsideTheListAreClamped) {
    auto c = PMPictureViewerController::controllerForMediaItems({picture("p01.png"), picture("p02.png")}, 7,
                                                                nullptr, Point(), nullptr);
    // Index 7 in a list of two becomes 1, the last valid index.
    EXPECT_EQ(c->targetMediaIndex(), 1);
    EXPECT_TRUE(c->targetMedia());
    // This factory takes a bare URL instead of a list of pictures, and the window must report that
    // same URL as its current one.
    auto avatar = PMPictureViewerController::controllerForImageURL(url("/pictures/large/p04.png"));
    ASSERT_TRUE(avatar);
    avatar->startMediaLoading();
    ASSERT_TRUE(loaded(*avatar->viewerWindow()));
    EXPECT_EQ(avatar->viewerWindow()->currentImageURL(), url("/pictures/large/p04.png"));
    EXPECT_TRUE(avatar->viewerWindow()->imageView()->image());
}

TEST_F(ViewerControllers, FromAThumbnailThePieShowsUntilThePictureIsThere) {
    auto window = toolkit::Window::create(Rect(100, 100, 200, 200));
    auto thumb = std::make_shared<Thumb>(Rect(10, 10, 64, 64));
    thumb->shown = picture("p06.png");
    window->rootView()->addSubview(thumb);
    auto c =
        PMPictureViewerController::controllerForMediaItems({thumb->shown}, 0, thumb, Point(30, 40), nullptr);
    ASSERT_TRUE(c->sourceViewMode());
    c->startMediaLoading();
    // While loading, the pie sits inside the thumbnail, centred on the point given to the factory,
    // and the viewer's window stays hidden.
    EXPECT_EQ(c->loaderView()->superview(), thumb);
    EXPECT_EQ(c->loaderView()->center(), Point(30, 40));
    EXPECT_EQ(c->loaderView()->frame().size, foundation::Size(24, 24));
    EXPECT_FALSE(c->viewerWindow()->isVisible());
    // A second click during the load finds the same controller, although the picture object is new
    // and the point differs.
    EXPECT_EQ(
        PMPictureViewerController::controllerForMediaItems({picture("p06.png")}, 0, thumb, Point(), nullptr),
        c);
    window->hostView()->resize(200, 200);
    uitest::saveTestPicture(window->hostView()->renderImage());
    // Waits on the controller's own flag; settle() then runs the animations before the window is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return c->loadingFinished(); }));
    settle();
    EXPECT_TRUE(c->viewerWindow()->isVisible());
    EXPECT_EQ(c->loaderView()->superview(), nullptr);
    EXPECT_NE(c->loadingFinishTime(), 0);

    // A failed load closes without ever showing.
    thumb->shown = picture("missing.png");
    auto failed =
        PMPictureViewerController::controllerForMediaItems({thumb->shown}, 0, thumb, Point(5, 5), nullptr);
    failed->startMediaLoading();
    // The first viewer stays registered, so a count of 1 means that the failed one has removed
    // itself.
    ASSERT_TRUE(waitUntil([&] { return PMPictureViewerController::registeredControllers().size() == 1; }));
    EXPECT_EQ(failed->loaderView()->superview(), nullptr);
}

TEST_F(ViewerControllers, ClosingBringsBackTheLastFinishedViewer) {
    // Four viewers whose last finished one is neither the first nor the last opened of those left.
    auto first = openShown("p01.png");
    clock->advance(1);
    // Opened second but loaded only after the third, so the opening order is first, late, third
    // and the finishing order is first, third, late.
    auto late = PMPictureViewerController::controllerForMediaItems({picture("p02.png")}, 0, nullptr, Point(),
                                                                   nullptr);
    clock->advance(1);
    auto third = openShown("p03.png");
    clock->advance(1);
    late->startMediaLoading();
    ASSERT_TRUE(loaded(*late->viewerWindow()));
    clock->advance(1);
    auto closing = openShown("p04.png");
    // Checks the setup: the clock steps must have given the three viewers distinct finish times in
    // the intended order.
    ASSERT_LT(first->loadingFinishTime(), third->loadingFinishTime());
    ASSERT_LT(third->loadingFinishTime(), late->loadingFinishTime());
    // The person is in the last one; the others went to the back.
    for (const auto &c : {first, late, third})
        c->viewerWindow()->widgetActivationChanged(false);
    ASSERT_TRUE(closing->viewerWindow()->isKeyWindow());
    auto w = closing->viewerWindow();
    w->hostView()->prepareForComposition();
    windowinput::click(*w->closeButton()); // closes without a fade
    // Drops the test's own reference, so that it does not hold the window when the controller is
    // asked about it.
    w.reset();
    EXPECT_FALSE(closing->hasWindow());
    // The remaining controllers are listed in opening order, not in the order they finished.
    EXPECT_EQ(PMPictureViewerController::existingViewerControllers(), (std::vector{first, late, third}));
    EXPECT_TRUE(late->viewerWindow()->isKeyWindow()) << "the last finished viewer is not the key window";
    EXPECT_FALSE(first->viewerWindow()->isKeyWindow()) << "the first opened viewer became the key window";
    EXPECT_FALSE(third->viewerWindow()->isKeyWindow()) << "the last opened viewer became the key window";
}

TEST_F(ViewerControllers, DoubleClicksFadeOnlyWhenTheFirstClickWasOnThePicture) {
    auto c = openShown("p01.png");
    auto w = c->viewerWindow();
    w->hostView()->prepareForComposition();
    // Converting to a null view gives window coordinates, which is what mouseUp puts in the event.
    const Point close = w->closeButton()->convertPointToView(Point(4, 4), nullptr);
    const Point picture = w->imageView()->convertPointToView(Point(10, 10), nullptr);
    // Three pairs of clicks follow: close button then picture, picture then close button, and
    // picture twice. Only the last may fade, so both clicks have to land on the picture.
    mouseUp(*w, close, 1);
    mouseUp(*w, picture, 2);
    EXPECT_FALSE(w->orderingOut());
    mouseUp(*w, picture, 1);
    mouseUp(*w, close, 2);
    EXPECT_FALSE(w->orderingOut());
    mouseUp(*w, picture, 1);
    mouseUp(*w, picture, 2);
    EXPECT_TRUE(w->orderingOut());

    // Space fades too; other keys reach the image viewer.
    auto d = openShown("p02.png");
    // A second viewer is needed because the first is already fading.
    d->viewerWindow()->keyDown(key(49));
    EXPECT_TRUE(d->viewerWindow()->orderingOut());
}

} // namespace
