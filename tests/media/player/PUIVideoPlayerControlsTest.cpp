/*
 * Tests the video controls without a player: the toolbar, its progress bar, the volume panel and
 * the loading spinner. The fixture puts a toolbar in a borderless window, and synthetic mouse
 * events enter at the window, so hit testing and coordinate conversion are exercised too. One
 * recording delegate receives both seek and volume reports. Time comes from a virtual clock, which
 * drives the seek ticks and the animation. Expected numbers follow from a bar of 390 points with a
 * margin of 2 at either end, leaving 386 for the progress.
 */
#include "PUIVideoPlayerLoaderView.h"
#include "PUIVideoPlayerProgressView.h"
#include "PUIVideoPlayerProgressViewDelegate.h"
#include "PUIVideoPlayerToolbar.h"
#include "PUIVideoPlayerToolbarPlayButton.h"
#include "PUIVideoPlayerVolumePanel.h"
#include "PUIVideoPlayerVolumePanelDelegate.h"
#include "PUIView.h"
#include "PlayerTestSupport.h"

#include "Animator.h"

#include <gtest/gtest.h>

#include <cmath>

using foundation::Point;
using foundation::Rect;
using playback::MediaTime;
using playback::MediaTimeRange;
using toolkit::EventType;

using namespace playertest;

namespace {

// One row of the table below; the name also becomes the name of the generated test, so it may hold
// only letters, digits and underscores.
struct TimeCase {
    const char *name;
    MediaTime time;
    const char *text;
};

class ToolbarTimeText : public ::testing::TestWithParam<TimeCase> {};

// Seconds are cut, not rounded: 3725.4 is 1 hour, 2 minutes and 5 seconds, and 59.999 stays at 59.
// Times without a definite value, NaN included, read as zero.
TEST_P(ToolbarTimeText, ShowsWholeSecondsOfDefiniteTimesOnly) {
    EXPECT_EQ(PUIVideoPlayerToolbar::timeText(GetParam().time), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Times, ToolbarTimeText,
    ::testing::Values(TimeCase{"HourMinuteSecond", MediaTime::fromSeconds(3725.4), "01:02:05"},
                      TimeCase{"Zero", MediaTime::fromSeconds(0), "00:00:00"},
                      TimeCase{"JustUnderAMinute", MediaTime::fromSeconds(59.999), "00:00:59"},
                      TimeCase{"NotKnown", MediaTime::invalid(), "00:00:00"},
                      TimeCase{"Indefinite", MediaTime::indefiniteTime(), "00:00:00"},
                      TimeCase{"NotANumber", MediaTime::fromSeconds(std::nan("")), "00:00:00"}),
    [](const auto &info) { return std::string(info.param.name); });

// Counts the seek starts and finishes and keeps the reported values in order, so tests can check
// how often something was reported as well as what.
class RecordingDelegate : public PUIVideoPlayerProgressViewDelegate,
                          public PUIVideoPlayerVolumePanelDelegate {
public:
    void progressViewWillStartSeek(PUIVideoPlayerProgressView &) override { ++starts; }
    void progressViewDidSeekToProgress(PUIVideoPlayerProgressView &, double p) override {
        seeks.push_back(p);
    }
    void progressViewDidFinishSeek(PUIVideoPlayerProgressView &) override { ++finishes; }
    void volumePanelDidChangeVolume(PUIVideoPlayerVolumePanel &, double v) override { volumes.push_back(v); }
    int starts = 0, finishes = 0;
    std::vector<double> seeks, volumes;
};

class VideoControls : public ::testing::Test {
protected:
    // The clock is installed before any view exists, so that timers started by the controls run on
    // it.
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, 640, 200), toolkit::Window::Borderless);
        window->hostView()->resize(640, 200);
        root = std::make_shared<PUIView>(Rect(0, 0, 640, 200));
        root->setBackgroundColor(Qt::black);
        window->setRootView(root);
        bar = PUIVideoPlayerToolbar::create(Rect(0, 0, 640, 30));
        root->addSubview(bar);
        delegate = std::make_shared<RecordingDelegate>();
        bar->progressView()->setDelegate(delegate);
        bar->setVolumeDelegate(delegate);
        window->hostView()->prepareForComposition();
    }
    void TearDown() override {
        window->close();
        // Work queued by closing runs here, while the virtual clock is still installed.
        foundation::dispatch::drainForTests(1);
        foundation::Clock::install(nullptr);
    }
    // x of a fraction on the progress bar, in window coordinates.
    Point onBar(double fraction) const {
        const auto &p = bar->progressView();
        // The fraction is spread over the width less the two margins: 0.5 gives 2 + 193 = 195 in
        // the bar, half-way up its 30 points. Converting to a null view gives window coordinates,
        // which the mouse helper takes.
        return p->convertPointToView(Point(2 + fraction * (p->bounds().width() - 4), 15), nullptr);
    }
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PUIView> root;
    std::shared_ptr<PUIVideoPlayerToolbar> bar;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(VideoControls, LayoutFollowsTheBarWidth) {
    // These frames are for a bar 640 points wide. The progress bar's width of 390 is what the fill
    // and range tests below rely on.
    EXPECT_EQ(bar->playButton()->frame(), Rect(7, 0, 30, 30));
    EXPECT_EQ(bar->progressView()->frame(), Rect(106, 0, 390, 30));
    EXPECT_EQ(bar->actionButton()->frame(), Rect(568, 1, 30, 30));
    EXPECT_EQ(bar->volumeIconView()->frame().maxX(), 620);
    EXPECT_EQ(bar->leftTime(), QStringLiteral("00:00:00"));
    EXPECT_EQ(bar->rightTime(), QStringLiteral("00:00:00"));
}

