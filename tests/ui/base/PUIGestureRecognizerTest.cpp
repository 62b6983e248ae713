/*
 * Checks how the pan and pinch recognizers turn scroll and magnify events into states, offsets and
 * calls to their targets, and which scrolls a view passes on to its superview. The fixture puts a
 * PUIView inside a CountingView: what a recognizer reports lands in Target's lists, and a scroll
 * it does not take raises the superview's count. Events enter as toolkit events handed to the
 * host, or as Qt events sent to the host widget. Time comes from a virtual clock, so an idle limit
 * runs out only when a test advances it. The last tests call recognizers directly, without a
 * window.
 */
#include "PUIPanGestureRecognizer.h"
#include "PUIPinchGestureRecognizer.h"

#include "Clock.h"
#include "HostView.h"
#include "Log.h"
#include "PUIView.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using toolkit::Event;
using toolkit::EventType;
using toolkit::Touch;
using toolkit::View;

namespace {

struct Report {
    int32_t state;
    Point offset;
    bool operator==(const Report &o) const { return state == o.state && offset == o.offset; }
};

// GoogleTest uses this operator to print reports readably when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Report &r) {
    return os << "{state " << r.state << ", offset (" << r.offset.x << ", " << r.offset.y << ")}";
}

// Values are copied during the call, because a recognizer clears its offset once the end of a
// gesture has been reported.
class Target : public foundation::Object {
public:
    std::vector<Report> pans;
    std::vector<std::pair<int32_t, double>> pinches;
    int other = 0;
    void pan(PUIPanGestureRecognizer &r, const Event &) { pans.push_back({r.state(), r.offset()}); }
    void pinch(PUIPinchGestureRecognizer &r, const Event &) {
        pinches.push_back({r.state(), r.magnification()});
    }
    void anyGesture(PUIGestureRecognizer &, const Event &) { ++other; }
};

class Refusing : public foundation::Object, public PUIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(PUIGestureRecognizer &) override { return false; }
};

// Does not call the base method, so a scroll that gets here is counted and goes no further.
class CountingView : public View {
public:
    using View::View;
    int scrolls = 0;
    void scrollWheel(const Event &) override { ++scrolls; }
};

