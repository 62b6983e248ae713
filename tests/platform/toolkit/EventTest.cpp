/*
 * Follows input from Qt events to the views: hit testing, mouse routing, hover, the responder
 * chain, key translation, scroll phases and the actions of controls. Most tests send QTest or Qt
 * events to a HostView and then read the logs that recording views keep. Fixture builds the nested
 * views they share, and its points are y up, so they are flipped before they go to Qt. The scroll
 * tests run on the virtual clock, because a wheel burst ends by a timeout.
 */
#include "Control.h"
#include "HostView.h"
#include "QtEventTranslator.h"
#include "ScrollPhaseSynthesizer.h"
#include "ToolkitTestSupport.h"
#include "View.h"
#include "Window.h"

#include <QTest>

using namespace toolkit;
using namespace toolkittest;
using foundation::Point;
using foundation::Rect;

namespace {

// Records what reaches it.
class RecordingView : public View {
public:
    using View::View;
    // Each mouse and scroll override adds its entry before calling View, so the default handling
    // still runs. That matters where events are passed on to the superview.
    std::vector<std::string> log;
    bool takesFirstResponder = false;
    bool handlesKeys = false;
    void mouseDown(const Event &e) override {
        log.push_back("down");
        View::mouseDown(e);
    }
    void mouseDragged(const Event &e) override {
        log.push_back("dragged");
        View::mouseDragged(e);
    }
    void mouseUp(const Event &e) override {
        log.push_back("up");
        View::mouseUp(e);
    }
    void mouseEntered(const Event &e) override {
        log.push_back("entered");
        View::mouseEntered(e);
    }
    void mouseExited(const Event &e) override {
        log.push_back("exited");
        View::mouseExited(e);
    }
    void mouseDownOnSubview(const Event &e, View &sub) override {
        log.push_back("downOnSubview:" + std::to_string(sub.tag()));
        View::mouseDownOnSubview(e, sub);
    }
    void mouseUpFromSubview(const Event &e, View &sub) override {
        log.push_back("upFromSubview:" + std::to_string(sub.tag()));
        View::mouseUpFromSubview(e, sub);
    }
    void scrollWheel(const Event &e) override {
        log.push_back("scroll:" + std::to_string(e.phase()));
        View::scrollWheel(e);
    }
    bool acceptsFirstResponder() const override { return takesFirstResponder; }
    // Logs the key even when it does not take it. Returning false lets the key travel on to the
    // next responder.
    bool performKeyAction(const Event &e) override {
        log.push_back("key:" + std::to_string(e.keyCode()));
        return handlesKeys;
    }
};

// A host of 200 × 200 with one view inside another. The inner frame is relative to the outer view,
// so the inner view covers 20 to 40 in window coordinates and the outer one 10 to 110. Hence (25,
// 25) hits the inner view, (50, 50) only the outer one and (150, 150) only the root.
struct Fixture {
    HostView host;
    std::shared_ptr<RecordingView> outer = std::make_shared<RecordingView>(Rect(10, 10, 100, 100));
    std::shared_ptr<RecordingView> inner = std::make_shared<RecordingView>(Rect(10, 10, 20, 20));
    Fixture() {
        host.resize(200, 200);
        host.show();
        outer->setTag(1);
        inner->setTag(2);
        host.rootView()->addSubview(outer);
        outer->addSubview(inner);
    }
    // A Qt point from y-up window coordinates.
    QPoint qt(double x, double y) const { return QPoint(int(x), int(200 - y)); }
};

TEST(HitTestTest, FrontmostInteractiveViewUnderThePoint) {
    Fixture f;
    auto root = f.host.rootView();
    EXPECT_EQ(root->hitTest(Point(25, 25)), f.inner);
    EXPECT_EQ(root->hitTest(Point(50, 50)), f.outer);
    EXPECT_EQ(root->hitTest(Point(150, 150)), root);
    // A view that takes no interaction, or is hidden, does not block the point: the search goes on
    // to the view behind it, here its superview.
    f.inner->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest(Point(25, 25)), f.outer);
    f.inner->setUserInteractionEnabled(true);
    f.inner->setHidden(true);
    EXPECT_EQ(root->hitTest(Point(25, 25)), f.outer);
}

