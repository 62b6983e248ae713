/*
 * Drives a group of three window buttons in a real window with synthetic pointer moves and clicks,
 * and checks their pictures, frames, states and delegate calls. The fixture builds a 200 by 60
 * borderless window with the group at its top left, and the tests act through the window's host
 * and then read the result from the buttons. Time comes from a virtual clock, so a fade progresses
 * by advancing the clock and then ticking the shared animator. Clock, tint and animator are shared
 * by the whole process, so teardown puts the first two back.
 */
#include "WindowTrafficLightsView.h"

#include "Animator.h"
#include "Clock.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "PUIControlTintProvider.h"
#include "PUIHoverButton.h"
#include "PUITitlebarFullscreenButton.h"
#include "UITestSupport.h"
#include "Window.h"
#include "WindowInput.h"
#include "WindowTrafficLightsImages.h"

#include <QTest>

#include <gtest/gtest.h>

using foundation::Rect;
using toolkit::Animator;
using toolkit::Control;
using toolkit::Window;

namespace {

toolkit::ImageRef pic(const QString &name) {
    return WindowTrafficLightsImages::imageNamed(name);
}

class RecordingDelegate : public WindowTrafficLightsViewDelegate {
public:
    std::vector<std::string> log;
    // Starts true, so a later false proves that the close call arrived and found the hover state
    // gone.
    bool hoveredWhenCalled = true;
    void trafficClose(toolkit::Button &b) override {
        log.push_back("close");
        hoveredWhenCalled = b.isTrackingPointerInside();
    }
    void trafficMinimize(toolkit::Button &) override { log.push_back("minimize"); }
    // No zoom: the zoom button does nothing.
};

class TrafficLightsTest : public ::testing::Test {
protected:
    static constexpr double kHeight = 60;
    void SetUp() override {
        // Installed before the window and the buttons exist, so that no fade of theirs starts on
        // real time.
        clock = foundation::VirtualClock::installNew();
        window = Window::create(Rect(100, 100, 200, kHeight), Window::Borderless);
        // Views count y upwards: 60 - 22 = 38 puts the group against the window's top edge.
        lights = WindowTrafficLightsView::create(Rect(0, kHeight - 22, 70, 22));
        lights->setDelegate(delegate);
        window->rootView()->addSubview(lights);
        window->makeKeyAndOrderFront();
        host()->prepareForComposition();
    }
    void TearDown() override {
        // The tint outlives the fixture, and the picture-set test ends on graphite; without this
        // the tests after it would expect colour names and find graphite ones.
        PUIControlTintProvider::setCurrentTint(PUIControlTintProvider::Tint::Color);
        window->orderOut();
        window.reset();
        foundation::Clock::install(nullptr);
    }
    toolkit::HostView *host() const { return window->hostView(); }
    // Turns window coordinates, y upwards, into Qt's, y downwards: (150, 20) becomes (150, 40).
    // Fractions are cut off.
    QPoint qt(double x, double y) const { return QPoint(int(x), int(kHeight - y)); }
    // The middle of a button in Qt coordinates of the host.
    QPoint at(const toolkit::View &b) const {
        // The close button at x 5, 19 wide and 22 high, in a group at y 38, has its middle at
        // (14.5, 49), which gives the Qt point (14, 11).
        const Rect r = b.convertRectToView(b.bounds(), nullptr);
        return qt(r.midX(), r.midY());
    }
    // The order must match kNames, since the tests index both with the same number. The pointers
    // are borrowed from the group and must not outlive it.
    std::vector<WindowTrafficLightsButton *> buttons() const {
        return {lights->closeButton().get(), lights->minimizeButton().get(), lights->zoomButton().get()};
    }
    // Looks the fade up by its key on the view's layer. A fade whose time is over still counts
    // until the animator's next tick.
    bool fading(const toolkit::View &v) const {
        return Animator::shared().animation(v.layerRef().get(), QStringLiteral("crossfade")) != nullptr;
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<WindowTrafficLightsView> lights;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Used in failure messages and also to build picture names, so the spelling matters.
const char *const kNames[] = {"close", "minimize", "zoom"};

TEST_F(TrafficLightsTest, ButtonsStandWhereTheirColumnsSay) {
    // The columns touch: 5 + 19 = 24 and 24 + 19 = 43.
    const double xs[] = {5, 24, 43};
    auto b = buttons();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b[size_t(i)]->frame(), Rect(xs[i], 0, 19, 22)) << kNames[i];
        EXPECT_FALSE(b[size_t(i)]->dimsInBackground());
        EXPECT_TRUE(b[size_t(i)]->acceptsFirstMouse(toolkit::Event(toolkit::EventType::LeftMouseDown)));
    }
}

TEST_F(TrafficLightsTest, HoverLightsAllThreeAndLeavingTheGroupFadesThemOut) {
    auto b = buttons();
    // Hover is expected in the picture for the normal state, not in a state of its own: lit, the
    // first button shows lion-close-rollover-color.png, otherwise lion-close-active-color.png.
    auto expectLit = [&](bool lit, const char *when) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b[size_t(i)]->image(Control::Normal),
                      pic(QStringLiteral("lion-%1-%2-color.png").arg(kNames[i], lit ? "rollover" : "active")))
                << kNames[i] << " " << when;
    };
    expectLit(false, "at first");
    windowinput::moveOver(host(), at(*lights->zoomButton()));
    expectLit(true, "over zoom");
    for (auto *x : b)
        EXPECT_FALSE(fading(*x)) << "the lights come on at once";
    windowinput::moveOver(host(), at(*lights->closeButton()));
    windowinput::moveOver(host(), at(*lights->minimizeButton()));
    expectLit(true, "moving between buttons");
    for (auto *x : b)
        EXPECT_FALSE(fading(*x));
    host()->prepareForComposition();
    uitest::saveTestPicture(host()->renderImage(2));

    // Right of the group, which ends at x 70, and below its lower edge at y 38.
    windowinput::moveOver(host(), qt(150, 20));
    expectLit(false, "after leaving");
    for (auto *x : b)
        EXPECT_TRUE(fading(*x)) << "a fade runs";
    // Two steps around the end of the fade: 0.2 s is short of 0.25 s, and 0.2 + 0.06 = 0.26 s is
    // past it.
    clock->advance(0.2);
    Animator::shared().tick();
    EXPECT_TRUE(fading(*b[0]));
    clock->advance(0.06);
    Animator::shared().tick();
    EXPECT_FALSE(fading(*b[0])) << "the fade lasts 0.25 s";
}

