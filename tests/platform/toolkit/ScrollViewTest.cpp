#include "ScrollView.h"
#include "ToolkitTestSupport.h"

#include <QPointF>

#include <cmath>
#include <limits>

using namespace toolkit;
using namespace toolkittest;
using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

Event scroll(double dy, uint32_t phase, uint32_t momentum = Event::PhaseNone) {
    Event e(EventType::ScrollWheel);
    e.setHasPreciseScrollingDeltas(true);
    e.setScrollingDelta(0, dy);
    e.setPhase(phase);
    e.setMomentumPhase(momentum);
    return e;
}

class ScrollViewTest : public VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        sv = std::make_shared<ScrollView>(Rect(0, 0, 200, 400));
        sv->setContentSize(Size(200, 1000));
        sv->scrollToTop(false);
    }
    std::shared_ptr<ScrollView> sv;
};

} // namespace

TEST_F(ScrollViewTest, OffsetConventionIsYUpFromTheContentOrigin) {
    // The top of the content shows at height − content height.
    EXPECT_EQ(sv->contentOffset(), Point(0, 400 - 1000));
    EXPECT_EQ(sv->contentView()->frame(), Rect(0, -600, 200, 1000));
    EXPECT_EQ(sv->visibleContentRect(), Rect(0, 600, 200, 400));
    const Rect range = sv->restingOffsetRange();
    EXPECT_DOUBLE_EQ(range.y(), -600); // top
    EXPECT_DOUBLE_EQ(range.maxY(), 0); // bottom
    // A top inset lets the content rest pulled down by it.
    sv->setContentInset(EdgeInsets(70, 0, 0, 0));
    EXPECT_DOUBLE_EQ(sv->restingOffsetRange().y(), -670);
    EXPECT_EQ(sv->clampedOffset(Point(0, -700)), Point(0, -670));
    // Content that fits rests at its top, wherever the offset is asked to go.
    sv->setContentInset(EdgeInsets());
    sv->setContentSize(Size(200, 100));
    EXPECT_EQ(sv->clampedOffset(Point(0, 0)), Point(0, 300));
    EXPECT_EQ(sv->clampedOffset(Point(0, 500)), Point(0, 300));
}

TEST_F(ScrollViewTest, NonFiniteOffsetsAreIgnoredAndChangesAreObservable) {
    std::vector<QPointF> seen;
    auto token = sv->observe(ScrollView::ContentOffsetKey,
                             [&](const QVariant &, const QVariant &now) { seen.push_back(now.toPointF()); });
    sv->setContentOffset(Point(0, std::numeric_limits<double>::quiet_NaN()));
    sv->setContentOffset(Point(std::numeric_limits<double>::infinity(), 0));
    EXPECT_EQ(sv->contentOffset(), Point(0, -600));
    EXPECT_TRUE(seen.empty());
    sv->setContentOffset(Point(0, -300));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QPointF(0, -300));
}

TEST_F(ScrollViewTest, WheelAwayFromTheUserShowsWhatLiesAbove) {
    sv->setContentOffset(Point(0, -300));
    sv->scrollWheel(scroll(50, Event::PhaseNone));
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -350);
    sv->scrollWheel(scroll(-80, Event::PhaseNone));
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -270);
    // Without phases the wheel stops at the edges.
    sv->scrollWheel(scroll(5000, Event::PhaseNone));
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -600);
}

TEST_F(ScrollViewTest, PullingPastTheTopIsElasticAndBouncesBackOnTheClock) {
    EXPECT_FALSE(sv->isDragging());
    sv->scrollWheel(scroll(0, Event::PhaseBegan));
    EXPECT_TRUE(sv->isDragging());
    sv->scrollWheel(scroll(100, Event::PhaseChanged));
    const double pulled = -600 - sv->contentOffset().y;
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 100); // resists
    sv->scrollWheel(scroll(100, Event::PhaseChanged));
    EXPECT_LT(-600 - sv->contentOffset().y - pulled, pulled); // ever stiffer
    std::vector<double> frames;
    auto token = sv->observe(ScrollView::ContentOffsetKey, [&](const QVariant &, const QVariant &now) {
        frames.push_back(now.toPointF().y());
    });
    sv->scrollWheel(scroll(0, Event::PhaseEnded));
    EXPECT_FALSE(sv->isDragging());
    for (int i = 0; i < 60; ++i)
        advance(1.0 / 60);
    EXPECT_EQ(sv->contentOffset(), Point(0, -600));
    ASSERT_GE(frames.size(), 5u);
    // Monotonic back to the top.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i], frames[i - 1]);
    EXPECT_FALSE(sv->isAnimatingOffset());
}

TEST_F(ScrollViewTest, ContentThatFitsBouncesOnlyWhenAskedTo) {
    sv->setContentSize(Size(200, 100));
    sv->scrollWheel(scroll(0, Event::PhaseBegan));
    sv->scrollWheel(scroll(60, Event::PhaseChanged));
    EXPECT_EQ(sv->contentOffset(), Point(0, 300));
    sv->scrollWheel(scroll(0, Event::PhaseEnded));
    sv->setAlwaysBounceVertical(true);
    sv->scrollWheel(scroll(0, Event::PhaseBegan));
    sv->scrollWheel(scroll(60, Event::PhaseChanged));
    EXPECT_LT(sv->contentOffset().y, 300);
    sv->scrollWheel(scroll(0, Event::PhaseEnded));
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(0, 300));
    // Never bouncing keeps the offset in the resting range.
    sv->setBounces(false);
    sv->scrollWheel(scroll(0, Event::PhaseBegan));
    sv->scrollWheel(scroll(60, Event::PhaseChanged));
    EXPECT_EQ(sv->contentOffset(), Point(0, 300));
}

