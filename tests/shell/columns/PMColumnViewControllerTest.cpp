/*
 * Checks how a column controller keeps its stack of screens, its view and the appearance calls in
 * step through pushes, pops, root changes, swipes, arrow keys and satellite windows. Tests
 * typically set a root without animation, clear the log, act, and then step virtual time: partly,
 * to catch a slide midway, or with settle, to let it end. Expected logs are compared whole where
 * order matters and counted where slides overlap. Satellite windows are kept in a list outside the
 * fixture, so a test that opens them closes them before it ends.
 */
#include "ColumnTestSupport.h"

#include "Animator.h"
#include "Event.h"
#include "KQMasterViewController.h"
#include "PMSatelliteWindow.h"
#include "PMSecondaryColumnViewController.h"
#include "PMUserPreferences.h"
#include "PUIDragUnsnapColumnButton.h"
#include "PUIPanGestureRecognizer.h"
#include "Pliro.h"
#include "PliroForMacAppDelegate.h"
#include "UITestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QUuid>
#include <QWheelEvent>

using foundation::Rect;
using namespace columntest;

namespace {

// Walks a copy of the list, so that a window leaving the list as it closes cannot upset the loop.
// The drain then runs work that closing put on the queue.
void closeSatellites() {
    const auto windows = PMSatelliteWindow::satelliteWindows();
    for (const auto &w : windows)
        w->close();
    foundation::dispatch::drainForTests(1);
}

} // namespace

TEST_F(ColumnTest, IdentifierIsAnUpperCaseUuidHandedToItsScreens) {
    const QString id = column->columnIdentifier();
    // 32 hex digits and 4 hyphens, so the identifier carries no braces.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_NE(id, PMColumnViewController().columnIdentifier());
    auto a = screen("a");
    column->setRootViewController(a, false, false);
    EXPECT_EQ(a->columnIdentifier(), id);
    EXPECT_EQ(column->toolbarContentInsets().left, 0);
    EXPECT_FALSE(column->needsToolbar());
}