TEST_F(TrafficLightsTest, TintAndSystemStyleChooseThePictureSetAndHeight) {
    struct Case {
        const char *name;
        bool graphite, systemStyle;
        const char *normal, *pressed, *disabled, *notKey; // "" for none
        double height;
    };
    // The height follows the tint alone, 22 for colour and 21 for graphite. The system style makes
    // a difference in graphite only, where it replaces the own set.
    const Case cases[] = {
        {"colour", false, false, "lion-close-active-color.png", "lion-close-pd-color.png",
         "lion-close-inactive-disabled-color.png", "lion-close-activenokey-color.png", 22},
        {"colour, system style", false, true, "lion-close-active-color.png", "lion-close-pd-color.png",
         "lion-close-inactive-disabled-color.png", "lion-close-activenokey-color.png", 22},
        {"graphite: own set", true, false, "traffic-normal.png", "", "traffic-normal.png", "", 21},
        {"graphite, system style", true, true, "lion-close-active-graphite.png", "lion-close-pd-graphite.png",
         "lion-close-inactive-disabled-graphite.png", "lion-close-activenokey-graphite.png", 21},
    };
    // An entry without a name becomes a null image, so the case demands that the button has no
    // picture for that state.
    auto named = [](const char *n) { return *n ? pic(QString::fromLatin1(n)) : nullptr; };
    for (const auto &c : cases) {
        lights->setSystemStyle(c.systemStyle);
        PUIControlTintProvider::setCurrentTint(c.graphite ? PUIControlTintProvider::Tint::Graphite
                                                          : PUIControlTintProvider::Tint::Color);
        lights->_update(false); // a system-style change shows at the next update
        // The height is read from the frame below, so layout has to run after the update.
        lights->layoutIfNeeded();
        auto &close = *lights->closeButton();
        EXPECT_EQ(close.image(Control::Normal), named(c.normal)) << c.name;
        EXPECT_EQ(close.image(Control::Highlighted), named(c.pressed)) << c.name;
        EXPECT_EQ(close.image(Control::Disabled), named(c.disabled)) << c.name;
        EXPECT_EQ(close.image(Control::NotKey), named(c.notKey)) << c.name;
        EXPECT_EQ(close.frame().height(), c.height) << c.name;
    }
    // The own set while the pointer is inside, and its pressed look falls back to it.
    lights->setSystemStyle(false);
    // The tint is still graphite from the last case, so switching the system style off selects the
    // own set. No explicit update is made here; the pointer's arrival brings the new pictures.
    windowinput::moveOver(host(), at(*lights->closeButton()));
    auto &zoom = *lights->zoomButton();
    EXPECT_EQ(zoom.image(Control::Normal), pic(QStringLiteral("traffic-zoom.png")));
    zoom.setHighlighted(true);
    EXPECT_EQ(zoom.shownImage(), pic(QStringLiteral("traffic-zoom.png")));
    zoom.setHighlighted(false);
}

