/*
 * Drives a table's pull-to-refresh header with made-up scroll events and a virtual clock, and also
 * covers reloads, selection keys and long scrolls. Dragging moves the content, its offset switches
 * the header between Idle and Armed, and a release while Armed makes it Loading, calls the
 * delegate once and holds a top inset until finishedLoadingNewer closes it. Events go straight to
 * the table or, as Qt wheel events, through the window's host view. Animations and delayed work
 * progress only when a test advances the clock.
 */
#include "KQPullToRefreshTableView.h"
#include "Animator.h"
#include "Clock.h"
#include "HostView.h"
#include "KQPullDownView.h"
#include "KQPullDownViewDelegate.h"
#include "ListTestSupport.h"
#include "PUIAsyncDrawingView.h"
#include "PUITableViewAdditions.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

using foundation::Rect;
using listtest::pulledBy;
using listtest::rawPullFor;
using listtest::scrollEvent;
using toolkit::Event;
using toolkit::IndexPath;

namespace {

// Counts the refresh calls instead of setting a flag, so that a second call for the same pull is
// noticed.
class Refresher : public KQPullDownViewDelegate {
public:
    int refreshes = 0;
    void pullToRefreshViewShouldRefresh(KQPullDownView &) override { ++refreshes; }
};

class PullToRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock goes in first, so that whatever the window and table schedule is timed
        // by it.
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(0, 0, 400, 600));
        window->orderFront();
        table = std::make_shared<KQPullToRefreshTableView>(Rect(0, 0, 400, 600), 1);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->rootView()->addSubview(table);
        // The header exists only while this delegate is set; without it pullView() is null.
        table->setPullDownViewDelegate(refresher);
        table->reloadData();
        // Long enough for the 10 ms pause in background drawing after the reload to end, so tests
        // start with it switched on.
        advance(0.05);
    }
    // The window's remaining animations run out on the virtual clock before that clock is taken
    // away.
    void TearDown() override {
        window->close();
        advance(1);
        foundation::Clock::install(nullptr);
    }
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    // Drags the content down so that it shows `shown` points pulled, and holds it there.
    void dragTo(double shown) {
        // The content resists being pulled, so the shown distance differs from the wheel distance.
        // The event carries the difference between the raw pulls for the target and for the
        // present position; going from 90 shown to 40 gives a negative delta that pushes the
        // content back.
        const double raw = rawPullFor(*table, shown) - rawPullFor(*table, pulledBy(*table));
        table->scrollWheel(*scrollEvent(table->isDragging() ? Event::PhaseChanged : Event::PhaseBegan, raw));
    }
    // Ends the drag without moving the content, so the state at release is the one the last dragTo
    // left.
    void release() { table->scrollWheel(*scrollEvent(Event::PhaseEnded, 0)); }
    std::shared_ptr<KQPullDownView> pull() const { return table->pullView(); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<listtest::Rows> rows = std::make_shared<listtest::Rows>();
    std::shared_ptr<Refresher> refresher = std::make_shared<Refresher>();
    std::shared_ptr<KQPullToRefreshTableView> table;
};

TEST_F(PullToRefreshTest, ReleasePastEightyPointsLoadsOnceAndFinishingClosesTheHeader) {
    ASSERT_TRUE(pull());
    EXPECT_EQ(table->pullDownView(), pull());
    EXPECT_EQ(pull()->frame(), Rect(0, table->contentSize().height, 400, 600));

    // One point short of the threshold of 80: the header stays Idle, and a release only lets the
    // content spring back to 0.
    dragTo(79);
    EXPECT_NEAR(pulledBy(*table), 79, 0.01);
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
    release();
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
    advance(1);
    EXPECT_EQ(refresher->refreshes, 0);
    EXPECT_NEAR(pulledBy(*table), 0, 0.01);

    dragTo(81);
    EXPECT_EQ(pull()->state(), KQPullDownView::Armed);
    // Outlasts the 0.1 s turn of the arrow, so the angle and opacities below are final values.
    advance(0.2);
    EXPECT_DOUBLE_EQ(pull()->presentedArrowAngle(), M_PI);
    EXPECT_DOUBLE_EQ(pull()->refreshImage()->opacity(), 1);
    EXPECT_DOUBLE_EQ(pull()->arrowImage()->opacity(), 0);
    release();
    EXPECT_EQ(pull()->state(), KQPullDownView::Loading);
    EXPECT_EQ(refresher->refreshes, 1);
    // The inset is set at the release itself, before the bounce has moved the content to it.
    EXPECT_EQ(table->contentInset().top, 70);
    EXPECT_TRUE(pull()->activityView()->isAnimating());
    advance(1);
    EXPECT_EQ(refresher->refreshes, 1);     // the bounce's offset changes refresh nothing more
    EXPECT_NEAR(pulledBy(*table), 70, 0.5); // the header stays open above the first row
    uitest::saveTestPicture(window->hostView()->renderImage());

    table->finishedLoadingNewer();
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
    // The inset closes at once too, while the content needs the following 0.3 s to slide back over
    // the header.
    EXPECT_EQ(table->contentInset().top, 0);
    advance(0.3);
    EXPECT_NEAR(pulledBy(*table), 0, 1);
    EXPECT_FALSE(pull()->activityView()->isAnimating());
    table->finishedLoadingNewer(); // not loading: nothing
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
}

