/*
 * Checks the base layer of views and controllers: frame arithmetic, the walk from a view to its
 * controller and column, view loading, archiving, shadows, first-responder changes, and how a
 * PUIView shares events with its recognizers. StubColumn links screens by setting itself as their
 * parent and adding their views, and both column walks then follow those links. In the routing
 * tests an event goes from the host to the recognizers first; a RecordingView as superview shows
 * whether it travelled on.
 */
#include "PUIView.h"
#include "ClassRegistry.h"
#include "Clock.h"
#include "HostView.h"
#include "KeyedArchiver.h"
#include "PUIColumnContainer.h"
#include "PUIViewAdditions.h"
#include "PUIViewController.h"
#include "PUIViewGeometry.h"
#include "PUIViewHierarchy.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::Event;
using toolkit::View;

namespace {

// A column as the shell will provide it: a stack of screens.
class StubColumn : public PUIViewController, public PUIColumnContainer {
public:
    std::vector<std::shared_ptr<PUIViewController>> stack;
    int pops = 0;
    // The parent goes in first, so the screen can reach its column by the time its view enters the
    // tree. shared_from_this() needs the column itself to be held by a shared_ptr.
    void push(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        view()->addSubview(c->view());
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    // Counts the request and leaves the stack alone, so a test can see that popBack() got here
    // without losing its screens.
    bool popViewControllerAnimated(bool) override {
        ++pops;
        return false;
    }
    bool needsToolbar() const override { return false; }
    foundation::EdgeInsets toolbarContentInsets() const override { return {}; }
};

// The overrides do not call the base class, so a count shows just how often the hook ran.
class CountingController : public PUIViewController {
public:
    int loads = 0, relayouts = 0;
    void viewDidLoad() override { ++loads; }
    void relayout() override { ++relayouts; }
};

// Position setters move the view and keep its size: right 100 gives x = 100 - 30 = 70, top 100
// gives y = 100 - 40 = 60, centerX 0 gives x = -15. Width, height and size keep the lower left
// corner instead.
TEST(PUIViewGeometryTest, SettersKeepWhatTheTableSays) {
    struct Case {
        const char *name;
        std::function<void(View &)> set;
        Rect expected;
    };
    // From (10, 20, 30, 40): right 40, top 60, centre (25, 40).
    const std::vector<Case> cases = {
        {"left", [](View &v) { PUIViewGeometry::setLeft(v, 5); }, Rect(5, 20, 30, 40)},
        {"right", [](View &v) { PUIViewGeometry::setRight(v, 100); }, Rect(70, 20, 30, 40)},
        {"bottom", [](View &v) { PUIViewGeometry::setBottom(v, 7); }, Rect(10, 7, 30, 40)},
        {"top", [](View &v) { PUIViewGeometry::setTop(v, 100); }, Rect(10, 60, 30, 40)},
        {"width", [](View &v) { PUIViewGeometry::setWidth(v, 50); }, Rect(10, 20, 50, 40)},
        {"height", [](View &v) { PUIViewGeometry::setHeight(v, 10); }, Rect(10, 20, 30, 10)},
        {"centerX", [](View &v) { PUIViewGeometry::setCenterX(v, 0); }, Rect(-15, 20, 30, 40)},
        {"centerY", [](View &v) { PUIViewGeometry::setCenterY(v, 0); }, Rect(10, -20, 30, 40)},
        {"origin", [](View &v) { PUIViewGeometry::setOrigin(v, Point(1, 2)); }, Rect(1, 2, 30, 40)},
        {"size", [](View &v) { PUIViewGeometry::setSize(v, Size(3, 4)); }, Rect(10, 20, 3, 4)},
    };
    for (const auto &c : cases) {
        auto v = std::make_shared<View>(Rect(10, 20, 30, 40));
        c.set(*v);
        EXPECT_EQ(v->frame(), c.expected) << c.name;
    }
    auto v = std::make_shared<View>(Rect(10, 20, 30, 40));
    EXPECT_EQ(PUIViewGeometry::right(*v), 40);
    EXPECT_EQ(PUIViewGeometry::top(*v), 60);
    EXPECT_EQ(PUIViewGeometry::centerX(*v), 25);
    EXPECT_EQ(PUIViewGeometry::centerY(*v), 40);
}

TEST(PUIViewGeometryTest, LeftSideComparesWithHalfTheScreenWidthOnly) {
    struct Case {
        Rect frame, screen;
        bool left;
    };
    // Left means that the frame's centre lies strictly below half the screen's width: 100 + 100 =
    // 200 is below 400, 300 + 100 = 400 is not, 399 is. On the second screen the limit is 640 and
    // not 1440 + 640, so a centre at 1600 is right and one at 200 is left.
    const std::vector<Case> cases = {
        {Rect(100, 0, 200, 50), Rect(0, 0, 800, 600), true},
        {Rect(300, 0, 200, 50), Rect(0, 0, 800, 600), false}, // centre exactly at half
        {Rect(299, 0, 200, 50), Rect(0, 0, 800, 600), true},
        // A second screen at x = 1440: its origin takes no part.
        {Rect(1500, 0, 200, 50), Rect(1440, 0, 1280, 800), false},
        {Rect(100, 0, 200, 50), Rect(1440, 0, 1280, 800), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PUIViewGeometry::onLeftSide(c.frame, c.screen), c.left) << c.frame.x();

    // Through a real window: a view centred at exactly half the screen's width is not on the left.
    auto window = toolkit::Window::create(Rect(0, 100, 400, 200));
    window->orderFront();
    const double half = window->screenFrame().width() / 2;
    auto v = std::make_shared<View>(Rect(0, 0, 40, 40));
    window->rootView()->addSubview(v);
    // Frames are set in window coordinates, so the window's own x on screen is taken off: ox +
    // (half - 20 - ox) + 20 = half.
    const double ox = window->hostView()->originOnScreen().x;
    v->setFrame(Rect(half - 20 - ox, 0, 40, 40));
    EXPECT_DOUBLE_EQ(v->frameOnScreen().midX(), half);
    EXPECT_FALSE(PUIViewGeometry::onLeftSideOfScreen(*v));
    PUIViewGeometry::setLeft(*v, v->frame().x() - 1);
    EXPECT_TRUE(PUIViewGeometry::onLeftSideOfScreen(*v));
    const Rect f = v->frameOnScreen();
    // The point is 30 to the right of the view and level with its top edge, in screen coordinates.
    EXPECT_EQ(PUIViewGeometry::compositionWindowPoint(*v), Point(f.maxX() + 30, f.maxY()));
}

TEST(PUIViewHierarchyTest, ColumnIdentifiersAndBothColumnWalks) {
    auto column = std::make_shared<StubColumn>();
    column->setColumnIdentifier(QStringLiteral("column-1"));
    auto root = std::make_shared<CountingController>();
    auto pushed = std::make_shared<CountingController>();
    column->push(root);
    column->push(pushed);
    EXPECT_EQ(root->columnIdentifier(), QStringLiteral("column-1")); // inherited from the parent
    auto nested = std::make_shared<View>();
    pushed->view()->addSubview(nested);

    // The view walk starts at the first controller itself, the controller walk at its parent.
    EXPECT_EQ(PUIViewHierarchy::firstAvailableViewController(*nested), pushed);
    // The column is a controller too, so the walk from its own view ends at it. The cast picks the
    // container base of the object, which is what the walk returns.
    EXPECT_EQ(PUIViewHierarchy::columnViewController(*column->view()).get(),
              static_cast<PUIColumnContainer *>(column.get()));
    // The column has no parent, so this walk has nothing to look at.
    EXPECT_EQ(column->columnViewController(), nullptr);
    EXPECT_EQ(pushed->columnViewController().get(), static_cast<PUIColumnContainer *>(column.get()));
    EXPECT_TRUE(root->isRootViewController());
    EXPECT_FALSE(root->isTopViewController());
    EXPECT_TRUE(pushed->isTopViewController());
    pushed->popBack();
    EXPECT_EQ(column->pops, 1);

    // The fallback stores what it found; a later change of the controller does not reach the view.
    EXPECT_EQ(PUIViewAdditions::columnIdentifier(*nested), QStringLiteral("column-1"));
    pushed->setColumnIdentifier(QStringLiteral("column-2"));
    EXPECT_EQ(PUIViewAdditions::columnIdentifier(*nested), QStringLiteral("column-1"));
    PUIViewAdditions::setColumnIdentifier(*nested, QStringLiteral("own"));
    EXPECT_EQ(PUIViewAdditions::columnIdentifier(*nested), QStringLiteral("own"));

    // A parent of another kind leaves the identifier alone; null parents too.
    pushed->setParentViewController(std::make_shared<toolkit::ViewController>());
    EXPECT_EQ(pushed->columnIdentifier(), QStringLiteral("column-2"));
    // With a plain controller as parent there is no column to ask, so the answer is false even
    // though the stub's stack still ends with this screen.
    EXPECT_FALSE(pushed->isTopViewController());

    // Outside any controller: null everywhere, nothing stored.
    auto loose = std::make_shared<View>();
    auto child = std::make_shared<View>();
    loose->addSubview(child);
    EXPECT_EQ(PUIViewHierarchy::firstAvailableViewController(*child), nullptr);
    EXPECT_EQ(PUIViewHierarchy::columnViewController(*child), nullptr);
    EXPECT_TRUE(PUIViewAdditions::columnIdentifier(*child).isNull());
    // A controller with a null identifier stores nothing either.
    auto plain = std::make_shared<PUIViewController>();
    plain->view()->addSubview(child);
    EXPECT_TRUE(PUIViewAdditions::columnIdentifier(*child).isNull());
    // The child finds an identifier that arrived late, which shows that the lookups before it
    // stored no null.
    plain->setColumnIdentifier(QStringLiteral("late"));
    EXPECT_EQ(PUIViewAdditions::columnIdentifier(*child), QStringLiteral("late"));
}

TEST(PUIViewControllerTest, ViewIsMadeOnceAtItsInitialBounds) {
    auto none = std::make_shared<CountingController>();
    // Without initial bounds the view gets 100 by 100 at the origin.
    EXPECT_EQ(none->view()->frame(), Rect(0, 0, 100, 100));
    none->view();
    EXPECT_EQ(none->loads, 1);
    EXPECT_EQ(none->view()->layer().anchorPoint(), Point(0, 0.5));
    EXPECT_TRUE(std::dynamic_pointer_cast<PUIView>(none->view()));
    auto flat = std::make_shared<CountingController>();
    // A zero height counts as no bounds, so the default is used and the width of 200 is dropped as
    // well.
    flat->setInitialBounds(Rect(0, 0, 200, 0));
    EXPECT_EQ(flat->view()->frame(), Rect(0, 0, 100, 100));
    auto sized = std::make_shared<CountingController>();
    sized->setInitialBounds(Rect(5, 6, 200, 300));
    EXPECT_EQ(sized->view()->frame(), Rect(5, 6, 200, 300));

    // Nothing is marked yet, so this call does nothing. Further down, the first of two calls
    // clears the mark, which is why relayout() runs once.
    sized->relayoutIfNeeded();
    EXPECT_EQ(sized->relayouts, 0);
    sized->setNeedsRelayout();
    sized->relayoutIfNeeded();
    sized->relayoutIfNeeded();
    EXPECT_EQ(sized->relayouts, 1);
    EXPECT_FALSE(sized->needsRelayout());
}

TEST(PUIViewControllerTest, TitleSurvivesArchiveAndCopy) {
    auto c = std::make_shared<PUIViewController>();
    c->setTitle(QStringLiteral("Timeline"));
    const QByteArray data = foundation::KeyedArchiver::archivedData(c);
    auto back = foundation::KeyedUnarchiver::unarchive<PUIViewController>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Timeline"));
    auto copy = std::dynamic_pointer_cast<PUIViewController>(c->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), QStringLiteral("Timeline"));
    // A copy carries the title but no view; its own is made when first asked for.
    EXPECT_FALSE(copy->isViewLoaded());
}

TEST(PUIViewControllerTest, BoxShadowIsOnePairOutsideBothEdges) {
    auto c = std::make_shared<PUIViewController>();
    c->setInitialBounds(Rect(0, 0, 300, 500));
    c->appendBoxShadow();
    c->appendBoxShadow();
    // viewWithTag() gives one view even if two have the tag, so duplicates are found by counting.
    auto count = [&](int64_t tag) {
        int n = 0;
        for (const auto &s : c->view()->subviews())
            n += s->tag() == tag;
        return n;
    };
    EXPECT_EQ(count(PUIViewController::kLeftShadowTag), 1);
    EXPECT_EQ(count(PUIViewController::kRightShadowTag), 1);
    auto left = c->view()->viewWithTag(PUIViewController::kLeftShadowTag);
    auto right = c->view()->viewWithTag(PUIViewController::kRightShadowTag);
    // The shadows lie outside the bounds: the left one ends at x = 0, the right one starts at the
    // width, 300. Both are 112 wide, and a transform mirrors the right one.
    EXPECT_EQ(left->frame(), Rect(-112, 0, 112, 500));
    EXPECT_EQ(right->frame(), Rect(300, 0, 112, 500));
    EXPECT_EQ(right->transform(), toolkit::Transform::scale(-1, 1));
    EXPECT_DOUBLE_EQ(left->alpha(), 0.75);
    // The shadow picture is ours and is drawn darkest next to the column.
    const QImage shadow = left->renderToImage();
    // The side next to the column is x = 112, so 110 is nearly at the edge and 20 far out; 250 is
    // half the height.
    EXPECT_GT(uitest::pixelUp(shadow, 110, 250).alpha(), uitest::pixelUp(shadow, 20, 250).alpha());
    // Glued to the edges.
    c->view()->setFrame(Rect(0, 0, 400, 600));
    EXPECT_EQ(right->frame(), Rect(400, 0, 112, 600));

    // One of the two missing: not appended, and appending replaces the survivor.
    right->removeFromSuperview();
    EXPECT_FALSE(c->boxShadowAppended());
    c->appendBoxShadow();
    EXPECT_TRUE(c->boxShadowAppended());
    // The local pointer still holds the old view, so its address cannot have been reused and the
    // inequality proves that a new one was made.
    EXPECT_NE(c->view()->viewWithTag(PUIViewController::kLeftShadowTag), left);
    EXPECT_EQ(count(PUIViewController::kLeftShadowTag), 1);
    c->removeBoxShadow();
    EXPECT_TRUE(c->view()->subviews().empty());
}

TEST(PUIViewControllerTest, FirstResponderOnAppearAndDisappear) {
    auto window = toolkit::Window::create(Rect(100, 100, 300, 300));
    window->makeKeyAndOrderFront();
    auto *host = window->hostView();
    auto c = std::make_shared<PUIViewController>();
    window->rootView()->addSubview(c->view());
    // The appearance hooks are called by hand. The view has to be in a window by now, since the
    // first responder is kept by the host.
    c->viewDidAppear(false);
    EXPECT_EQ(host->firstResponder(), c);
    c->viewWillDisappear(false);
    EXPECT_EQ(host->firstResponder(), nullptr);

    // Another first responder is left alone.
    auto other = std::make_shared<PUIViewController>();
    ASSERT_TRUE(host->makeFirstResponder(other));
    // This controller is not the first responder now, so it must not clear the one that is.
    c->viewWillDisappear(false);
    EXPECT_EQ(host->firstResponder(), other);
}

// Routing -----------------------------------------------------------------

class StubRecognizer : public PUIGestureRecognizer {
public:
    // With responds off the stub gives no answer at all, as if it had no handler for the event;
    // otherwise consumes is the answer.
    bool responds = true, consumes = false;
    int32_t stateAfter = Possible;
    int calls = 0;
    // The state is set before returning, so the view can judge both the answer and the new state.
    // A call without a response is not counted.
    std::optional<bool> answer() {
        if (!responds) return std::nullopt;
        ++calls;
        setState(stateAfter);
        return consumes;
    }
    std::optional<bool> scrollWheel(const Event &) override { return answer(); }
    std::optional<bool> swipeWithEvent(const Event &) override { return answer(); }
};

// Neither override calls the base class, so an event that arrives stays here.
class RecordingView : public View {
public:
    using View::View;
    int scrolls = 0, swipes = 0;
    void scrollWheel(const Event &) override { ++scrolls; }
    void swipeWithEvent(const Event &) override { ++swipes; }
};

class RecordingController : public toolkit::ViewController {
public:
    int scrolls = 0;
    void scrollWheel(const Event &) override { ++scrolls; }
};

class PUIViewRoutingTest : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override {
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

TEST_F(PUIViewRoutingTest, WheelThroughTheHostReachesTheSuperviewUnlessARecognizerTakesIt) {
    struct Case {
        const char *name;
        bool responds, consumes, cancels;
        int32_t state;
        bool handled;
    };
    // An event counts as handled in two ways: a recognizer consumed it and cancels events, or its
    // state afterwards is 1 (began) or 2 (changed). State 3 no longer holds the event back, so it
    // goes on to the superview.
    const std::vector<Case> cases = {
        {"does not respond", false, false, false, 0, false},
        {"consumed, does not cancel", true, true, false, 0, false},
        {"consumed and cancels", true, true, true, 0, true},
        {"cancels but not consumed", true, false, true, 0, false},
        {"began", true, false, false, 1, true},
        {"changed", true, false, false, 2, true},
        {"ended", true, false, false, 3, false},
    };
    for (const auto &c : cases) {
        auto window = toolkit::Window::create(Rect(100, 100, 200, 200));
        window->orderFront();
        auto outer = std::make_shared<RecordingView>(Rect(0, 0, 200, 200));
        window->rootView()->addSubview(outer);
        auto inner = std::make_shared<PUIView>(Rect(0, 0, 200, 200));
        outer->addSubview(inner);
        // The toolkit's own handling would go to this controller: it must not.
        auto controller = std::make_shared<RecordingController>();
        inner->setNextResponder(controller);
        auto first = std::make_shared<StubRecognizer>();
        first->responds = c.responds;
        first->consumes = c.consumes;
        first->setCancelsEvent(c.cancels);
        first->stateAfter = c.state;
        auto second = std::make_shared<StubRecognizer>(); // responds, never handles
        inner->setGestureRecognizers({first, second});

        QWheelEvent wheel(QPointF(100, 100), QPointF(200, 200), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->hostView(), &wheel);
        EXPECT_EQ(first->calls, c.responds ? 1 : 0) << c.name;
        EXPECT_EQ(second->calls, 1) << c.name; // offered the event even after another handled it
        // A handled event stops at the inner view; an unhandled one arrives at the superview once.
        EXPECT_EQ(outer->scrolls, c.handled ? 0 : 1) << c.name;
        EXPECT_EQ(controller->scrolls, 0) << c.name;
        // The file is named after the test, so the picture of the last handled case is the one
        // that remains.
        if (c.handled) uitest::saveTestPicture(window->hostView()->renderImage());
    }
}

TEST_F(PUIViewRoutingTest, SwipesFromAPlainViewReachTheRecognizersAbove) {
    auto window = toolkit::Window::create(Rect(100, 100, 200, 200));
    window->orderFront();
    auto outer = std::make_shared<RecordingView>(Rect(0, 0, 200, 200));
    window->rootView()->addSubview(outer);
    auto puiView = std::make_shared<PUIView>(Rect(0, 0, 200, 200));
    outer->addSubview(puiView);
    // The plain view covers the PUIView, so it is the one hit; it has no recognizers, and the
    // swipe climbs to its superview.
    auto plain = std::make_shared<View>(Rect(0, 0, 200, 200));
    puiView->addSubview(plain);
    auto r = std::make_shared<StubRecognizer>();
    puiView->addGestureRecognizer(r);

    auto swipe = std::make_shared<Event>(toolkit::EventType::Swipe);
    swipe->setLocationInWindow(Point(50, 50));
    window->hostView()->dispatchGesture(swipe);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(outer->swipes, 1); // not handled: on to the superview
    // From here the recognizer goes to Began, which counts as handled, so the superview's count
    // stays at 1.
    r->stateAfter = PUIGestureRecognizer::Began;
    window->hostView()->dispatchGesture(swipe);
    EXPECT_EQ(r->calls, 2);
    EXPECT_EQ(outer->swipes, 1);
}

TEST(PUIViewTest, ARecognizerBelongsToOneViewAtATime) {
    auto a = std::make_shared<PUIView>();
    auto b = std::make_shared<PUIView>();
    auto r = std::make_shared<StubRecognizer>();
    a->addGestureRecognizer(r);
    a->addGestureRecognizer(r);
    EXPECT_EQ(a->gestureRecognizers().size(), 1u);
    EXPECT_EQ(r->view(), a);
    // Adding it to b takes it away from a without a separate remove.
    b->addGestureRecognizer(r);
    EXPECT_TRUE(a->gestureRecognizers().empty());
    EXPECT_EQ(r->view(), b);
    // Setting a list that holds it removes and adds it again.
    auto other = std::make_shared<StubRecognizer>();
    // The recognizer is already in b's list and has to survive the removal of that old list, with
    // its link to b intact.
    b->setGestureRecognizers({r, other});
    EXPECT_EQ(b->gestureRecognizers().size(), 2u);
    EXPECT_EQ(r->view(), b);
    b->removeGestureRecognizer(r);
    EXPECT_EQ(r->view(), nullptr);
    EXPECT_EQ(b->gestureRecognizers().size(), 1u);
}

} // namespace