TEST_F(ScrollViewTest, AnInsetOpenedDuringTheBounceMovesItsTarget) {
    sv->scrollWheel(scroll(0, Event::PhaseBegan));
    for (int i = 0; i < 10; ++i)
        sv->scrollWheel(scroll(60, Event::PhaseChanged));
    ASSERT_LT(sv->contentOffset().y, -680);
    sv->scrollWheel(scroll(0, Event::PhaseEnded));
    advance(1.0 / 60);
    sv->setContentInset(EdgeInsets(70, 0, 0, 0)); // a header held open
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(0, -670));
    sv->setContentInset(EdgeInsets());
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(0, -600));
}

TEST_F(ScrollViewTest, DraggingFollowsSynthesisedPhasesFromTheHost) {
    auto host = std::make_unique<HostView>();
    host->resize(200, 400);
    host->rootView()->addSubview(sv);
    std::vector<bool> dragging;
    auto token = sv->observe(ScrollView::ContentOffsetKey, [&](const QVariant &, const QVariant &) {
        dragging.push_back(sv->isDragging());
    });
    // Plain wheel events: a burst becomes began/changed, then an ended after the idle time-out.
    auto wheel = [&](double dy) {
        auto e = std::make_shared<Event>(EventType::ScrollWheel);
        e->setLocationInWindow(Point(100, 200));
        e->setHasPreciseScrollingDeltas(true);
        e->setScrollingDelta(0, dy);
        return e;
    };
    ScrollPhaseSynthesizer synth([&](const std::shared_ptr<Event> &e) { host->dispatchScroll(e); });
    synth.plainWheel(wheel(-30));
    synth.plainWheel(wheel(-30));
    EXPECT_TRUE(sv->isDragging());
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -540);
    clock->advance(1);
    EXPECT_FALSE(sv->isDragging());
    ASSERT_FALSE(dragging.empty());
    EXPECT_TRUE(dragging.front());
    EXPECT_FALSE(dragging.back()); // the release is observable
}

TEST_F(ScrollViewTest, AnimatedOffsetsAndResizeKeepTheTop) {
    sv->setContentOffset(Point(0, -200), true);
    EXPECT_TRUE(sv->isAnimatingOffset());
    advance(ScrollView::kBounceDuration / 2);
    EXPECT_GT(sv->contentOffset().y, -600);
    EXPECT_LT(sv->contentOffset().y, -200);
    advance(ScrollView::kBounceDuration);
    EXPECT_EQ(sv->contentOffset(), Point(0, -200));
    // y up: growing the view keeps the content's top part where the reader had it.
    sv->setFrame(Rect(0, 0, 200, 500));
    EXPECT_EQ(sv->contentOffset(), Point(0, -100));
    sv->scrollRectToVisible(Rect(0, 950, 200, 20), false);
    EXPECT_EQ(sv->contentOffset(), Point(0, -470)); // the rect's top at the view's top
}

TEST_F(ScrollViewTest, AScrollRunningWhileTheHeightChangesEndsAtTheSamePlaceFromTheTop) {
    // Aimed 300 points below the top while the view was 400 high...
    sv->setContentOffset(Point(0, -300), true);
    advance(ScrollView::kBounceDuration / 3);
    // ...then the view gets its real height (a first layout, a window resize).
    sv->setFrame(Rect(0, 0, 200, 700));
    advance(ScrollView::kBounceDuration);
    EXPECT_FALSE(sv->isAnimatingOffset());
    EXPECT_EQ(sv->contentOffset(), Point(0, 0)); // 300 below the top: 1000 - 700 - 300
    // From no height at all, and a place past what the new height can show: the end.
    auto bare = std::make_shared<ScrollView>(Rect(0, 0, 200, 0));
    bare->setContentSize(Size(200, 1000));
    bare->setContentOffset(Point(0, -100), true); // 900 below the top in no height
    advance(0.01);
    bare->setFrame(Rect(0, 0, 200, 400));
    advance(ScrollView::kBounceDuration);
    EXPECT_EQ(bare->contentOffset(), Point(0, 0));
}

TEST_F(ScrollViewTest, AGestureWhoseFirstViewLeftTheWindowStillEndsInTheScrollView) {
    auto host = std::make_unique<HostView>();
    host->resize(200, 400);
    host->rootView()->addSubview(sv);
    // A row under the pointer that passes wheel events on to its scroll view.
    auto row = std::make_shared<View>(Rect(0, 0, 200, 1000));
    sv->contentView()->addSubview(row);
    auto wheel = [&](uint32_t phase, double dy) {
        auto e = std::make_shared<Event>(EventType::ScrollWheel);
        e->setLocationInWindow(Point(100, 200));
        e->setHasPreciseScrollingDeltas(true);
        e->setScrollingDelta(0, dy);
        e->setPhase(phase);
        return e;
    };
    host->dispatchScroll(wheel(Event::PhaseBegan, -30));
    ASSERT_TRUE(sv->isDragging());
    row->removeFromSuperview(); // scrolled out of view and reused elsewhere
    host->dispatchScroll(wheel(Event::PhaseEnded, 0));
    EXPECT_FALSE(sv->isDragging());
}