TEST_F(PullToRefreshTest, DraggingBackUnderTheThresholdDisarms) {
    dragTo(90);
    EXPECT_EQ(pull()->state(), KQPullDownView::Armed);
    // Arming is not final: the state follows each change of offset, and only its value at the
    // release counts.
    dragTo(40);
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
    release();
    advance(1);
    EXPECT_EQ(refresher->refreshes, 0);
    EXPECT_EQ(pull()->state(), KQPullDownView::Idle);
}

TEST_F(PullToRefreshTest, WhileLoadingTheTopInsetFollowsTheDragWithinZeroAndSeventy) {
    dragTo(100);
    release();
    advance(1);
    ASSERT_EQ(pull()->state(), KQPullDownView::Loading);
    // Pull further down, then push the content up past its top, in small steps.
    table->scrollWheel(*scrollEvent(Event::PhaseBegan, 0));
    // Both start at the opposite end of the range, so reaching 70 and 0 below proves that the drag
    // touched both limits.
    double highest = 0, lowest = 70;
    // 40 steps of 6 pull 240 points down, then 80 steps push 480 back, ending well past the top.
    for (int i = 0; i < 120; ++i) {
        table->scrollWheel(*scrollEvent(Event::PhaseChanged, i < 40 ? 6 : -6));
        const double pulled = pulledBy(*table);
        // The inset equals the visible part of the header, limited to its open height: pulled by
        // 45 gives 45, by 120 gives 70, by -10 gives 0. A fixed 70 would leave a gap when the
        // content is pushed up.
        const double expected = pulled <= 0 ? 0 : pulled < 70 ? pulled : 70;
        ASSERT_NEAR(table->contentInset().top, expected, 1e-9) << i;
        highest = std::max(highest, table->contentInset().top);
        lowest = std::min(lowest, table->contentInset().top);
    }
    EXPECT_EQ(highest, 70);
    EXPECT_EQ(lowest, 0);
    EXPECT_LT(pulledBy(*table), 0); // the content was pushed up past its top
    release();
    // Releasing again during a load starts no second refresh.
    EXPECT_EQ(refresher->refreshes, 1);
}

TEST_F(PullToRefreshTest, TheArrowTurnsByItsAngleAndNeverShrinks) {
    dragTo(85);
    advance(0.05); // half of the 0.1 s turn
    const double mid = pull()->presentedArrowAngle();
    // The angle runs from 2π down to π, so midway it is near 1.5π. The margins of 0.2 leave room
    // for easing while ruling out both ends.
    EXPECT_GT(mid, M_PI + 0.2);
    EXPECT_LT(mid, 2 * M_PI - 0.2);
    // The determinant is the factor by which area changes. Blending the matrices of a half turn
    // instead of the angle would give (1 + -1) / 2 = 0 midway, and the arrow would shrink to
    // nothing.
    const toolkit::Transform t = pull()->arrowImage()->transform();
    EXPECT_NEAR(t.a * t.d - t.b * t.c, 1.0, 1e-9); // a rotation: the picture keeps its size
    dragTo(30);
    advance(0.2);
    EXPECT_DOUBLE_EQ(pull()->presentedArrowAngle(), 2 * M_PI);
}