TEST_F(VideoControls, ProgressBarShowsTheFractionOnlyForDefiniteTimes) {
    bar->setDuration(MediaTime::fromSeconds(200));
    bar->setProgress(MediaTime::fromSeconds(50));
    EXPECT_DOUBLE_EQ(bar->progressView()->progress(), 0.25);
    // A position past the end is held at 1 instead of giving 500 / 200 = 2.5.
    bar->setProgress(MediaTime::fromSeconds(500));
    EXPECT_DOUBLE_EQ(bar->progressView()->progress(), 1.0);
    // Changing the duration alone must recompute the fraction, since the progress of 500 s stays
    // set.
    bar->setDuration(MediaTime::indefiniteTime());
    EXPECT_EQ(bar->progressView()->progress(), 0);
    EXPECT_EQ(bar->rightTime(), QStringLiteral("00:00:00"));
    // Zero is a definite time, but dividing by it would give no usable fraction, so the bar shows
    // 0.
    bar->setDuration(MediaTime::fromSeconds(0));
    EXPECT_EQ(bar->progressView()->progress(), 0);
}

TEST_F(VideoControls, SeekCadenceReportsAtPressThenEveryTickWhileItChanges) {
    // A press reports at once, without waiting for a tick.
    mouse(*window, EventType::LeftMouseDown, onBar(0.5));
    ASSERT_EQ(delegate->starts, 1);
    ASSERT_EQ(delegate->seeks.size(), 1u);
    EXPECT_NEAR(delegate->seeks[0], 0.5, 1e-9);

    // Holding still reports nothing more.
    clock->advance(0.9);
    EXPECT_EQ(delegate->seeks.size(), 1u);

    // A drag reports on the next tick, once.
    mouse(*window, EventType::LeftMouseDragged, onBar(0.6));
    EXPECT_EQ(delegate->seeks.size(), 1u);
    clock->advance(0.3);
    ASSERT_EQ(delegate->seeks.size(), 2u);
    EXPECT_NEAR(delegate->seeks[1], 0.6, 1e-9);
    clock->advance(0.3);
    EXPECT_EQ(delegate->seeks.size(), 2u);

    // Past either end: 1 and 0, and the fill stays in the slot.
    mouse(*window, EventType::LeftMouseDragged, Point(2000, 15));
    clock->advance(0.3);
    EXPECT_EQ(delegate->seeks.back(), 1.0);
    // The slot ends 2 points before the right edge, at 388 of 390, however far the pointer has
    // gone.
    EXPECT_LE(bar->progressView()->fill().rect.maxX(), bar->progressView()->bounds().width() - 2);
    mouse(*window, EventType::LeftMouseDragged, Point(-300, 15));
    clock->advance(0.3);
    EXPECT_EQ(delegate->seeks.back(), 0.0);

    // Released between ticks: nothing more, the last report stands.
    mouse(*window, EventType::LeftMouseDragged, onBar(0.8));
    mouse(*window, EventType::LeftMouseUp, onBar(0.8));
    // The count is taken after the release, so the check that the last value is still 0.0 is what
    // shows that neither the drag to 0.8 nor the release was reported.
    const size_t reported = delegate->seeks.size();
    clock->advance(1.0);
    EXPECT_EQ(delegate->seeks.size(), reported);
    EXPECT_EQ(delegate->seeks.back(), 0.0);
    EXPECT_EQ(delegate->finishes, 1);
    EXPECT_FALSE(bar->progressView()->seeking());
}