TEST(EventRoutingTest, PressesGoToTheHitViewAndReportToAncestors) {
    Fixture f;
    QTest::mousePress(&f.host, Qt::LeftButton, {}, f.qt(25, 25));
    QTest::mouseMove(&f.host, f.qt(150, 150)); // dragging outside still goes to the pressed view
    QTest::mouseRelease(&f.host, Qt::LeftButton, {}, f.qt(150, 150));
    // The logs also hold entries for entering and dragging, so the test searches them for single
    // entries and does not compare whole lists.
    const std::vector<std::string> innerLog(f.inner->log.begin(), f.inner->log.end());
    EXPECT_NE(std::find(innerLog.begin(), innerLog.end(), "down"), innerLog.end());
    EXPECT_NE(std::find(innerLog.begin(), innerLog.end(), "up"), innerLog.end());
    EXPECT_NE(std::find(f.outer->log.begin(), f.outer->log.end(), "downOnSubview:2"), f.outer->log.end());
    EXPECT_NE(std::find(f.outer->log.begin(), f.outer->log.end(), "upFromSubview:2"), f.outer->log.end());
    // The outer view hears of the press only through mouseDownOnSubview and does not get a
    // mouseDown of its own.
    EXPECT_EQ(std::find(f.outer->log.begin(), f.outer->log.end(), "down"), f.outer->log.end());
}

TEST(EventRoutingTest, EnterAndExitFollowTheHitChain) {
    Fixture f;
    QTest::mouseMove(&f.host, f.qt(50, 50));
    EXPECT_EQ(f.outer->log, std::vector<std::string>{"entered"});
    EXPECT_TRUE(f.outer->isTrackingPointerInside());
    EXPECT_FALSE(f.inner->isTrackingPointerInside());
    QTest::mouseMove(&f.host, f.qt(25, 25));
    EXPECT_EQ(f.inner->log, std::vector<std::string>{"entered"});
    EXPECT_EQ(f.outer->log.size(), 1u); // still inside the outer view
    // Leaves both views in one move, so each of them gets its own exit.
    QTest::mouseMove(&f.host, f.qt(150, 150));
    EXPECT_EQ(f.inner->log.back(), "exited");
    EXPECT_EQ(f.outer->log.back(), "exited");
    // Dropped hover state sends no exit.
    QTest::mouseMove(&f.host, f.qt(25, 25));
    f.inner->log.clear();
    // Clears the tracking flag without calling mouseExited, so the log emptied just before stays
    // empty.
    f.host.dropHoverStateForView(*f.inner);
    EXPECT_FALSE(f.inner->isTrackingPointerInside());
    EXPECT_TRUE(f.inner->log.empty());
}

TEST(ResponderTest, KeysTravelTheChainFromTheFirstResponder) {
    Fixture f;
    f.inner->takesFirstResponder = true;
    EXPECT_TRUE(f.host.makeFirstResponder(f.inner));
    EXPECT_EQ(f.host.firstResponder(), f.inner);
    f.outer->handlesKeys = true;
    QTest::keyClick(&f.host, Qt::Key_F);
    // The inner view logs the key but returns false, so the same key reaches the outer view, which
    // takes it.
    EXPECT_EQ(f.inner->log, std::vector<std::string>{"key:3"});
    EXPECT_EQ(f.outer->log, std::vector<std::string>{"key:3"});
    // A view that does not accept is refused, and the old one has resigned.
    EXPECT_FALSE(f.host.makeFirstResponder(f.outer));
    EXPECT_EQ(f.host.firstResponder(), nullptr);
    // Counts the first acceptance and the resignation that came with the refusal. Taking the inner
    // view again and then clearing it adds two more, which makes the 4 below.
    EXPECT_EQ(f.host.firstResponderChangeCount(), 2u);
    EXPECT_TRUE(f.host.makeFirstResponder(f.inner));
    EXPECT_TRUE(f.host.makeFirstResponder(nullptr));
    EXPECT_EQ(f.host.firstResponder(), nullptr);
    EXPECT_EQ(f.host.firstResponderChangeCount(), 4u);
}