TEST_F(TrafficLightsTest, OnlyItsOwnWindowsFullScreenDisablesMinimizeAndZoom) {
    auto other = Window::create(Rect(400, 100, 100, 100), Window::Borderless);
    other->orderFront();
    other->toggleFullScreen();
    // Without this check the two expectations below would also pass if the other window had never
    // entered full screen.
    ASSERT_TRUE(other->isFullScreen());
    EXPECT_TRUE(lights->minimizeButton()->isEnabled());
    EXPECT_TRUE(lights->zoomButton()->isEnabled());
    other->toggleFullScreen();
    other->orderOut();

    window->toggleFullScreen();
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_TRUE(lights->closeButton()->isEnabled());
    EXPECT_FALSE(lights->minimizeButton()->isEnabled());
    EXPECT_FALSE(lights->zoomButton()->isEnabled());
    // Disabled shows the disabled picture, in a background window too.
    window->widgetActivationChanged(false);
    // Compares the whole state value: a not-key flag next to the disabled one would fail here.
    EXPECT_EQ(lights->zoomButton()->trafficState(), uint32_t(Control::Disabled));
    EXPECT_EQ(lights->zoomButton()->shownImage(),
              pic(QStringLiteral("lion-zoom-inactive-disabled-color.png")));
    // The contrast: close stays enabled, so the inactive window gives it the not-key picture.
    EXPECT_EQ(lights->closeButton()->shownImage(), pic(QStringLiteral("lion-close-activenokey-color.png")));
    window->toggleFullScreen();
    EXPECT_TRUE(lights->zoomButton()->isEnabled());
}

TEST_F(TrafficLightsTest, TheFirstClickInAnInactiveWindowActsAndADelegateWithoutZoomIgnoresIt) {
    window->widgetActivationChanged(false);
    ASSERT_FALSE(window->isKeyWindow());
    // Puts the hover state on first; otherwise finding it off in the delegate would prove nothing.
    windowinput::moveOver(host(), at(*lights->closeButton()));
    QTest::mouseClick(host(), Qt::LeftButton, {}, at(*lights->closeButton()));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(delegate->hoveredWhenCalled) << "the hover state is dropped before the delegate hears";
    // Zoom is clicked before minimize, so a log of close and minimize shows both that zoom added
    // no entry and that the buttons still work after it.
    QTest::mouseClick(host(), Qt::LeftButton, {}, at(*lights->zoomButton()));
    QTest::mouseClick(host(), Qt::LeftButton, {}, at(*lights->minimizeButton()));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"close", "minimize"}));
    // No delegate at all: nothing happens.
    lights->setDelegate({});
    // The fixture still holds the delegate, so its log can be read: a third entry would mean the
    // click had reached it.
    QTest::mouseClick(host(), Qt::LeftButton, {}, at(*lights->closeButton()));
    EXPECT_EQ(delegate->log.size(), 2u);
}

TEST_F(TrafficLightsTest, FullScreenAndHoverButtons) {
    auto full = std::make_shared<PUITitlebarFullscreenButton>(Rect(170, 40, 18, 18));
    auto hover = std::make_shared<PUIHoverButton>(Rect(100, 0, 40, 20));
    hover->setFadeDuration(0.2);
    // The cast holds because this closure is set on a hover button and nowhere else.
    hover->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        ctx.fillRect(v.bounds(), static_cast<PUIHoverButton &>(v).hovering() ? Qt::blue : Qt::gray);
    });
    int fullClicks = 0;
    // Captures a local by reference while the window keeps the button until teardown, so no click
    // may follow the end of this test.
    full->addAction([&](Control &) { ++fullClicks; });
    window->rootView()->addSubview(full);
    window->rootView()->addSubview(hover);
    host()->prepareForComposition();
    EXPECT_FALSE(full->dimsInBackground());
    EXPECT_EQ(full->image(Control::Highlighted), pic(QStringLiteral("fullscreen_active.png")));

    windowinput::moveOver(host(), at(*full));
    EXPECT_EQ(full->image(Control::Normal), pic(QStringLiteral("fullscreen_hover.png")));
    windowinput::moveOver(host(), at(*hover));
    EXPECT_EQ(full->image(Control::Normal), pic(QStringLiteral("fullscreen_normal.png")));
    EXPECT_TRUE(hover->hovering());
    // This button fades as the pointer enters, where the traffic lights come on at once and fade
    // on leaving.
    EXPECT_TRUE(fading(*hover));
    // Between the two buttons: the hover button ends at x 140 and the full-screen button starts at
    // x 170.
    windowinput::moveOver(host(), qt(150, 50));
    EXPECT_FALSE(hover->hovering());

    window->widgetActivationChanged(false);
    QTest::mouseClick(host(), Qt::LeftButton, {}, at(*full));
    EXPECT_EQ(fullClicks, 1) << "the first click acts";
}

} // namespace
