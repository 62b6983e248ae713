/*
 * Runs the whole player window against a fake player, which records what it was asked to do and
 * can be told to reach its first frame or its end. The fixture opens one window on a virtual
 * clock, and tests then act through keys, mouse events, menu items or direct calls and compare the
 * player, the bar and the defaults. Timed behaviour is checked just before and just after its
 * limit. Closing is finished on a later turn of the dispatch queue, so teardown closes the
 * windows, drains the queue and only then removes the clock.
 */
#include "PUIVideoPlayerRootView.h"
#include "AttributedString.h"
#include "PUIApplicationDelegate.h"
#include "PUIContextMenuController.h"
#include "PUITitlebarFullscreenButton.h"
#include "PUIVideoPlayerProgressView.h"
#include "PUIVideoPlayerTitlebar.h"
#include "PUIVideoPlayerToolbar.h"
#include "PUIVideoPlayerToolbarPlayButton.h"
#include "PUIVideoPlayerVolumePanel.h"
#include "PUIVideoPlayerWindow.h"
#include "PlayerTestSupport.h"
#include "PliroExpandedURL.h"
#include "Spinner.h"
#include "TextRenderer.h"
#include "TextUtils.h"
#include "UserDefaults.h"
#include "VideoLinkRecorder.h"
#include "WindowInput.h"
#include "WindowTrafficLightsView.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using playback::MediaTime;
using toolkit::Event;
using toolkit::EventType;
using namespace playertest;

namespace {

// Stands in for the application and keeps the type and opening text of each compose request; its
// other methods do nothing or answer null.
class RecordingAppDelegate : public PUIApplicationDelegate {
public:
    std::shared_ptr<PliroAccount> selectedAccount() const override { return nullptr; }
    std::shared_ptr<toolkit::Window> mainWindow() const override { return nullptr; }
    void showMainWindow() override {}
    void updateNotifications() override {}
    void composeWithType(int type, const QString &initial) override { composed.emplace_back(type, initial); }
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override { return nullptr; }
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &) override {}
    std::vector<std::pair<int, QString>> composed;
};

// Opens a fresh window for each test, with the fake player it created and the views tests reach
// for most.
class VideoPlayerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        // The volume is remembered between windows, so an earlier test's value would otherwise
        // become this window's starting volume.
        foundation::UserDefaults::standard().removeObject(PUIVideoPlayerRootView::kVolumeKey);
        window = PUIVideoPlayerWindow::initWithURL(QStringLiteral("http://media.example/clip.mp4"),
                                                   QStringLiteral("视频"));
        // The tests use the first player made, so they need the window to have created exactly
        // one.
        ASSERT_EQ(players.made.size(), 1u);
        player = players.made[0];
        root = window->rootView();
        bar = root->toolbarView();
        window->hostView()->prepareForComposition();
    }
    void TearDown() override {
        for (const auto &w : PUIVideoPlayerWindow::playerWindows())
            w->performClose();
        // A test may have installed a delegate that lived on its own stack; the pointer is cleared
        // before queued work runs.
        PUIApplicationDelegate::setCurrentDelegate(nullptr);
        foundation::dispatch::drainForTests(1);
        foundation::Clock::install(nullptr);
    }
    // Advancing fires the timers that are due, and draining then runs what they put on the
    // dispatch queue. Tests that skip the second part may look too early.
    void tick(double seconds) {
        clock->advance(seconds);
        foundation::dispatch::drainForTests(0.1);
    }
    // Finds an action by its exact title; null when the menu has none, so a test asserts before it
    // relies on one.
    QAction *menuItem(const QString &title) {
        for (QAction *a : root->actionMenuController()->menu()->actions())
            if (a->text() == title) return a;
        return nullptr;
    }
    void setShortURL(const QString &link) {
        auto url = std::make_shared<PliroExpandedURL>();
        url->setShortURL(link);
        // Differs from the short link on purpose, so a test can tell which of the two was used.
        url->setOriginalURL(QStringLiteral("http://video.example/v/1.html"));
        window->setExpandedURL(url);
    }

    // Declared first so that it is in place before the window asks for a player, and outlives the
    // members below it.
    FakePlayers players;
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PUIVideoPlayerWindow> window;
    std::shared_ptr<playback::FakePlayer> player;
    std::shared_ptr<PUIVideoPlayerRootView> root;
    std::shared_ptr<PUIVideoPlayerToolbar> bar;
};