TEST_F(PullToRefreshTest, WheelBurstsThroughTheHostRefreshOnceWithAndWithoutPhases) {
    auto *host = window->hostView();
    const QPointF at(200, 300);
    // A touchpad with phases: pixel deltas.
    {
        // The begin event carries no distance; it only tells the host that a drag has started.
        QWheelEvent begin(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin,
                          false);
        QApplication::sendEvent(host, &begin);
        // 12 moves of 30 pixels make 360 of raw pull, enough to show more than 80 points despite
        // the resistance.
        for (int i = 0; i < 12; ++i) {
            QWheelEvent move(at, at, QPoint(0, 30), QPoint(0, 90), Qt::NoButton, Qt::NoModifier,
                             Qt::ScrollUpdate, false);
            QApplication::sendEvent(host, &move);
        }
        EXPECT_EQ(pull()->state(), KQPullDownView::Armed);
        QWheelEvent end(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd,
                        false);
        QApplication::sendEvent(host, &end);
        // Checked before the clock moves: an explicit end phase refreshes straight away, unlike
        // the plain wheel below.
        EXPECT_EQ(refresher->refreshes, 1);
        // The bounce settles and the first load is finished, so the second burst starts from a
        // closed, Idle header.
        advance(1);
        table->finishedLoadingNewer();
        advance(1);
    }
    // A plain wheel: a burst whose end the host synthesises 0.15 s after the last notch.
    for (int i = 0; i < 8; ++i) {
        // Without a phase or pixel deltas, a notch of 120 counts as one line step of 40 points, so
        // eight make 320 of raw pull.
        QWheelEvent notch(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(host, &notch);
    }
    // The burst has armed the header but not refreshed, as the host cannot know yet whether
    // another notch will follow.
    EXPECT_EQ(pull()->state(), KQPullDownView::Armed);
    EXPECT_EQ(refresher->refreshes, 1);
    // Passes the 0.15 s after which the host ends the burst, and that end acts as the release.
    advance(0.2);
    EXPECT_EQ(refresher->refreshes, 2);
    EXPECT_EQ(pull()->state(), KQPullDownView::Loading);
    uitest::saveTestPicture(host->renderImage());
}

TEST_F(PullToRefreshTest, ADragBegunBelowTheTopArmsOncePulledPastIt) {
    // Scrolled 200 points down, one touchpad drag up to the top and on past it.
    table->setContentOffset(foundation::Point(0, table->contentOffset().y + 200));
    advance(0.05);
    // A negative pull means that the content is scrolled below its top.
    ASSERT_NEAR(pulledBy(*table), -200, 0.01);
    auto *host = window->hostView();
    const QPointF at(200, 300);
    QWheelEvent begin(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin,
                      false);
    QApplication::sendEvent(host, &begin);
    // Set if any step shows more than 80 points without arming, which a check of the final state
    // alone would miss.
    bool passedTheTopUnarmed = false;
    // The limit of 200 points ends the loop if the header never arms, so the test fails instead of
    // running on.
    while (pull()->state() != KQPullDownView::Armed && pulledBy(*table) < 200) {
        QWheelEvent move(at, at, QPoint(0, 30), QPoint(0, 90), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate,
                         false);
        QApplication::sendEvent(host, &move);
        if (pulledBy(*table) > 80 && pull()->state() != KQPullDownView::Armed) passedTheTopUnarmed = true;
    }
    EXPECT_FALSE(passedTheTopUnarmed);
    EXPECT_EQ(pull()->state(), KQPullDownView::Armed);
    EXPECT_GT(pulledBy(*table), 80);
    QWheelEvent end(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd, false);
    QApplication::sendEvent(host, &end);
    EXPECT_EQ(pull()->state(), KQPullDownView::Loading);
    advance(1);
    EXPECT_EQ(refresher->refreshes, 1);
}

TEST_F(PullToRefreshTest, WithoutADelegateTheViewGoesAndPullingDoesNothing) {
    // Removing the delegate removes the header with it, so the 120-point pull below is an ordinary
    // bounce with no inset.
    table->setPullDownViewDelegate(nullptr);
    EXPECT_FALSE(table->pullView());
    EXPECT_FALSE(table->pullDownView());
    dragTo(120);
    release();
    advance(1);
    EXPECT_EQ(refresher->refreshes, 0);
    EXPECT_EQ(table->contentInset().top, 0);
    table->finishedLoadingNewer(); // no view: nothing
}

// Rows shown by any reload draw on the main thread: background drawing is off
// from the reload until 10 ms after the last one.
TEST_F(PullToRefreshTest, EveryKindOfReloadPausesBackgroundDrawingForTenMilliseconds) {
    const std::vector<std::pair<const char *, std::function<void()>>> reloads = {
        {"reloadData", [&] { table->reloadData(); }},
        {"maintaining", [&] { table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 3), 10); }},
        {"push", [&] { PUITableViewAdditions::pushNewRowsWithCount(*table, 0); }},
        {"append", [&] { PUITableViewAdditions::appendNewRows(*table); }},
        {"keepInTop", [&] { PUITableViewAdditions::reloadAndKeepInTop(*table); }},
        {"width change",
         [&, width = 380.0]() mutable {
             // Only a different width causes a reload, so the width alternates: the table starts
             // at 400, the first call sets 380 and the second 400 again.
             table->setFrame(Rect(0, 0, width, 600));
             width = width == 380 ? 400 : 380;
             table->layoutIfNeeded();
         }},
    };
    for (const auto &[name, reload] : reloads) {
        // Each kind must start with background drawing on, or the check after its reload would
        // pass without it doing anything.
        ASSERT_TRUE(PUIAsyncDrawingView::asyncDrawingEnabled()) << name;
        reload();
        EXPECT_FALSE(PUIAsyncDrawingView::asyncDrawingEnabled()) << name;
        clock->advance(0.006);
        reload(); // a second reload keeps the window open for its own 10 ms
        // At 12 ms the first reload's 10 ms are over, but the second came at 6 ms and holds
        // drawing off until 16 ms. The next step reaches 17 ms, where it must be on again.
        clock->advance(0.006);
        EXPECT_FALSE(PUIAsyncDrawingView::asyncDrawingEnabled()) << name;
        clock->advance(0.005);
        EXPECT_TRUE(PUIAsyncDrawingView::asyncDrawingEnabled()) << name;
    }
}