TEST(KeyTranslationTest, ModifiersKeyCodesAndCharacters) {
    // Qt's Control modifier is translated to the Command flag, so shortcuts written for Command
    // answer to Ctrl.
    EXPECT_EQ(QtEventTranslator::modifierFlags(Qt::ControlModifier), Event::CommandKeyMask);
    EXPECT_EQ(QtEventTranslator::modifierFlags(Qt::AltModifier | Qt::ShiftModifier),
              Event::AlternateKeyMask | Event::ShiftKeyMask);
    EXPECT_EQ(Event::CommandKeyMask, 0x100000u);
    EXPECT_EQ(Event::ShiftKeyMask, 0x20000u);
    EXPECT_EQ(Event::AlternateKeyMask, 0x80000u);
    struct Case {
        int key;
        uint16_t code;
        char16_t ch;
    };
    for (const Case &c :
         {Case{Qt::Key_F, 3, u'f'}, Case{Qt::Key_Up, 126, 0xF700}, Case{Qt::Key_Down, 125, 0xF701},
          Case{Qt::Key_Left, 123, 0xF702}, Case{Qt::Key_Right, 124, 0xF703}, Case{Qt::Key_Escape, 53, 27},
          Case{Qt::Key_Return, 36, 13}, Case{Qt::Key_Space, 49, u' '}}) {
        // With Ctrl held, Qt reports F as the control character 0x06, F being the sixth letter.
        // The translator must not use that text, as the expected character is a plain f. The other
        // keys carry no text, so their characters have to come from the key itself.
        QKeyEvent qe(QEvent::KeyPress, c.key, Qt::ControlModifier,
                     c.key == Qt::Key_F ? QStringLiteral("\x06") : QString());
        auto e = QtEventTranslator::keyEvent(qe);
        EXPECT_EQ(e->keyCode(), c.code) << c.key;
        EXPECT_EQ(e->charactersIgnoringModifiers(), QString(QChar(c.ch))) << c.key;
        EXPECT_TRUE(e->commandKeyPressed());
    }
}

class ScrollPhaseTest : public VirtualTimeTest {};

TEST_F(ScrollPhaseTest, PlainWheelBurstsBecomeBeganChangedEnded) {
    std::vector<uint32_t> phases;
    // The callback receives the finished events, including the closing one, which no wheel event
    // causes directly.
    ScrollPhaseSynthesizer s([&](const std::shared_ptr<Event> &e) { phases.push_back(e->phase()); });
    auto wheel = [] { return std::make_shared<Event>(EventType::ScrollWheel); };
    s.plainWheel(wheel());
    advance(0.05);
    s.plainWheel(wheel());
    // Gaps of 0.05 and 0.1 seconds are shorter than the idle timeout, so all three wheels belong
    // to one burst and only the first one begins it.
    advance(0.1);
    s.plainWheel(wheel());
    EXPECT_EQ(phases, (std::vector<uint32_t>{Event::PhaseBegan, Event::PhaseChanged, Event::PhaseChanged}));
    advance(ScrollPhaseSynthesizer::kDefaultIdleTimeout + 0.01); // idle: the burst ends
    EXPECT_EQ(phases.back(), Event::PhaseEnded);
    EXPECT_FALSE(s.inBurst());
    s.plainWheel(wheel()); // a new burst
    EXPECT_EQ(phases.back(), Event::PhaseBegan);
}

TEST_F(ScrollPhaseTest, MomentumKeepsPhaseZero) {
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    ScrollPhaseSynthesizer s(
        [&](const std::shared_ptr<Event> &e) { seen.emplace_back(e->phase(), e->momentumPhase()); });
    auto wheel = [] { return std::make_shared<Event>(EventType::ScrollWheel); };
    s.phasedWheel(wheel(), Qt::ScrollBegin);
    s.phasedWheel(wheel(), Qt::ScrollUpdate);
    s.phasedWheel(wheel(), Qt::ScrollMomentum);
    s.phasedWheel(wheel(), Qt::ScrollMomentum);
    s.phasedWheel(wheel(), Qt::ScrollEnd);
    // Once momentum starts, the ordinary phase is 0 and the momentum phase runs through its own
    // began, changed and ended. The final ScrollEnd closes the momentum, so the ordinary phase
    // never reports an end in this sequence.
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{Event::PhaseBegan, 0},
                                                              {Event::PhaseChanged, 0},
                                                              {0, Event::PhaseBegan},
                                                              {0, Event::PhaseChanged},
                                                              {0, Event::PhaseEnded}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ScrollPhaseTest, WheelEventsReachTheViewUnderThePointerWithPhases) {
    Fixture f;
    // A plain wheel notch, 120 in Qt's units, without a scroll phase of its own, so the phases
    // have to be made up on the way to the view.
    QWheelEvent qe(QPointF(f.qt(25, 25)), QPointF(f.host.mapToGlobal(f.qt(25, 25))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&f.host, &qe);
    // Long enough for the idle timeout to pass, which sends the closing event. The log therefore
    // has two entries for one notch: 1 for began and 8 for ended.
    advance(1);
    // The inner view passes scroll events on to its superview.
    EXPECT_EQ(f.inner->log, (std::vector<std::string>{"scroll:1", "scroll:8"}));
    EXPECT_EQ(f.outer->log, (std::vector<std::string>{"scroll:1", "scroll:8"}));
}

TEST(ControlTest, MouseUpInsideSendsTheAction) {
    HostView host;
    host.resize(100, 100);
    auto c = std::make_shared<Control>(Rect(0, 0, 50, 50));
    host.rootView()->addSubview(c);
    int clicks = 0;
    auto target = std::make_shared<foundation::Object>();
    c->addTarget(target, [&](foundation::Object &, Control &) { ++clicks; });
    // The control lies in the lower left corner. Qt's (10, 90) is y = 100 - 90 = 10 counted
    // upwards, which is inside it, while (90, 10) becomes (90, 90) and is outside.
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(10, 90));
    EXPECT_EQ(clicks, 1);
    // Released outside: no action.
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(10, 90));
    EXPECT_TRUE(c->isHighlighted());
    // Dragging out removes the highlight while the button is still down, and the release out there
    // sends no action.
    QTest::mouseMove(&host, QPoint(90, 10));
    EXPECT_FALSE(c->isHighlighted());
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_EQ(clicks, 1);
    // The target is held weakly.
    target.reset();
    // The only strong reference to the target is gone, so the control finds nobody to call and the
    // count stays.
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(10, 90));
    EXPECT_EQ(clicks, 1);
}

} // namespace