TEST_F(VideoPlayerWindow, CreationPlaysTheAddressWithThePlayersUserAgent) {
    EXPECT_EQ(player->loadedURL(), QStringLiteral("http://media.example/clip.mp4"));
    EXPECT_EQ(player->userAgent(), PUIVideoPlayerWindow::kUserAgent);
    EXPECT_FALSE(player->isPaused());
    EXPECT_TRUE(bar->playButton()->playing());
    EXPECT_EQ(window->title(), QStringLiteral("视频"));
    EXPECT_EQ(window->frame().size, foundation::Size(640, 460));
    EXPECT_EQ(window->minSize(), foundation::Size(320, 230));
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 1u);
    // The origin is at the bottom left: the title bar's 22 points end at the window's height of
    // 460, and the toolbar starts at 0.
    EXPECT_EQ(root->titlebarView()->frame(), Rect(0, 438, 640, 22));
    EXPECT_EQ(bar->frame(), Rect(0, 0, 640, 30));
}

// A page's title is outside input: one of 64 KB in lines of words, as a player window is
// opened with it, is laid out in the title bar as one bounded line; the window keeps it whole.
TEST_F(VideoPlayerWindow, AHugePageTitleIsLaidOutAsOneBoundedLine) {
    // One line is 13 characters with its break, so 5041 copies make 65533 characters, just under
    // 64 K.
    const QString huge = QStringLiteral("a page title\n").repeated(65536 / 13);
    // The fixture's own window goes first, leaving the one with the long title as the only player
    // window.
    for (const auto &w : PUIVideoPlayerWindow::playerWindows())
        w->performClose();
    window = PUIVideoPlayerWindow::initWithURL(QStringLiteral("http://media.example/other.mp4"), huge);
    auto titlebar = window->rootView()->titlebarView();
    EXPECT_EQ(window->title(), huge);
    auto shown = titlebar->titleRenderer()->attributedString();
    ASSERT_TRUE(shown);
    // The line breaks have turned into spaces, which joins the lines instead of cutting the title
    // at the first one.
    EXPECT_TRUE(shown->string().startsWith(QStringLiteral("a page title a page title")));
    EXPECT_LE(shown->string().size(), foundation::kMaximumLineLength + 1);
    EXPECT_FALSE(shown->string().contains(u'\n'));
    // One line, cut to the room between the traffic lights and the full-screen button.
    const Rect room = titlebar->titleFrame();
    EXPECT_GE(room.minX(), titlebar->trafficLights()->frame().maxX());
    EXPECT_LE(room.maxX(), titlebar->fullscreenButton()->frame().minX());
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());
    EXPECT_EQ(titlebar->titleRenderer()->frame(), room);
    // Laid out at the room's width, the text must be no taller than the room; a wrapped second
    // line would be.
    EXPECT_LE(titlebar->titleRenderer()->sizeConstrainedToSize(room.size).height, room.height());
}

struct StepCase {
    const char *name;
    double duration; // < 0: not known
    double position;
    double step;
    double expected;
};

// Combines the window fixture with the table, so each case starts from a new window and an empty
// list of seeks.
class VideoPlayerStepping : public VideoPlayerWindow, public ::testing::WithParamInterface<StepCase> {};