TEST_F(VideoControls, PlayerUpdatesWaitWhileTheBarIsHeld) {
    bar->setDuration(MediaTime::fromSeconds(100));
    mouse(*window, EventType::LeftMouseDown, onBar(0.5));
    // Ignored while the button is down, so the knob does not jump away from the pointer. The value
    // is not replayed on release; the next update, below, brings the bar to 10 / 100.
    bar->setProgress(MediaTime::fromSeconds(10));
    EXPECT_NEAR(bar->progressView()->progress(), 0.5, 1e-9);
    mouse(*window, EventType::LeftMouseUp, onBar(0.5));
    bar->setProgress(MediaTime::fromSeconds(10));
    EXPECT_DOUBLE_EQ(bar->progressView()->progress(), 0.1);
}

TEST_F(VideoControls, FillIsCroppedUpToTwelvePointsAndStretchedBeyond) {
    auto &p = *bar->progressView();
    const double w = p.bounds().width() - 4; // 386
    // Dividing by the width turns points into a fraction. 12.5 points give a fill 12 wide, still
    // cropped; 13 points switch to the stretched picture; half a point gives no fill at all.
    p.setProgress(12.5 / w);
    EXPECT_EQ(p.fill().rect, Rect(2, 9, 12, 12));
    EXPECT_FALSE(p.fill().stretched);
    p.setProgress(13.0 / w);
    EXPECT_EQ(p.fill().rect.width(), 13);
    EXPECT_TRUE(p.fill().stretched);
    p.setProgress(0.5 / w);
    EXPECT_TRUE(p.fill().rect.isEmpty());
}

TEST_F(VideoControls, LoadedRangesStartAtTheLeftEnd) {
    bar->setDuration(MediaTime::fromSeconds(100));
    bar->setLoadedRanges({{MediaTime::fromSeconds(20), MediaTime::fromSeconds(30)},
                          {MediaTime::fromSeconds(70), MediaTime::fromSeconds(10)}});
    const auto &marked = bar->progressView()->markedRanges();
    // Each range is kept as a start (x) and a length (y), both as fractions of the duration: 20 s
    // and 30 s of 100 become 0.2 and 0.3.
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_DOUBLE_EQ(marked[0].x, 0.2);
    EXPECT_DOUBLE_EQ(marked[0].y, 0.3);
    const auto rects = bar->progressView()->markedRangeRects();
    const double w = 386;
    // The first range is drawn from the slot's left end although it starts at 0.2; only its end
    // counts, ceil(2 + 193) = 195, a width of 193. The second keeps its own start: floor(270.2 +
    // 2) = 272.
    EXPECT_EQ(rects[0].x(), 2);
    EXPECT_EQ(rects[0].width(), std::ceil(2 + 0.5 * w) - 2);
    EXPECT_EQ(rects[1].x(), std::floor(0.7 * w + 2));
    // Without a definite duration there are none.
    bar->setDuration(MediaTime::invalid());
    EXPECT_TRUE(bar->progressView()->markedRanges().empty());
}