namespace {

// Lets a test choose whether the click that activates a window also counts as a click on the
// control.
class FirstMouseControl : public Control {
public:
    using Control::Control;
    bool takesFirstMouse = false;
    bool acceptsFirstMouse(const Event &) const override { return takesFirstMouse; }
};

TEST(EventRoutingTest, AClickIntoAnInactiveWindowOnlyActivatesItUnlessTheViewTakesTheFirstMouse) {
    auto w = Window::create(Rect(0, 0, 100, 100), Window::Borderless);
    auto c = std::make_shared<FirstMouseControl>(Rect(0, 0, 100, 100));
    int clicks = 0;
    c->addAction([&](Control &) { ++clicks; });
    w->rootView()->addSubview(c);
    w->orderFront();
    // Takes key state away, so that the next click arrives at a window that is shown but inactive.
    w->widgetActivationChanged(false);
    ASSERT_FALSE(w->isKeyWindow());
    // This click is used up by making the window key and does not reach the action. The same click
    // below does both, because the control then accepts the first mouse.
    QTest::mouseClick(w->hostView(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(w->isKeyWindow());
    // The first click made the window key, so it has to be made inactive again before the second
    // case can be tested.
    w->widgetActivationChanged(false);
    c->takesFirstMouse = true;
    QTest::mouseClick(w->hostView(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 1);
    w->orderOut();
}

TEST(FocusHighlightTest, APressOutsideEndsItOnceWithItsCompletion) {
    Fixture f;
    int ended = 0;
    // The completion runs when the highlight ends, and the counter shows how often that happens.
    f.host.beginFocusHighlight(f.inner, [&] { ++ended; });
    QTest::mouseClick(&f.host, Qt::LeftButton, {}, f.qt(25, 25)); // inside: stays
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(f.host.focusHighlightView(), f.inner);
    QTest::mouseClick(&f.host, Qt::LeftButton, {}, f.qt(150, 150));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(f.host.focusHighlightView(), nullptr);
    // Nothing is highlighted any more, so ending it again must not run the completion a second
    // time.
    f.host.endFocusHighlight();
    EXPECT_EQ(ended, 1);
}

} // namespace

namespace {

class ShortcutView : public View {
public:
    using View::View;
    int hits = 0;
    // The mask leaves only the device-independent modifiers, and the comparison is exact, so
    // Command together with Shift would not count. Code 3 is the F key.
    bool performKeyEquivalent(const Event &e) override {
        const bool onlyCommand =
            (e.modifierFlags() & Event::DeviceIndependentModifierFlagsMask) == Event::CommandKeyMask;
        if (onlyCommand && e.keyCode() == 3) {
            ++hits;
            return true;
        }
        return View::performKeyEquivalent(e);
    }
};

TEST(ResponderTest, CtrlKeysAreKeyEquivalentsOfTheWholeTreeBeforeTheFirstResponder) {
    Fixture f;
    // A view of 1 × 1 that is not the first responder, so it can be found only by walking the view
    // tree.
    auto shortcut = std::make_shared<ShortcutView>(Rect(0, 0, 1, 1));
    f.outer->addSubview(shortcut);
    f.inner->takesFirstResponder = true;
    f.host.makeFirstResponder(f.inner);
    QTest::keyClick(&f.host, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shortcut->hits, 1);
    EXPECT_TRUE(f.inner->log.empty()); // taken as a key equivalent
    // Without Ctrl the shortcut does not match, and the key goes to the first responder as an
    // ordinary key.
    QTest::keyClick(&f.host, Qt::Key_F);
    EXPECT_EQ(shortcut->hits, 1);
    EXPECT_EQ(f.inner->log, std::vector<std::string>{"key:3"});
}

} // namespace