TEST_P(VideoPlayerStepping, SeeksToWholeSecondsWithinTheVideo) {
    const StepCase c = GetParam();
    player->setDuration(c.duration < 0 ? MediaTime::invalid() : MediaTime::fromSeconds(c.duration));
    // The step is counted from the time the bar shows; the player's own position is not set here.
    bar->setProgress(MediaTime::fromSeconds(c.position));
    root->stepVideoBySeconds(c.step);
    // Guards the next line, since taking the last element of an empty list is undefined.
    ASSERT_FALSE(player->seeks().empty());
    EXPECT_EQ(player->seeks().back(), c.expected);
    // The bar moves at once, without waiting for the next periodic update; this is what lets
    // repeated steps add up.
    EXPECT_EQ(bar->progress().seconds, c.expected);
}

// The target is kept between 0 and two seconds before the end, then cut to a whole second. 95 + 10
// is held at 98, 4.5 - 10 at 0, and 12.7 + 30 = 42.7 becomes 42. Without a known duration there is
// no upper limit to work with, and a step in either direction goes to 0.
INSTANTIATE_TEST_SUITE_P(Steps, VideoPlayerStepping,
                         ::testing::Values(StepCase{"NearTheEnd", 100, 95, 10, 98},
                                           StepCase{"BackPastTheStart", 100, 4.5, -10, 0},
                                           StepCase{"FractionDropped", 100, 12.7, 30, 42},
                                           StepCase{"DurationNotKnown", -1, 20, 10, 0},
                                           StepCase{"DurationNotKnownBack", -1, 20, -30, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VideoPlayerWindow, KeysActWithOrWithoutModifiers) {
    // Each step starts where the last one left the bar, so the expected values form a chain: 50,
    // 60, 70, 60, 90, 60. A duration of 100 keeps 90 below the limit near the end.
    player->setDuration(MediaTime::fromSeconds(100));
    bar->setProgress(MediaTime::fromSeconds(50));
    // A plain key goes to the root view as a key down, one with Ctrl as a key equivalent.
    key(*window, 124);
    EXPECT_EQ(player->seeks().back(), 60);
    key(*window, 124, Event::ShiftKeyMask | Event::AlternateKeyMask);
    EXPECT_EQ(player->seeks().back(), 70);
    key(*window, 123, Event::CommandKeyMask);
    EXPECT_EQ(player->seeks().back(), 60);
    key(*window, 126);
    EXPECT_EQ(player->seeks().back(), 90);
    key(*window, 125, Event::CommandKeyMask | Event::ShiftKeyMask);
    EXPECT_EQ(player->seeks().back(), 60);
    key(*window, 49);
    EXPECT_TRUE(player->isPaused());
    EXPECT_FALSE(bar->playButton()->playing());
    key(*window, 49, Event::CommandKeyMask);
    EXPECT_FALSE(player->isPaused());
    // A count is compared here because the last seek alone could not show an extra one to the same
    // second.
    const size_t seeks = player->seeks().size();
    key(*window, 0); // "a": not the player's
    EXPECT_EQ(player->seeks().size(), seeks);
}

TEST_F(VideoPlayerWindow, BarSeeksToWholeSecondsAndHoldsUpdatesWhileHeld) {
    // An odd duration puts the middle of the bar at 49.5, so the test sees that the fraction is
    // dropped.
    player->setDuration(MediaTime::fromSeconds(99));
    auto &p = *bar->progressView();
    const Point at = p.convertPointToView(Point(2 + 0.5 * (p.bounds().width() - 4), 15), nullptr);
    mouse(*window, EventType::LeftMouseDown, at);
    EXPECT_TRUE(root->seekingProgressView());
    // The press itself seeks the player, before any tick has passed.
    EXPECT_EQ(player->seeks().back(), 49); // floor(99 × 0.5)
    // Gives the periodic update a new position to show; while the bar is held it must not reach
    // the toolbar.
    player->setPosition(7);
    tick(1.0);
    EXPECT_EQ(bar->progress().seconds, 0); // the periodic update skipped
    mouse(*window, EventType::LeftMouseUp, at);
    EXPECT_FALSE(root->seekingProgressView());
    // The update after the release picks up the position again, so skipping did not stop the
    // updates for good.
    tick(1.0);
    EXPECT_EQ(bar->progress().seconds, 7);
}

TEST_F(VideoPlayerWindow, EndReturnsToTheStartPaused) {
    player->setDuration(MediaTime::fromSeconds(30));
    // Leaves the video ready to be played again from the start, with the button showing that it is
    // paused.
    player->playToEnd();
    EXPECT_EQ(player->seeks().back(), 0);
    EXPECT_TRUE(player->isPaused());
    EXPECT_FALSE(bar->playButton()->playing());
}

TEST_F(VideoPlayerWindow, SpinnerTurnsUntilTheFirstFrame) {
    EXPECT_TRUE(root->loadingIndicator()->isAnimating());
    player->showFirstFrame();
    EXPECT_FALSE(root->loadingIndicator()->isAnimating());
    // The first frame is also what puts a picture on the player view's layer.
    EXPECT_TRUE(root->playerView()->layer().contents());
    uitest::saveTestPicture(window->hostView()->renderImage());
}

TEST_F(VideoPlayerWindow, VolumeIsKeptInTheDefaults) {
    // Fresh: 1.0, and written.
    EXPECT_EQ(player->volume(), 1.0);
    EXPECT_EQ(foundation::UserDefaults::standard().doubleForKey(PUIVideoPlayerRootView::kVolumeKey), 1.0);
    // Calls the delegate method directly; the panel made here only fills the parameter and is not
    // the one in the window.
    root->volumePanelDidChangeVolume(*PUIVideoPlayerVolumePanel::create(), 0.25);
    EXPECT_EQ(player->volume(), 0.25);
    // A second window shows that the value went through the defaults: its own player and its own
    // bar start at 0.25.
    auto second = PUIVideoPlayerWindow::initWithURL(QStringLiteral("http://media.example/b.mp4"), {});
    EXPECT_EQ(players.made.back()->volume(), 0.25);
    EXPECT_EQ(second->rootView()->toolbarView()->volume(), 0.25);
    // Out of range is clamped; a value of the wrong kind reads as missing.
    PUIVideoPlayerRootView::setCachedVolume(3);
    EXPECT_EQ(PUIVideoPlayerRootView::cachedVolume(), 1.0);
    // Puts text where a number belongs. Reading it answers 1.0 and leaves 1.0 stored, as the last
    // check shows.
    foundation::UserDefaults::standard().setString(QStringLiteral("loud"),
                                                   PUIVideoPlayerRootView::kVolumeKey);
    EXPECT_EQ(PUIVideoPlayerRootView::cachedVolume(), 1.0);
    EXPECT_EQ(foundation::UserDefaults::standard().doubleForKey(PUIVideoPlayerRootView::kVolumeKey), 1.0);
}

// The pointer over the volume icon: the panel's picture rises above the bar with the
// knob in its slot, at full volume on top, at none just above the icon.
TEST_F(VideoPlayerWindow, HoveringTheVolumeIconShowsThePanelWithTheKnobInItsSlot) {
    // Shows the window and lets Qt handle the resulting events before the hover is sent.
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    windowinput::hover(*bar->volumeIconView());
    auto panel = bar->volumePanel();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->isHidden());
    const auto shot = [&] {
        window->hostView()->prepareForComposition();
        return window->hostView()->renderImage();
    };
    // Takes a point in a view's own coordinates, converts it to the window's and reads the picture
    // there, so the samples below follow the views if the layout moves.
    const auto at = [&](const QImage &image, const std::shared_ptr<toolkit::View> &view, Point p) {
        const Point w = view->convertPointToView(p, nullptr);
        return uitest::pixelUp(image, int(w.x), int(w.y));
    };
    // Plain mean of the three channels; the checks compare brightness with a margin, not exact
    // colours.
    const auto grey = [](const QColor &c) { return (c.red() + c.green() + c.blue()) / 3; };
    const Rect slot = panel->slotRect();
    QImage full = shot();
    // The panel's body beside the slot, its groove below the knob, the knob at the top.
    const QColor body = at(full, panel, Point(3, slot.midY()));
    // 20 points above the slot's bottom, which is clear of the knob while the volume is full.
    const QColor groove = at(full, panel, Point(slot.midX(), slot.minY() + 20));
    const QColor knob = at(full, panel, Point(slot.midX(), panel->knobView()->frame().midY()));
    EXPECT_GT(body.alpha(), 200);
    EXPECT_GT(grey(groove), grey(body) + 25) << "the slot is drawn";
    EXPECT_GT(grey(knob), 170) << "the knob is in its slot";
    // Exact geometry beside the pixel checks: the knob's top edge lies on the slot's top edge.
    EXPECT_EQ(panel->knobView()->frame().maxY(), slot.maxY());

    // Silent: the knob at the slot's bottom, the icon still shows under it.
    bar->setVolume(0);
    QImage silent = shot();
    // Both states side by side: full volume on the left, none on the right.
    QImage both(full.width() * 2, full.height(), full.format());
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&both);
        p.drawImage(0, 0, full);
        p.drawImage(full.width(), 0, silent);
    }
    uitest::saveTestPicture(both);
    EXPECT_EQ(panel->knobView()->frame().minY(), slot.minY());
    const Rect icon = bar->volumeIconView()->frame();
    // Both frames are compared in the bar's coordinates. The knob's bottom edge must lie within
    // one point of the icon's top edge, so it neither covers the icon nor floats above it.
    EXPECT_LE(panel->convertRectToView(panel->knobView()->frame(), bar.get()).minY(), icon.maxY() + 1);
    EXPECT_GE(panel->convertRectToView(panel->knobView()->frame(), bar.get()).minY(), icon.maxY() - 1);
    EXPECT_GT(grey(at(silent, bar->volumeIconView(), Point(3, 7))), 170) << "the icon's speaker";
    // The place near the slot's top where the knob was at full volume must now be clearly darker
    // than the knob, which shows that it moved in the picture and not just in its frame.
    EXPECT_LT(grey(at(silent, panel, Point(slot.midX(), slot.maxY() - 5))), grey(knob) - 60);
}