TEST_F(PullToRefreshTest, KeysSelectWithAnimationOnlyWhileHandled) {
    // Sends one key press straight to the table and returns whether the table handled it.
    auto key = [&](const QString &chars, uint64_t flags) {
        toolkit::Event e(toolkit::EventType::KeyDown);
        e.setCharactersIgnoringModifiers(chars);
        e.setCharacters(chars);
        e.setModifierFlags(flags);
        return table->performKeyAction(e);
    };
    const QString up = QString(QChar(Event::UpArrowFunctionKey));
    // With nothing selected, the first press picks row 0; two more reach row 2, and k steps back
    // to row 1.
    EXPECT_TRUE(key(QStringLiteral("j"), 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
    EXPECT_TRUE(key(QStringLiteral("j"), 0));
    EXPECT_TRUE(key(QStringLiteral("j"), 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));
    EXPECT_TRUE(key(QStringLiteral("k"), 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
    // Handling a key turns selection animation on only for its duration, so that later selections
    // are not animated as well.
    EXPECT_FALSE(table->animatesSelection());
    EXPECT_FALSE(key(QStringLiteral("x"), 0));

    // Moves away from the top, so the check below shows that Command with the up arrow scrolls as
    // well as selects. The clamp keeps the offset within range if there are fewer than 900 points
    // of rows.
    table->setContentOffset(table->clampedOffset(foundation::Point(0, table->contentOffset().y + 900)));
    EXPECT_TRUE(key(up, Event::CommandKeyMask));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
    advance(1); // the scroll to the top is animated
    EXPECT_NEAR(listtest::topBelowViewTop(*table, IndexPath(0, 0)), 0, 0.01);
    EXPECT_TRUE(key(up, 0)); // the toolkit's own: stays at the first row
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));

    // Empty table: handled, nothing selected.
    rows->counts = {};
    table->reloadData();
    EXPECT_TRUE(key(up, Event::CommandKeyMask));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The first section is empty and the second has one row. The key aims at the first row of the
    // first section, so it is handled but does not move on to the second.
    rows->counts = {0, 1};
    table->reloadData();
    EXPECT_TRUE(key(up, Event::CommandKeyMask));
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

} // namespace

TEST_F(PullToRefreshTest, WheelEventsThroughTheHostScrollALongTableToItsEnd) {
    rows->counts = {400, 1}; // 32,080 pt of rows
    table->reloadData();
    auto *host = window->hostView();
    const QPointF at(200, 300);
    // Distances are measured from the resting top, whose offset need not be zero.
    const double top = table->topOffset().y;
    // One long burst of plain notches (40 pt each), then phased touchpad moves.
    for (int i = 0; i < 200; ++i) {
        QWheelEvent notch(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(host, &notch);
        // Drawing after each notch makes the table lay out rows all along the way, not just where
        // the scroll ends.
        host->renderImage();
    }
    // 200 notches of 40 points must add up to exactly 8000: no event is lost, merged or
    // accelerated.
    EXPECT_DOUBLE_EQ(table->contentOffset().y - top, 200 * toolkit::ScrollView::kLineScrollStep);
    // Lets the host end the wheel burst first, so that the touchpad drag starts as a gesture of
    // its own.
    advance(0.2);
    QWheelEvent begin(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin,
                      false);
    QApplication::sendEvent(host, &begin);
    // About 24,000 points remain at most, or some 800 moves of 30. The cap of 2000 only stops the
    // loop if the table gets stuck before its end.
    for (int i = 0; i < 2000 && table->contentOffset().y < table->restingOffsetRange().maxY(); ++i) {
        QWheelEvent move(at, at, QPoint(0, -30), QPoint(0, -90), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
        QApplication::sendEvent(host, &move);
        host->renderImage();
    }
    QWheelEvent end(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd, false);
    QApplication::sendEvent(host, &end);
    advance(1);
    // Any overshoot past the end must have bounced back within the second, leaving the offset
    // exactly at the limit.
    EXPECT_EQ(table->contentOffset().y, table->restingOffsetRange().maxY()); // at the loading row
    // A cell for the single row of the second section shows that layout kept up as far as the last
    // row.
    EXPECT_TRUE(table->cellForRow(IndexPath(1, 0)));
}