// A window with a PUIView over a view that counts the scrolls passed on to it.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, 200, 200));
        window->orderFront();
        outer = std::make_shared<CountingView>(Rect(0, 0, 200, 200));
        window->rootView()->addSubview(outer);
        view = std::make_shared<PUIView>(Rect(0, 0, 200, 200));
        outer->addSubview(view);
        target = std::make_shared<Target>();
    }
    // The window is released first, so that work it leaves queued is drained while the virtual
    // clock is still installed.
    void TearDown() override {
        window.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    toolkit::HostView *host() const { return window->hostView(); }
    // Skips the Qt translation, so a test can give phases in whatever order it likes, even one
    // without a began event.
    void scroll(uint32_t phase, double dx, double dy) {
        auto e = std::make_shared<Event>(EventType::ScrollWheel);
        e->setLocationInWindow(Point(100, 100));
        e->setPhase(phase);
        e->setScrollingDelta(dx, dy);
        e->setDelta(dx / 10, dy / 10);
        host()->dispatchScroll(e);
    }
    // The 2 is the number of fingers. For a zoom, value is the change in scale and not the total.
    void nativeGesture(Qt::NativeGestureType type, double value = 0) {
        QNativeGestureEvent g(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(100, 100),
                              QPointF(100, 100), QPointF(200, 200), value, QPointF());
        QApplication::sendEvent(host(), &g);
    }
    // The tests pass either an angle without a phase, as a mouse wheel does, or pixels with
    // phases, as a trackpad does.
    void wheel(QPoint pixels, QPoint angle, Qt::ScrollPhase phase) {
        QWheelEvent w(QPointF(100, 100), QPointF(200, 200), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      phase, false);
        QApplication::sendEvent(host(), &w);
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<CountingView> outer;
    std::shared_ptr<PUIView> view;
    std::shared_ptr<Target> target;
};

constexpr uint32_t MayBegin = Event::PhaseMayBegin, Began = Event::PhaseBegan, Changed = Event::PhaseChanged,
                   Ended = Event::PhaseEnded, Cancelled = Event::PhaseCancelled, NoPhase = Event::PhaseNone;

TEST_F(GestureTest, PanSequences) {
    struct Step {
        uint32_t phase;
        double dx, dy;
    };
    // The reports are the calls the target should see, in order; finalState is read from the
    // recognizer after the last step.
    struct Case {
        const char *name;
        int32_t direction;
        bool refuse;
        std::vector<Step> steps;
        std::vector<Report> reports;
        int32_t finalState;
        int passedOn; // scrolls that reached the superview
    };
    const int32_t vertical = PUIPanGestureRecognizer::Up | PUIPanGestureRecognizer::Down;
    // In the first case the began event's 5 is never counted. The change of 3 begins the pan with
    // offset (0, 3), the next one starts the sum afresh at (0, 4), and (1, 2) makes it (1, 6),
    // which the end repeats. MayBegin, Began and Ended go on to the superview, hence 3. A
    // cancelled pan reports a zero offset instead. In the momentum case the phaseless event resets
    // the pan but leaves it armed, so the change of 1 begins it anew; the began event and the
    // phaseless one make 2.
    const std::vector<Case> cases = {
        {"trackpad gesture; the began event reports state 0, the next changed one begins",
         vertical,
         false,
         {{MayBegin, 0, 0}, {Began, 0, 5}, {Changed, 0, 3}, {Changed, 0, 4}, {Changed, 1, 2}, {Ended, 0, 0}},
         {{0, {0, 0}}, {1, {0, 3}}, {2, {0, 4}}, {2, {1, 6}}, {3, {1, 6}}},
         3,
         3},
        {"zero deltas before the pan began leave it armed",
         vertical,
         false,
         {{MayBegin, 0, 0}, {Changed, 0, 0}, {Changed, 0, -2}, {Cancelled, 0, 0}},
         {{1, {0, -2}}, {4, {0, 0}}},
         4,
         3},
        {"a horizontal start ignores the whole gesture",
         vertical,
         false,
         {{Began, 5, 0}, {Changed, 0, 5}, {Changed, 0, 5}, {Ended, 0, 0}},
         {},
         0,
         4},
        {"direction 0 never begins", 0, false, {{Began, 0, 5}, {Changed, 0, 5}, {Ended, 0, 0}}, {}, 0, 3},
        {"a refusing delegate keeps it from beginning",
         vertical,
         true,
         {{Began, 0, 5}, {Changed, 0, 5}, {Ended, 0, 0}},
         {},
         0,
         3},
        {"momentum after the pan began sets it back to possible",
         vertical,
         false,
         {{Began, 0, 0}, {Changed, 0, 3}, {NoPhase, 0, 8}, {Changed, 0, 1}},
         {{1, {0, 3}}, {0, {0, 0}}, {1, {0, 1}}},
         1,
         2},
        {"out of order: changes and an end without a began",
         vertical,
         false,
         {{Changed, 0, 3}, {Changed, 0, 3}, {Ended, 0, 0}},
         {},
         0,
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto pan = std::make_shared<PUIPanGestureRecognizer>(target, &Target::pan);
        pan->setDirection(c.direction);
        auto refusing = std::make_shared<Refusing>();
        if (c.refuse) pan->setDelegate(refusing);
        // Replaces the recognizer of the previous case, so that one pan at a time sees the
        // scrolls.
        view->setGestureRecognizers({pan});
        target->pans.clear();
        outer->scrolls = 0;
        for (const auto &s : c.steps)
            scroll(s.phase, s.dx, s.dy);
        EXPECT_EQ(target->pans, c.reports);
        EXPECT_EQ(pan->state(), c.finalState);
        EXPECT_EQ(outer->scrolls, c.passedOn);
        // The last report may still carry an offset, as the (1, 6) of the first case does; the
        // recognizer is cleared after its targets have run.
        if (c.finalState == PUIGestureRecognizer::Ended || c.finalState == PUIGestureRecognizer::Cancelled) {
            EXPECT_EQ(pan->offset(), Point());
            EXPECT_EQ(pan->lastDeltaOffset(), Point());
        }
    }
}

TEST_F(GestureTest, APlainWheelBurstPansAndEndsOnceItHasBeenIdle) {
    auto pan = std::make_shared<PUIPanGestureRecognizer>(target, &Target::pan);
    pan->setDirection(PUIPanGestureRecognizer::Up | PUIPanGestureRecognizer::Down);
    view->addGestureRecognizer(pan);
    // Notches come at 0, 0.05 and 0.10 s, and the loop leaves the clock at 0.15 s, which is 0.05 s
    // after the last one. No further event arrives, so the end has to come from the idle limit.
    for (int i = 0; i < 3; ++i) {
        wheel(QPoint(), QPoint(0, -120), Qt::NoScrollPhase);
        clock->advance(0.05);
    }
    EXPECT_EQ(pan->state(), PUIGestureRecognizer::Changed);
    EXPECT_EQ(pan->lastDeltaOffset(), Point(0, -1));
    clock->advance(0.09); // 0.14 s after the last event
    EXPECT_EQ(pan->state(), PUIGestureRecognizer::Changed);
    // Now 0.16 s after the last event: the idle limit lies between this and the 0.14 s just
    // checked.
    clock->advance(0.02);
    // The first notch serves as the began event and reports state 0; the second begins the pan,
    // the third restarts the sum at -1, and the end repeats it.
    const std::vector<Report> expected = {{0, {0, 0}}, {1, {0, -1}}, {2, {0, -1}}, {3, {0, -1}}};
    EXPECT_EQ(target->pans, expected);
    EXPECT_EQ(outer->scrolls, 2); // the began and the ended event are not the pan's
    uitest::saveTestPicture(host()->renderImage());
}

TEST_F(GestureTest, QtScrollPhasesDriveThePanWithPixelDeltas) {
    auto pan = std::make_shared<PUIPanGestureRecognizer>(target, &Target::pan);
    pan->setDirection(PUIPanGestureRecognizer::Right | PUIPanGestureRecognizer::Left);
    view->addGestureRecognizer(pan);
    // An empty begin arms the pan without a report; one with a delta along the pan's direction
    // would report state 0.
    wheel(QPoint(), QPoint(), Qt::ScrollBegin);
    wheel(QPoint(12, 2), QPoint(), Qt::ScrollUpdate);
    wheel(QPoint(-4, 0), QPoint(), Qt::ScrollUpdate);
    wheel(QPoint(), QPoint(), Qt::ScrollEnd);
    // Momentum afterwards does not begin it again.
    wheel(QPoint(6, 0), QPoint(), Qt::ScrollMomentum);
    // Pixel deltas come through unscaled. The second update gives (-4, 0) and not the sum (8, 2),
    // since the first change after the beginning starts the offset afresh.
    const std::vector<Report> expected = {{1, {12, 2}}, {2, {-4, 0}}, {3, {-4, 0}}};
    EXPECT_EQ(target->pans, expected);
    EXPECT_EQ(pan->state(), PUIGestureRecognizer::Ended);
    EXPECT_EQ(outer->scrolls, 3); // the begin, the end and the momentum event
}

TEST_F(GestureTest, PinchThroughNativeGesturesIsClampedAndEnds) {
    auto pinch = std::make_shared<PUIPinchGestureRecognizer>(target, &Target::pinch);
    view->addGestureRecognizer(pinch);
    EXPECT_EQ(pinch->magnification(), 0);
    nativeGesture(Qt::EndNativeGesture); // an end without a pinch tells nobody
    EXPECT_TRUE(target->pinches.empty());
    nativeGesture(Qt::BeginNativeGesture);
    nativeGesture(Qt::ZoomNativeGesture, 0.3); // begins; its own change is not applied
    EXPECT_EQ(pinch->pinchingView(), view);
    nativeGesture(Qt::ZoomNativeGesture, 0.5);
    nativeGesture(Qt::ZoomNativeGesture, 0.7); // past double: stops at 2
    // The raw change is kept, although clamping let only 0.5 of it take effect.
    EXPECT_DOUBLE_EQ(pinch->deltaMagnification(), 0.7);
    nativeGesture(Qt::ZoomNativeGesture, -0.5); // goes on from the clamped value
    nativeGesture(Qt::ZoomNativeGesture, -3);   // closing stops at 1
    nativeGesture(Qt::EndNativeGesture);
    // Starts at 1.0 with the 0.3 left out, then 1.0 + 0.5 = 1.5, 1.5 + 0.7 = 2.2 cut to 2.0, 2.0 -
    // 0.5 = 1.5, and 1.5 - 3 raised to 1.0. The end repeats the last value.
    const std::vector<std::pair<int32_t, double>> expected = {{1, 1.0}, {2, 1.5}, {2, 2.0},
                                                              {2, 1.5}, {2, 1.0}, {3, 1.0}};
    EXPECT_EQ(target->pinches, expected);
    EXPECT_EQ(pinch->state(), PUIGestureRecognizer::Ended);
    EXPECT_EQ(pinch->pinchingView(), nullptr);
    EXPECT_EQ(pinch->deltaMagnification(), 0);
}

TEST_F(GestureTest, ARunningPinchDoesNotSwallowScrolling) {
    auto pinch = std::make_shared<PUIPinchGestureRecognizer>(target, &Target::pinch);
    auto pan = std::make_shared<PUIPanGestureRecognizer>(target, &Target::pan);
    pan->setDirection(PUIPanGestureRecognizer::Up | PUIPanGestureRecognizer::Down);
    // With the pinch listed ahead of the pan, a running pinch that took scrolls would show up in
    // the counts below.
    view->setGestureRecognizers({pinch, pan});
    nativeGesture(Qt::BeginNativeGesture);
    nativeGesture(Qt::ZoomNativeGesture, 0.2);
    ASSERT_TRUE(pinch->recognizeStarted());
    // A sideways scroll neither the pan nor the pinch takes goes on to the superview.
    scroll(Began, 6, 0);
    scroll(Changed, 6, 0);
    EXPECT_EQ(outer->scrolls, 2);
    // A vertical one is the pan's alone.
    scroll(Began, 0, 0);
    scroll(Changed, 0, 4);
    // Two sideways events plus the empty began event; the change of 4 is kept by the pan.
    EXPECT_EQ(outer->scrolls, 3);
    EXPECT_EQ(pan->state(), PUIGestureRecognizer::Began);
    EXPECT_EQ(pinch->state(), PUIGestureRecognizer::Began);
}

TEST(PUIPinchGestureRecognizerTest, DirectionsWithAndWithoutTouches) {
    using P = std::vector<Point>;
    struct Case {
        const char *name;
        // 1 asks for a vertical spread, 2 for a horizontal one, 3 is any, and 4 matches nothing.
        int32_t direction;
        P touches;
        bool matches;
    };
    // The longer axis decides: (0.4, 0.2) to (0.6, 0.8) spans 0.2 across and 0.6 up, so it is
    // vertical. An event without touches is let through for 1 and 2, but a single touch has no
    // spread and fails.
    const std::vector<Case> cases = {
        {"any, no touches", 3, {}, true},
        {"vertical spread", 1, {{0.4, 0.2}, {0.6, 0.8}}, true},
        {"vertical asked, horizontal spread", 1, {{0.2, 0.4}, {0.8, 0.6}}, false},
        {"vertical, one touch", 1, {{0.5, 0.5}}, false},
        {"vertical, no touches reported", 1, {}, true},
        {"horizontal spread", 2, {{0.2, 0.4}, {0.8, 0.6}}, true},
        {"horizontal asked, vertical spread", 2, {{0.4, 0.2}, {0.6, 0.8}}, false},
        {"horizontal, no touches reported", 2, {}, true},
        {"unknown direction", 4, {}, false},
    };
    for (const auto &c : cases) {
        Event e(EventType::Magnify);
        std::vector<Touch> touches;
        uint64_t id = 1;
        for (const auto &p : c.touches)
            touches.push_back({id++, Touch::Moved, p, false});
        e.setTouches(touches);
        PUIPinchGestureRecognizer r;
        r.setDirection(c.direction);
        EXPECT_EQ(r.directionMatchesWithEvent(e), c.matches) << c.name;
    }
    // Resting and ended touches do not count: what is left is one touch.
    Event e(EventType::Magnify);
    // The last field marks a resting touch. Counting either the second or the third touch beside
    // the first would give a vertical spread, 0.6 or 0.7 high, and so a match.
    e.setTouches({{1, Touch::Moved, {0.4, 0.2}, false},
                  {2, Touch::Moved, {0.6, 0.8}, true},
                  {3, Touch::Ended, {0.5, 0.9}, false}});
    PUIPinchGestureRecognizer r;
    r.setDirection(1);
    EXPECT_FALSE(r.directionMatchesWithEvent(e));
}

TEST(PUIGestureRecognizerTest, TargetsAndActions) {
    auto target = std::make_shared<Target>();
    auto other = std::make_shared<Target>();
    PUIPanGestureRecognizer r(target, &Target::pan);
    r.addTarget(target, &Target::anyGesture);
    r.addTarget(target, &Target::pan);   // a duplicate
    r.addTarget(other, &Target::pan);    // another target
    r.addTarget(target, &Target::pinch); // takes a pinch: a pan never calls it
    // Duplicates are kept, the constructor's pair comes first, and two entries are equal when both
    // target and action are.
    EXPECT_EQ(r.actions().size(), 5u);
    EXPECT_TRUE(r.actions()[0]->isEqual(*r.actions()[2]));
    EXPECT_FALSE(r.actions()[0]->isEqual(*r.actions()[1]));
    EXPECT_FALSE(r.actions()[0]->isEqual(*r.actions()[3]));

    r.removeTarget(target, &Target::pan); // both registrations go
    ASSERT_EQ(r.actions().size(), 3u);
    r.setDirection(PUIPanGestureRecognizer::Up);
    Event e(EventType::ScrollWheel);
    // MayBegin arms the pan without a call; the upward change of 3 begins it and calls the
    // remaining actions once.
    e.setPhase(Event::PhaseMayBegin);
    r.scrollWheel(e);
    e.setPhase(Event::PhaseChanged);
    e.setScrollingDelta(0, 3);
    r.scrollWheel(e);
    EXPECT_TRUE(target->pans.empty());
    EXPECT_TRUE(target->pinches.empty());
    EXPECT_EQ(target->other, 1);
    EXPECT_EQ(other->pans.size(), 1u);

    // A target that went away is skipped.
    other.reset();
    // The registration did not keep the target alive. The same change continues the pan and
    // reaches the remaining target, whose count goes from 1 to 2.
    r.scrollWheel(e);
    EXPECT_EQ(target->other, 2);
}

TEST(PUIGestureRecognizerTest, ANullTargetOrActionAddsNothing) {
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "asserts in debug builds";
#else
    foundation::LogCapture capture;
    PUIPinchGestureRecognizer r;
    r.addTarget(std::shared_ptr<Target>(), &Target::pinch);
    // The cast gives the null pointer an exact action type, which a bare nullptr would not have.
    r.addTarget(std::make_shared<Target>(),
                static_cast<void (Target::*)(PUIPinchGestureRecognizer &, const Event &)>(nullptr));
    EXPECT_TRUE(r.actions().empty());
    EXPECT_TRUE(capture.joined().contains(QStringLiteral("target must not be nil")));
    EXPECT_TRUE(capture.joined().contains(QStringLiteral("action must not be NULL")));
#endif
}

} // namespace