// The state changes as soon as the delay ends, while the alpha follows in an animation; that is
// why frames are run before the alpha is read.
TEST_F(VideoPlayerWindow, ControlsHideAfterASecondAndAfterThePointerLeaves) {
    EXPECT_FALSE(root->controlsHidden());
    // The opening delay is one second: nothing at 0.99, hidden at 1.01.
    tick(0.99);
    EXPECT_FALSE(root->controlsHidden());
    tick(0.02);
    EXPECT_TRUE(root->controlsHidden());
    uitest::runAnimationFrames(*clock, 0.25);
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(root->titlebarView()->alpha(), 0);

    // The pointer events go straight to the root view, so the test does not depend on where the
    // real pointer is.
    root->hostViewMouseMoved(*window->hostView(), Event(EventType::MouseMoved));
    EXPECT_FALSE(root->controlsHidden());
    uitest::runAnimationFrames(*clock, 0.25);
    EXPECT_EQ(bar->alpha(), 1);
    // Five times the opening delay; that delay must not be armed again by movement inside the
    // window.
    tick(5);
    EXPECT_FALSE(root->controlsHidden()); // stays while the pointer is in

    root->hostViewMouseExited(*window->hostView(), Event(EventType::MouseExited));
    // After leaving, the delay is 0.2 s, checked at 0.19 and 0.21.
    tick(0.19);
    EXPECT_FALSE(root->controlsHidden());
    tick(0.02);
    EXPECT_TRUE(root->controlsHidden());
}