// Runs each case on a new column with a as its settled root, and compares the calls, the remaining
// stack and the views. With animation the leaving screen hears first (a.willDisappear, then
// b.willAppear); without it the arriving screen does. Only a root change reports didDisappear: a
// push or pop stops at the new top screen's didAppear.
TEST_F(ColumnTest, CallSequencesOfPushPopAndSetRoot) {
    struct Case {
        const char *name;
        bool animated;
        std::function<void(ColumnTest &, std::shared_ptr<RecordingScreen>, std::shared_ptr<RecordingScreen>)>
            run;
        Log expected;
        std::vector<std::string> stack;
    };
    const std::vector<Case> cases = {
        {"push",
         true,
         [](ColumnTest &t, auto, auto b) { t.column->pushViewController(b, true); },
         {"a.willDisappear(1)", "b.willAppear(1)", "b.didAppear(1)"},
         {"a", "b"}},
        {"push not animated",
         false,
         [](ColumnTest &t, auto, auto b) { t.column->pushViewController(b, false); },
         {"b.willAppear(0)", "a.willDisappear(0)", "b.didAppear(0)"},
         {"a", "b"}},
        {"pop",
         true,
         [](ColumnTest &t, auto, auto b) {
             // The push is only preparation. Clearing the log after it leaves just the calls of
             // the pop to be compared with the expected list.
             t.column->pushViewController(b, false);
             t.takeLog();
             EXPECT_TRUE(t.column->popViewControllerAnimated(true));
         },
         {"b.willDisappear(1)", "a.willAppear(1)", "a.didAppear(1)"},
         {"a"}},
        {"pop not animated",
         false,
         [](ColumnTest &t, auto, auto b) {
             t.column->pushViewController(b, false);
             t.takeLog();
             EXPECT_TRUE(t.column->popViewControllerAnimated(false));
         },
         {"a.willAppear(0)", "b.willDisappear(0)", "a.didAppear(0)"},
         {"a"}},
        {"set root",
         true,
         [](ColumnTest &t, auto, auto b) { t.column->setRootViewController(b, true, false); },
         {"a.willDisappear(1)", "b.willAppear(1)", "b.didAppear(1)", "a.didDisappear(1)"},
         {"b"}},
        {"set root not animated",
         false,
         [](ColumnTest &t, auto, auto b) { t.column->setRootViewController(b, false, false); },
         {"b.willAppear(0)", "b.didAppear(0)", "a.willDisappear(0)", "a.didDisappear(0)"},
         {"b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh column keeps one case's stack and running animations out of the next; the window
        // and the log are shared, which is why the log is emptied before the case runs.
        column = std::make_shared<PMColumnViewController>();
        window->setRootView(column->view());
        auto a = screen("a"), b = screen("b");
        column->setRootViewController(a, false, false);
        settle();
        takeLog();
        c.run(*this, a, b);
        settle();
        EXPECT_EQ(takeLog(), c.expected);
        std::vector<std::string> names;
        for (const auto &s : column->viewControllers())
            names.push_back(std::static_pointer_cast<RecordingScreen>(s)->name);
        // Order counts here: the root comes first and the top screen last.
        EXPECT_EQ(names, c.stack);
        // Only the top screen's view stays in the column, at the column's bounds.
        ASSERT_EQ(column->view()->subviews().size(), 1u);
        EXPECT_EQ(column->view()->subviews()[0], column->topViewController()->view());
        EXPECT_EQ(column->topViewController()->view()->frame(), column->controllerFrame());
        EXPECT_FALSE(column->animatingPush() || column->animatingPop());
    }
}

// Follows one animated push from its start through the middle to its end, then tries the calls a
// column turns down: a pop or a pan during a push, a push during a pop, a second push of the same
// screen, and a pop of the last one.
TEST_F(ColumnTest, PushSlidesFromOffTheRightWithItsShadowAndRefusesPopsMeanwhile) {
    auto a = screen("a"), b = screen("b"), c = screen("c");
    column->setRootViewController(a, false, false);
    column->pushViewController(b, true);
    EXPECT_TRUE(column->animatingPush());
    // The slide starts at x = 412, the column's width of 300 plus 112, so the screen begins wholly
    // outside the column.
    EXPECT_EQ(b->view()->presentationFrame().x(), 300 + 112);
    EXPECT_TRUE(b->boxShadowAppended());
    EXPECT_FALSE(column->popViewControllerAnimated(true));
    PUIPanGestureRecognizer pan;
    EXPECT_FALSE(column->gestureRecognizerShouldBegin(pan));
    // Seven frames, about 0.117 s: far enough to have left 412 and too early to have reached 0.
    advance(0.12);
    const double mid = b->view()->presentationFrame().x();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 412);
    // Both screens and the shadow are on show mid-slide.
    host()->prepareForComposition();
    uitest::saveTestPicture(host()->renderImage());
    EXPECT_EQ(column->view()->subviews().size(), 2u);
    // Nine more frames bring the total to 16, about 0.267 s, by which time the slide has to be
    // over.
    advance(0.15);
    EXPECT_FALSE(column->animatingPush());
    EXPECT_EQ(b->view()->presentationFrame().x(), 0);

    // A push during an animated pop is dropped; a screen already there is not pushed again.
    EXPECT_TRUE(column->popViewControllerAnimated(true));
    // The pop has only just begun, so this push comes while it is still sliding. After settling, a
    // alone is left: c was dropped, not held back until the pop ended.
    column->pushViewController(c, true);
    settle();
    EXPECT_EQ(column->viewControllers().size(), 1u);
    column->pushViewController(a, false);
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_FALSE(column->popViewControllerAnimated(false)); // one screen
}

// Popping several levels at once animates only the two ends. s1 and s2 leave the stack without one
// appearance call, because they were never on show during the pop, while s3 slides out and s0
// comes in.
TEST_F(ColumnTest, PopToTheRootOfFourRemovesTwoSilentlyAndSlidesOne) {
    std::vector<std::shared_ptr<RecordingScreen>> s = {screen("s0"), screen("s1"), screen("s2"),
                                                       screen("s3")};
    column->setRootViewController(s[0], false, false);
    for (int i = 1; i < 4; ++i)
        column->pushViewController(s[i], false);
    // Drops the calls from the setup pushes, so that the empty log below proves that popping to
    // the top screen itself does nothing.
    takeLog();
    column->popToViewController(s[3], true); // the top screen itself
    EXPECT_EQ(column->viewControllers().size(), 4u);
    EXPECT_TRUE(takeLog().empty());
    EXPECT_TRUE(column->popToRootViewControllerAnimated(true));
    EXPECT_TRUE(column->animatingPop());
    settle();
    EXPECT_EQ(takeLog(), (Log{"s3.willDisappear(1)", "s0.willAppear(1)", "s0.didAppear(1)"}));
    EXPECT_EQ(column->viewControllers().size(), 1u);
    // Screens that leave must lose their parent, both one removed silently (s1) and the one that
    // slid out (s3).
    EXPECT_EQ(s[1]->parentViewController(), nullptr);
    EXPECT_EQ(s[3]->parentViewController(), nullptr);
    // With only the root left there is nothing to pop, and the return value says so.
    EXPECT_FALSE(column->popToRootViewControllerAnimated(true));
}

// Replaces the root twice in quick succession, so the second change meets a screen that is still
// sliding in. That screen must carry on from its shown position without a jump or a wait, and must
// not report an appearance it never finished.
TEST_F(ColumnTest, ASecondQuickSetRootDriftsTheSlidingScreenAwayAtOnce) {
    auto a = screen("a"), b = screen("b"), c = screen("c");
    column->setRootViewController(a, false, false);
    // A screen at rest waits 0.075 s before it drifts.
    column->setRootViewController(b, true, false);
    // A new root comes in from the left, the opposite side to a push, so its start is the mirrored
    // -412.
    EXPECT_EQ(b->view()->presentationFrame().x(), -(300 + 112));
    advance(0.05);
    EXPECT_EQ(a->view()->presentationFrame().x(), 0);
    EXPECT_GT(b->view()->presentationFrame().x(), -412);
    // Six frames have now passed, 0.1 s, which is beyond the 0.075 s wait, so a has begun to move
    // right.
    advance(0.05);
    EXPECT_GT(a->view()->presentationFrame().x(), 0);
    // b is still sliding in: it moves off at once, from where it is shown.
    const double shown = b->view()->presentationFrame().x();
    // Guards the setup: if b had already arrived, the checks below would no longer cover an
    // interrupted slide.
    ASSERT_LT(shown, 0);
    column->setRootViewController(c, true, false);
    advance(1.0 / 60);
    EXPECT_GT(b->view()->presentationFrame().x(), shown);
    settle();
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_EQ(column->topViewController(), c);
    EXPECT_EQ(column->view()->subviews().size(), 1u);
    const Log l = takeLog();
    // b was replaced before it arrived, so it gets no didAppear, yet its didDisappear still comes
    // exactly once. Counting is enough here, since calls from the two overlapping changes mix in
    // the log.
    EXPECT_EQ(std::count(l.begin(), l.end(), "b.didAppear(1)"), 0);
    EXPECT_EQ(std::count(l.begin(), l.end(), "c.didAppear(1)"), 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "b.didDisappear(1)"), 1);
}