TEST_F(VideoControls, VolumePanelComesOnHoverAndTakesHitsFourPointsAround) {
    // The panel does not exist until the pointer first reaches the icon.
    EXPECT_FALSE(bar->volumePanel());
    const Point icon = bar->volumeIconView()->convertPointToView(Point(3, 3), nullptr);
    mouse(*window, EventType::MouseMoved, icon);
    auto panel = bar->volumePanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->frame(), Rect(598, 2, 30, 138));

    // Above the bar and just outside the panel's left edge: still the panel.
    EXPECT_EQ(root->hitTest(Point(595, 100)), panel);
    EXPECT_NE(root->hitTest(Point(592, 100)), panel);
    // A point well inside the panel, but a bar faded out completely must not take the mouse, and
    // neither may its panel.
    bar->setAlpha(0);
    EXPECT_NE(root->hitTest(Point(610, 100)), panel);
    bar->setAlpha(1);

    // The band: the bottom reports 0 once, back up each new value.
    const Rect band = panel->bandRect();
    // The five positions run from near the top to below the band, a little further below, the
    // middle and above the top. The second one below is 0 again and is left out, so four reports
    // remain: the press, 0, 0.5 and 1.
    auto at = [&](double y) { return panel->convertPointToView(Point(15, y), nullptr); };
    mouse(*window, EventType::LeftMouseDown, at(band.maxY() - 10));
    mouse(*window, EventType::LeftMouseDragged, at(band.minY() - 5));
    mouse(*window, EventType::LeftMouseDragged, at(band.minY() - 8));
    mouse(*window, EventType::LeftMouseDragged, at(band.minY() + band.height() / 2));
    mouse(*window, EventType::LeftMouseDragged, at(band.maxY() + 20));
    EXPECT_FALSE(panel->isHidden()); // a drag past the panel keeps it
    mouse(*window, EventType::LeftMouseUp, at(band.maxY() + 20));
    ASSERT_EQ(delegate->volumes.size(), 4u);
    EXPECT_EQ(delegate->volumes[1], 0.0);
    EXPECT_DOUBLE_EQ(delegate->volumes[2], 0.5);
    EXPECT_EQ(delegate->volumes[3], 1.0);
    // At full volume the knob's top edge meets the top of the slot.
    EXPECT_EQ(panel->knobView()->frame().y(),
              panel->slotRect().y() + panel->slotRect().height() - panel->knobView()->frame().height());
}

TEST_F(VideoControls, RendersTheBar) {
    bar->setDuration(MediaTime::fromSeconds(3725.4));
    bar->setProgress(MediaTime::fromSeconds(1200));
    bar->setLoadedRanges({{MediaTime::fromSeconds(600), MediaTime::fromSeconds(1800)}});
    const QImage image = window->hostView()->renderImage();
    uitest::saveTestPicture(image);
    // The fill's blue at a third of the bar; the slot's dark beyond the loaded part.
    const Point fill = bar->progressView()->convertPointToView(Point(60, 15), nullptr);
    // 1200 of 3725.4 s is about 0.32, so the fill ends near x 126 and the sample at 60 lies well
    // inside it. The check asks for a clear lead of blue over red instead of an exact colour.
    const QColor c = uitest::pixelUp(image, int(fill.x), int(fill.y));
    EXPECT_GT(c.blue(), c.red() + 40);
}

TEST_F(VideoControls, LoaderSpinsInAWindowAndLeavesWithIt) {
    auto holder = std::make_shared<PUIView>(Rect(0, 50, 200, 100));
    root->addSubview(holder);
    auto loader = PUIVideoPlayerLoaderView::loaderView();
    EXPECT_EQ(loader->frame().size, foundation::Size(40, 40));
    // The holder is already in the window, so adding the loader is enough to start it.
    holder->addSubview(loader);
    EXPECT_TRUE(loader->isAnimating());
    // A turn of −2π every 0.4 s, cumulative: half a turn after 0.2 s, four turns later still turning.
    uitest::runAnimationFrames(*clock, 0.2);
    // Half a turn may come out of atan2 as plus or minus pi, hence the absolute value.
    EXPECT_NEAR(std::abs(std::atan2(loader->spinner()->layer().transform().b,
                                    loader->spinner()->layer().transform().a)),
                M_PI, 0.05);
    uitest::runAnimationFrames(*clock, 1.6);
    EXPECT_TRUE(loader->isAnimating());
    // Taking the holder away, not the loader itself, must still stop the spinner and detach it, so
    // no animation goes on outside a window.
    holder->removeFromSuperview();
    EXPECT_FALSE(loader->isAnimating());
    EXPECT_FALSE(loader->superview());
}

} // namespace