TEST_F(VideoPlayerWindow, LeavingDuringADragOnTheBarKeepsTheControls) {
    root->hostViewMouseMoved(*window->hostView(), Event(EventType::MouseMoved));
    const Point at = bar->progressView()->convertPointToView(Point(50, 15), nullptr);
    mouse(*window, EventType::LeftMouseDown, at);
    // The pointer often leaves the window while the bar is dragged; hiding then would take away
    // the control being held. One second is well past the 0.2 s that would normally hide it.
    root->hostViewMouseExited(*window->hostView(), Event(EventType::MouseExited));
    tick(1);
    EXPECT_FALSE(root->controlsHidden());
    // Ends the drag, so that teardown does not close a window with the bar still held.
    mouse(*window, EventType::LeftMouseUp, at);
}

TEST_F(VideoPlayerWindow, FullScreenNeverShowsTheTitleBarAndHidesAfterTwoSeconds) {
    window->makeKeyAndOrderFront();
    window->toggleFullScreen();
    foundation::dispatch::drainForTests(0.2);
    // Some platforms refuse full screen; the limits below apply only to that state, so the test is
    // skipped there instead of failing.
    if (!window->isFullScreen()) GTEST_SKIP() << "this window system does not go full screen";
    // The alphas are read directly after this call, with no animation frames run in between, so
    // the change has to be immediate.
    root->setControlsHidden(false, false);
    EXPECT_EQ(root->titlebarView()->alpha(), 0);
    EXPECT_EQ(bar->alpha(), 1);
    // In full screen the delay is two seconds instead of one.
    tick(1.99);
    EXPECT_FALSE(root->controlsHidden());
    tick(0.02);
    EXPECT_TRUE(root->controlsHidden());
}