// Drives the column directly through the three steps of a swipe. Going back needs the screen at
// 120 or more and a last move that is not to the left: 360 / 3 = 120 with a delta of 0 goes back,
// 357 / 3 = 119 falls short, and 600 / 3 = 200 stays because its last delta is -2.
TEST_F(ColumnTest, SwipesGoBackOrSnapBack) {
    struct Case {
        const char *name;
        double offset, lastDelta;
        bool goesBack;
    };
    // The screen follows a third of the travel: left 119, 120 and 200.
    const std::vector<Case> cases = {
        {"left 119", 357, 1, false},
        {"left 120", 360, 0, true},
        {"left 200 moving back", 600, -2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        column = std::make_shared<PMColumnViewController>();
        window->setRootView(column->view());
        auto a = screen("a"), b = screen("b");
        column->setRootViewController(a, false, false);
        column->pushViewController(b, false);
        takeLog();
        column->swipeChanged(1, 0, 0);
        // The first step already puts the screen below into the column, so that it can be seen
        // while the top one is dragged aside.
        EXPECT_EQ(a->view()->superview(), column->view());
        column->swipeChanged(2, c.offset, c.lastDelta);
        EXPECT_EQ(b->view()->frame().x(), std::ceil(c.offset / 3));
        column->swipeChanged(3, c.offset, c.lastDelta);
        if (!c.goesBack) {
            advance(0.1);
            EXPECT_GT(b->view()->presentationFrame().x(), 0); // 0.18 s back
        }
        settle();
        EXPECT_EQ(column->viewControllers().size(), c.goesBack ? 1u : 2u);
        // Both outcomes begin with a.willAppear, as a is revealed before the result is known.
        // Snapping back takes that promise back with a.willDisappear and a.didDisappear, and b
        // hears nothing, since it never stopped being the top screen.
        const Log expected =
            c.goesBack ? Log{"a.willAppear(1)", "b.willDisappear(1)", "b.didDisappear(1)", "a.didAppear(1)"}
                       : Log{"a.willAppear(1)", "a.willDisappear(1)", "a.didDisappear(1)"};
        EXPECT_EQ(takeLog(), expected);
        EXPECT_EQ(column->view()->subviews().size(), 1u);
        EXPECT_EQ(column->topViewController()->view()->frame().x(), 0);
    }
}

// A root has no screen beneath it, so a swipe widens it instead of moving it: its frame stays at 0
// and only the layer's horizontal scale changes.
TEST_F(ColumnTest, ARootScreenStretchesUnderASwipeAndSpringsBack) {
    auto a = screen("a");
    column->setRootViewController(a, false, false);
    column->swipeChanged(1, 0, 0);
    column->swipeChanged(2, 100, 3);
    // A travel of 100 gives 1 + 10 / 300, about 1.033. The root makes the stretch grow ever more
    // slowly as the travel gets longer.
    const double stretch = double(1.0f + std::sqrt(100.0f) / 300.0f);
    EXPECT_NEAR(a->view()->layer().transform().a, stretch, 1e-6);
    EXPECT_EQ(a->view()->layer().transform().d, 1);
    column->swipeChanged(3, 100, 3);
    settle();
    // The second settle adds another second of frames after the first one's queue drain, so an
    // animation started in that drain is stepped too.
    settle();
    EXPECT_NEAR(a->view()->layer().transform().a, 1, 1e-9);
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_EQ(a->view()->frame().x(), 0);
}

// The left arrow reaches the column through the responder chain from its top screen.
class KeyRecorder : public toolkit::View {
public:
    using toolkit::View::View;
    // Counts the key and goes no further, so the count is the number of keys the column let
    // through.
    void keyDown(const toolkit::Event &e) override { ++keys; }
    int keys = 0;
};

// Puts the column inside a recording view, so that a key the column passes on shows up as a count
// in outer. A plain left arrow is used up when it pops, while at the root it starts a bounce and
// is still passed on.
TEST_F(ColumnTest, TheLeftArrowPopsOrBouncesARootAndPassesTheKeyOn) {
    auto outer = std::make_shared<KeyRecorder>(Rect(0, 0, 300, 400));
    window->setRootView(outer);
    outer->addSubview(column->view());
    column->view()->setFrame(outer->bounds());
    auto a = screen("a"), b = screen("b");
    column->setRootViewController(a, false, false);
    column->pushViewController(b, false);
    // The keys are sent to the host, which needs a screen of the column as first responder for
    // them to travel up through the column.
    ASSERT_EQ(host()->firstResponder(), b);

    auto press = [&](Qt::KeyboardModifiers mods) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, mods);
        QApplication::sendEvent(host(), &down);
    };
    press(Qt::ControlModifier); // Command+Left is not going back
    EXPECT_EQ(column->viewControllers().size(), 2u);
    press(Qt::NoModifier);
    settle();
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_EQ(outer->keys, 1); // only the Command one went on
    // Sets the focus outright, so the next press starts from the root whatever the pop did with
    // the focus.
    host()->makeFirstResponder(a);
    press(Qt::NoModifier);
    EXPECT_EQ(outer->keys, 2);
    auto &animator = toolkit::Animator::shared();
    EXPECT_TRUE(animator.animation(&a->view()->layer(), QStringLiteral("pull")));
    // Five frames, about 0.083 s: by then the outward pull has given way to the return.
    advance(0.08);
    EXPECT_TRUE(animator.animation(&a->view()->layer(), QStringLiteral("pull-back")));
    settle();
    settle();
    EXPECT_NEAR(a->view()->layer().transform().a, 1, 1e-9);
}

// A screen with a button-like area that pushes a new screen when clicked.
class PushingView : public toolkit::View {
public:
    using toolkit::View::View;
    // Acts on release, so a click needs both the press and the release event, and does nothing
    // while no handler is set.
    void mouseUp(const toolkit::Event &) override {
        if (onClick) onClick();
    }
    void mouseDown(const toolkit::Event &) override {}
    std::function<void()> onClick;
};

// Clicks one button with different modifiers and looks where the pushed screen ends up. Command
// sends it to a new satellite window, Option sends it to a parent and drops it when there is none,
// and Command with Shift pushes it in the column itself.
TEST_F(ColumnTest, ClicksWithModifiersRedirectThePush) {
    auto a = screen("a");
    column->setRootViewController(a, false, false);
    auto button = std::make_shared<PushingView>(Rect(50, 50, 100, 40));
    a->view()->addSubview(button);
    int pushed = 0;
    // The number rises on each click, even when the push is dropped, so the names tell which click
    // made a screen.
    button->onClick = [&] { column->pushViewController(screen("pushed" + std::to_string(++pushed)), false); };
    auto click = [&](Qt::KeyboardModifiers mods) {
        window->makeKeyAndOrderFront(); // a satellite may have taken the key
        // pushViewController is given no event, so the modifiers are also set as the current flags
        // before the events are sent.
        toolkit::Event::setCurrentModifierFlagsForTesting(
            int64_t((mods & Qt::ControlModifier ? toolkit::Event::CommandKeyMask : 0) |
                    (mods & Qt::ShiftModifier ? toolkit::Event::ShiftKeyMask : 0) |
                    (mods & Qt::AltModifier ? toolkit::Event::AlternateKeyMask : 0)));
        // The centre of the button, which spans x 50 to 150 and y 50 to 90. Views count y from the
        // bottom and Qt from the top, so 70 becomes 400 - 70 = 330.
        const QPointF at(100, 400 - 70);
        QMouseEvent down(QEvent::MouseButtonPress, at, host()->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, mods);
        QApplication::sendEvent(host(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, host()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       mods);
        QApplication::sendEvent(host(), &up);
        toolkit::Event::setCurrentModifierFlagsForTesting(-1);
    };

    click(Qt::ControlModifier);
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto satellite = PMSatelliteWindow::satelliteWindows().front();
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_TRUE(satellite->isVisible());
    // Placed at once beside the column's frame on screen (left side: to its right).
    const Rect columnOnScreen = column->view()->frameOnScreen();
    EXPECT_EQ(satellite->frame().origin,
              PMSatelliteWindow::targetFrameOrigin(columnOnScreen, window->screenFrame()));
    auto satColumn = satellite->columnViewController();
    ASSERT_TRUE(satColumn);
    EXPECT_TRUE(satColumn->isSecondary());
    EXPECT_FALSE(satColumn->isSnapped());
    // An unsnapped satellite column reports 68 here, where a snapped secondary column reports 24
    // and a plain column 0.
    EXPECT_EQ(satColumn->toolbarContentInsets().left, 68);
    EXPECT_EQ(std::static_pointer_cast<RecordingScreen>(satColumn->rootViewController())->name, "pushed1");

    click(Qt::AltModifier); // no parent: nothing
    EXPECT_EQ(column->viewControllers().size(), 1u);
    EXPECT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);

    click(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(column->viewControllers().size(), 2u);
    closeSatellites();
    EXPECT_TRUE(PMSatelliteWindow::satelliteWindows().empty());
}

// Opens first a root and then a pushed screen in a satellite. The root stays in the column and the
// satellite gets a copy, as a column must not be left empty; the pushed screen leaves the column
// and uncovers a.
TEST_F(ColumnTest, OpeningTheCurrentScreenInASatelliteCopiesItAndKeepsARoot) {
    auto a = screen("a"), b = screen("b");
    column->setRootViewController(a, false, false);
    column->openCurrentViewControllerInSatelliteWindow();
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto satellite = PMSatelliteWindow::satelliteWindows().back();
    // Taken before time moves, to tell the waiting period from the jump that follows.
    const auto start = satellite->frame().origin;
    EXPECT_EQ(column->topViewController(), a);
    auto copy =
        std::static_pointer_cast<RecordingScreen>(satellite->columnViewController()->topViewController());
    EXPECT_EQ(copy->name, "a-copy");
    EXPECT_EQ(copy->title(), a->title());
    // Its column is not snapped: no drag handle under the window's buttons, from the first display on.
    auto satColumn =
        std::dynamic_pointer_cast<PMSecondaryColumnViewController>(satellite->columnViewController());
    ASSERT_TRUE(satColumn);
    ASSERT_TRUE(satColumn->unsnapButton());
    EXPECT_FALSE(satColumn->isSnapped());
    EXPECT_TRUE(satColumn->unsnapButton()->isHidden());
    satellite->hostView()->prepareForComposition();
    uitest::saveTestPicture(satellite->hostView()->renderImage());
    // It jumps 0.1 s later, over 0.25 s.
    const auto target = satellite->targetFrameOrigin();
    advance(0.1);
    EXPECT_EQ(satellite->frame().origin, start);
    // 24 frames, 0.4 s, leave room for the whole 0.25 s move.
    advance(0.4);
    EXPECT_EQ(satellite->frame().origin, target);

    column->pushViewController(b, false);
    column->openCurrentViewControllerInSatelliteWindow();
    EXPECT_EQ(PMSatelliteWindow::satelliteWindows().size(), 2u);
    EXPECT_EQ(column->topViewController(), a);
    closeSatellites();
}

// Sends the notifications a running application would and checks which screens react. The
// heartbeat refreshes only the top screen. A preference change lays out the top screen at once and
// merely marks the covered one, which catches up when a pop reveals it.
TEST_F(ColumnTest, ReactionsToHeartbeatPreferencesAndTermination) {
    auto a = screen("a"), b = screen("b");
    column->setRootViewController(a, false, false);
    column->pushViewController(b, false);
    takeLog();
    auto &nc = foundation::NotificationCenter::defaultCenter();
    nc.post(PliroDidHeartbeatNotification);
    EXPECT_EQ(b->refreshes, 1);
    EXPECT_EQ(a->refreshes, 0);

    PMUserPreferences::sharedPreferences()->setValue(QStringLiteral("fontSize"), 15);
    EXPECT_EQ(b->relayouts, 1);
    EXPECT_FALSE(b->needsRelayout());
    EXPECT_TRUE(a->needsRelayout()); // when it is revealed
    column->popViewControllerAnimated(false);
    EXPECT_EQ(a->relayouts, 1);

    takeLog();
    nc.post(PliroApplicationWillTerminateNotification);
    // Only a is left on the stack after the pop, and it is told without animation.
    EXPECT_EQ(takeLog(), Log{"a.willDisappear(0)"});

    // Menu items are told apart by object name: the two actions the column offers are accepted,
    // and a name it does not handle is refused.
    QAction refresh, open, other;
    refresh.setObjectName(QStringLiteral("refreshTopViewController"));
    open.setObjectName(QStringLiteral("openCurrentViewControllerInSatelliteWindow"));
    other.setObjectName(QStringLiteral("performZoom"));
    EXPECT_TRUE(column->validateMenuItem(refresh));
    EXPECT_TRUE(column->validateMenuItem(open));
    EXPECT_FALSE(column->validateMenuItem(other));
}

// The master passes each call on to its visible screens in list order, a before b, before the next
// call comes. b gets its calls although its view was never added to the master's.
TEST_F(ColumnTest, MasterForwardsToItsVisibleScreensWithoutTakingTheFocus) {
    class Master : public KQMasterViewController {
    public:
        std::vector<std::shared_ptr<PUIViewController>> visibleViewControllers() const override {
            return shown;
        }
        std::vector<std::shared_ptr<PUIViewController>> shown;
    };
    auto m = std::make_shared<Master>();
    auto a = screen("a"), b = screen("b");
    m->shown = {a, b};
    window->setRootView(m->view());
    m->view()->addSubview(a->view());
    // Clears the focus first, so the last check shows that appearing did not make the master first
    // responder.
    host()->makeFirstResponder(nullptr);
    m->viewWillAppear(true);
    EXPECT_FALSE(m->viewDidAlreadyAppear());
    m->viewDidAppear(true);
    EXPECT_TRUE(m->viewDidAlreadyAppear());
    m->viewWillDisappear(false);
    m->viewDidDisappear(false);
    m->relayout();
    // The list ends at willDisappear: the master's viewDidDisappear adds no entry for either
    // screen.
    EXPECT_EQ(takeLog(), (Log{"a.willAppear(1)", "b.willAppear(1)", "a.didAppear(1)", "b.didAppear(1)",
                              "a.willDisappear(0)", "b.willDisappear(0)"}));
    EXPECT_EQ(a->relayouts, 1);
    EXPECT_EQ(b->relayouts, 1);
    EXPECT_NE(host()->firstResponder(), m);
}

// Calls didUnsnap and didSnap directly, so the corner radius can be checked both ways without a
// satellite window being involved.
TEST_F(ColumnTest, ASecondaryColumnRoundsItsCornersOnlyWhenUnsnapped) {
    auto secondary = std::make_shared<PMSecondaryColumnViewController>();
    window->setRootView(secondary->view());
    EXPECT_TRUE(secondary->isSnapped());
    EXPECT_TRUE(secondary->needsToolbar());
    EXPECT_EQ(secondary->toolbarContentInsets().left, 24);
    secondary->didUnsnap();
    EXPECT_EQ(secondary->view()->layer().cornerRadius(), 8);
    secondary->didSnap();
    EXPECT_EQ(secondary->view()->layer().cornerRadius(), 0);
    secondary->unsnap(); // no root view controller: nothing
}

// Sends real wheel events through the host, so the gesture recognition is tested along with the
// rule for going back. The leading moves of 10 do not count towards the travel: seven of 51 make
// 357, a third of which is 119, while twelve of 30 make 360 and reach 120.
TEST_F(ColumnTest, WheelSwipesThroughTheHostGoBackOrSnapBack) {
    struct Case {
        const char *name;
        bool phased;
        std::vector<int> deltas; // pixels to the right; the first moves arm and begin the pan
        bool goesBack;
    };
    // Takes lead by value, so each case builds its own list: the leading moves, then n moves of d,
    // then the tail. A tail of 3, -3 keeps the travel at 600 but makes the last move go left.
    auto repeat = [](std::vector<int> lead, int n, int d, std::vector<int> tail = {}) {
        for (int i = 0; i < n; ++i)
            lead.push_back(d);
        lead.insert(lead.end(), tail.begin(), tail.end());
        return lead;
    };
    const std::vector<Case> cases = {
        {"plain burst to 119", false, repeat({10, 10}, 7, 51), false},
        {"plain burst to 120", false, repeat({10, 10}, 12, 30), true},
        {"plain burst to 200 moving back", false, repeat({10, 10}, 20, 30, {3, -3}), false},
        {"trackpad to 120", true, repeat({10}, 12, 30), true},
        {"trackpad to 119", true, repeat({10}, 7, 51), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        column = std::make_shared<PMColumnViewController>();
        window->setRootView(column->view());
        auto a = screen("a"), b = screen("b");
        column->setRootViewController(a, false, false);
        column->pushViewController(b, false);
        const QPointF at(150, 200);
        auto wheel = [&](int dx, Qt::ScrollPhase phase) {
            QWheelEvent e(at, host()->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton,
                          Qt::NoModifier, phase, false, Qt::MouseEventSynthesizedBySystem);
            QApplication::sendEvent(host(), &e);
        };
        // Only a trackpad marks the start and end of a swipe. A plain burst has no such events, so
        // its end is found by time running on without another move.
        if (c.phased) wheel(0, Qt::ScrollBegin);
        for (int d : c.deltas)
            wheel(d, c.phased ? Qt::ScrollUpdate : Qt::NoScrollPhase);
        if (c.phased) wheel(0, Qt::ScrollEnd);
        settle(); // a plain burst ends 0.15 s after its last event
        // The first settle covers the end of a burst, and the second gives the slide that follows
        // it time to finish.
        settle();
        EXPECT_EQ(column->viewControllers().size(), c.goesBack ? 1u : 2u);
        EXPECT_EQ(column->topViewController()->view()->frame().x(), 0);
        EXPECT_EQ(column->view()->subviews().size(), 1u);
    }
}