TEST_F(VideoPlayerWindow, ActionMenuCopiesAndSharesTheShortLink) {
    RecordingAppDelegate app;
    PUIApplicationDelegate::setCurrentDelegate(&app);
    setShortURL(QStringLiteral("http://t.pliro.example/abc"));
    // A known text on the clipboard, so a copy that did nothing cannot pass by accident.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    ASSERT_TRUE(menuItem(QStringLiteral("Copy Link")));
    EXPECT_EQ(menuItem(QStringLiteral("Copy Link"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    menuItem(QStringLiteral("Copy Link"))->trigger();
    // The queue is drained after each trigger, before its effect is looked at.
    foundation::dispatch::drainForTests(0.1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://t.pliro.example/abc"));

    menuItem(QStringLiteral("Share via Status"))->trigger();
    foundation::dispatch::drainForTests(0.1);
    ASSERT_EQ(app.composed.size(), 1u);
    // The link is followed by a space, so that typing can go on directly after it.
    EXPECT_EQ(app.composed[0], std::make_pair(0, QStringLiteral("http://t.pliro.example/abc ")));

    VideoLinkRecorder browser;
    // Takes over http links so that no real browser opens. It is removed again before the checks,
    // because the recorder dies with this test while Qt would keep pointing to it.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    menuItem(QStringLiteral("Open In Browser"))->trigger();
    foundation::dispatch::drainForTests(0.1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("http://t.pliro.example/abc")});

    // Ctrl+C as a key of the window does the same; an empty link copies nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    key(*window, 8, Event::CommandKeyMask, QStringLiteral("c"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://t.pliro.example/abc"));
    // With an empty link, copying must leave the clipboard alone instead of emptying it.
    setShortURL({});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(VideoPlayerWindow, WindowManagerCloseAndCloseButtonPauseAndUnlist) {
    auto second = PUIVideoPlayerWindow::initWithURL(QStringLiteral("http://media.example/b.mp4"), {});
    auto secondPlayer = players.made.back();
    ASSERT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 2u);
    // The window manager's close (Alt+F4) asks the window first.
    EXPECT_TRUE(window->windowShouldClose());
    EXPECT_TRUE(player->isPaused());
    ASSERT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 1u);
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows()[0], second);
    second->performClose();
    EXPECT_TRUE(secondPlayer->isPaused());
    EXPECT_TRUE(PUIVideoPlayerWindow::playerWindows().empty());
    // Both go on a later turn, and their players with them.
    std::weak_ptr<playback::FakePlayer> weak = secondPlayer;
    secondPlayer.reset();
    second.reset();
    players.made.clear();
    foundation::dispatch::drainForTests(0.2);
    EXPECT_TRUE(weak.expired());
}

} // namespace
