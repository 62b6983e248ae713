/*
 * Drives the segmented control with mouse events in a small window and checks where its knob
 * stands and which choices its delegate hears of. The knob slides on a virtual clock, and a choice
 * is reported once the slide of 0.2 s has ended, so the tests advance the time to just before and
 * just after that moment. The delegate's answers are plain fields that a test changes and then
 * brings in by a redraw or a new selection.
 */
#include "PUIToolbarSegmentedControl.h"

#include "Animator.h"
#include "Clock.h"
#include "HostView.h"
#include "StringDrawing.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QTest>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

class Segments : public foundation::Object, public PUIToolbarSegmentedControlDelegate {
public:
    int64_t count = 3;
    std::map<int64_t, int64_t> unread;
    std::vector<int64_t> chosen;
    std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) override {
        return count;
    }
    std::optional<QString> segmentedControlTitleForRow(PUIToolbarSegmentedControl &, int64_t i) override {
        static const QStringList names = {QStringLiteral("All"), QStringLiteral("Mine"),
                                          QStringLiteral("Mutual")};
        return i < names.size() ? names[int(i)] : QString::number(i);
    }
    std::optional<int64_t> segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &,
                                                             int64_t i) override {
        // Asking count() first keeps operator[] from adding a zero entry for an index that is only
        // looked up.
        return unread.count(i) ? unread[i] : 0;
    }
    void segmentedControlDidSelectSegmentAtIndex(PUIToolbarSegmentedControl &, int64_t i) override {
        chosen.push_back(i);
    }
};

// Only the number of segments: no titles, no counts, no selection.
class CountOnly : public foundation::Object, public PUIToolbarSegmentedControlDelegate {
public:
    std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) override {
        return 2;
    }
};

// A 160 × 24 control in a key window.
class SegmentedTest : public ::testing::Test {
protected:
    // The virtual clock goes in before the window and the control exist, so nothing here starts on
    // real time. Activation is reported by hand because the titles look different in an inactive
    // window.
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, 300, 36));
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        control = std::make_shared<PUIToolbarSegmentedControl>(Rect(70, 6, 160, 24));
        segments = std::make_shared<Segments>();
        control->setDelegate(segments);
        window->rootView()->addSubview(control);
        settle();
    }
    // The window goes first, then the work still in the queue runs while the virtual clock is
    // installed, and the clock is taken out last.
    void TearDown() override {
        window.reset();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // The animator has to see the advanced time before the layout picks up what it moved. With 0
    // seconds the time stands still, but a pending layout is still done.
    void settle(double seconds = 0) {
        if (seconds > 0) clock->advance(seconds);
        toolkit::Animator::shared().tick();
        window->hostView()->prepareForComposition();
    }
    // A point of the control in the host widget's coordinates.
    QPoint qt(double x, double y = 12) const {
        // The window is 36 points high and counts y upwards, the host widget downwards. The
        // control's point (20, 12) is (90, 18) in the window, and 36 - 18 gives (90, 18) in the
        // widget too.
        const Point p = control->convertPointToView(Point(x, y), nullptr);
        return QPoint(int(std::floor(p.x)), int(36 - p.y));
    }
    void click(double x) { QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, qt(x)); }
    void drag(double from, double to) {
        QTest::mousePress(window->hostView(), Qt::LeftButton, {}, qt(from));
        QTest::mouseMove(window->hostView(), qt((from + to) / 2));
        QTest::mouseMove(window->hostView(), qt(to));
        QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, qt(to));
    }
    QImage picture() { return window->hostView()->renderImage(); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PUIToolbarSegmentedControl> control;
    std::shared_ptr<Segments> segments;
};

TEST_F(SegmentedTest, ThreeSegmentsOn160PointsAndAClickOnTheTrack) {
    EXPECT_EQ(control->titleCount(), 3);
    // 160 / 3 is cut to 53, so segment 2 starts at 106 and ends at 159, one point short of the
    // track. Index 9 would start at 477 and is held at 160 - 53 = 107.
    EXPECT_EQ(control->knobFrameWithIndex(2), Rect(106, 1, 53, 23));
    EXPECT_EQ(control->knobFrameWithIndex(9), Rect(107, 1, 53, 23)); // kept on the track
    EXPECT_EQ(control->knobFrameWithIndex(0), Rect(0, 1, 53, 23));
    EXPECT_EQ(control->knob()->frame(), Rect(0, 1, 53, 23));
    EXPECT_EQ(control->knob()->title(), QStringLiteral("All"));
    // A click right of the last whole segment chooses the last one, once the knob has moved.
    click(159);
    settle(0.1);
    EXPECT_TRUE(segments->chosen.empty());
    settle(0.11);
    EXPECT_EQ(segments->chosen, std::vector<int64_t>{2});
    EXPECT_EQ(control->knob()->frame(), Rect(106, 1, 53, 23));
    EXPECT_EQ(control->knobIndex(), 2);
    EXPECT_EQ(control->knob()->title(), QStringLiteral("Mutual"));
    // A release off the control chooses nothing.
    QTest::mousePress(window->hostView(), Qt::LeftButton, {}, qt(20));
    QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, qt(-20));
    settle(0.3);
    EXPECT_EQ(segments->chosen, std::vector<int64_t>{2});
    // The program's own choice is not reported.
    control->setSelectedSegment(1);
    settle(0.3);
    EXPECT_EQ(control->knob()->frame(), Rect(53, 1, 53, 23));
    EXPECT_EQ(segments->chosen, std::vector<int64_t>{2});
    uitest::saveTestPicture(picture());
}

TEST_F(SegmentedTest, DragsSnapToTheNearestSegment) {
    // Knob centre from 26.5 to 66.5: over segment 1, snapped to x 53 after 0.2 s.
    QTest::mousePress(window->hostView(), Qt::LeftButton, {}, qt(20));
    QTest::mouseMove(window->hostView(), qt(60));
    EXPECT_EQ(control->knob()->frame().minX(), 40);
    EXPECT_EQ(control->knob()->title(), QStringLiteral("Mine")); // the title follows the centre
    QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, qt(60));
    settle(0.1);
    EXPECT_TRUE(segments->chosen.empty());
    settle(0.11);
    EXPECT_EQ(segments->chosen, std::vector<int64_t>{1});
    EXPECT_EQ(control->knob()->frame(), Rect(53, 1, 53, 23));
    // A drag that ends exactly on a segment reports at once; dragging past the end stops there.
    drag(60, 113);
    // The knob stood at 53, and 53 points of drag put it on 106, exactly where segment 2 starts.
    // No slide is left to wait for, so the choice is there without settle().
    EXPECT_EQ(segments->chosen, (std::vector<int64_t>{1, 2}));
    QTest::mousePress(window->hostView(), Qt::LeftButton, {}, qt(120));
    // The pointer asks for 280 points more, but the knob stops at 107 and later slides back one
    // point to 106. Segment 2 was already chosen and is still reported again.
    QTest::mouseMove(window->hostView(), qt(400));
    EXPECT_EQ(control->knob()->frame().minX(), 107); // kept on the track
    QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, qt(400));
    settle(0.3);
    EXPECT_EQ(control->knob()->frame(), Rect(106, 1, 53, 23));
    EXPECT_EQ(segments->chosen, (std::vector<int64_t>{1, 2, 2}));
    uitest::saveTestPicture(picture());
}

TEST_F(SegmentedTest, AClickOnTheKnobTogglesOnlyTwoSegments) {
    click(20); // on the knob, three segments: nothing
    settle(0.3);
    EXPECT_TRUE(segments->chosen.empty());
    segments->count = 2;
    // Selecting makes the control ask for the count again. The knob has its new width of 160 / 2 =
    // 80 at once, without settle().
    control->setSelectedSegment(0);
    EXPECT_EQ(control->knob()->frame(), Rect(0, 1, 80, 23));
    click(40);
    settle(0.21);
    EXPECT_EQ(segments->chosen, std::vector<int64_t>{1});
    EXPECT_EQ(control->knob()->frame(), Rect(80, 1, 80, 23));
    // The knob now covers 80 to 160, so this click is on the knob as well and toggles back to 0.
    click(120);
    settle(0.21);
    EXPECT_EQ(segments->chosen, (std::vector<int64_t>{1, 0}));
    uitest::saveTestPicture(picture());
}

TEST_F(SegmentedTest, UnderOnePointPerSegmentOnlyTheTrackShows) {
    // 161 is the first count that gives a segment less than one of the 160 points; 0 segments are
    // treated the same way.
    for (int64_t count : {int64_t(0), int64_t(161)}) {
        SCOPED_TRACE(count);
        segments->count = count;
        segments->chosen.clear();
        control->setNeedsDisplay();
        settle();
        EXPECT_TRUE(control->knob()->isHidden());
        click(10);
        drag(10, 100);
        settle(0.3);
        EXPECT_TRUE(segments->chosen.empty());
        EXPECT_EQ(control->updateKnob(), 0);
        uitest::saveTestPicture(picture());
    }
    // Enough room again brings the knob back.
    segments->count = 3;
    control->setNeedsDisplay();
    settle();
    EXPECT_FALSE(control->knob()->isHidden());
}

TEST_F(SegmentedTest, ADelegateWithoutTitlesOrCountsIsTolerated) {
    auto partial = std::make_shared<CountOnly>();
    control->setDelegate(partial);
    EXPECT_EQ(control->titleCount(), 2);
    // Missing titles are reported as no list at all, not as two empty strings, and the size then
    // falls back to the minimum width of 140.
    EXPECT_FALSE(control->titles());
    EXPECT_EQ(control->sizeThatFits(Size()), Size(140, 24));
    click(120); // a choice nobody hears
    settle(0.3);
    EXPECT_EQ(control->knob()->frame().minX(), 80);
    EXPECT_EQ(control->updateKnob(), 0); // no titles: index 0
    control->setDelegate({});
    EXPECT_EQ(control->titleCount(), 0);
}

TEST_F(SegmentedTest, UnreadSegmentsGlowBlueOnTheTrackAndOnTheKnob) {
    // Finds the strongest surplus of blue over red in an area. Greys give 0, so a blue glow stands
    // out whatever the brightness around it. The rect is in window coordinates with y upwards,
    // which is how pixelUp is asked for its pixels.
    auto bluest = [](const QImage &img, const Rect &r) {
        int best = 0;
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
            for (int y = int(r.minY()); y < int(r.maxY()); ++y) {
                const QColor c = uitest::pixelUp(img, x, y);
                best = std::max(best, c.blue() - c.red());
            }
        return best;
    };
    const Rect segment1 = control->convertRectToView(Rect(53, 1, 53, 23), nullptr);
    EXPECT_LT(bluest(picture(), segment1), 20);
    segments->unread[1] = 3;
    control->setNeedsDisplay();
    settle();
    EXPECT_GT(bluest(picture(), segment1), 60);
    // Segment 1 is unread but segment 0 is selected, so the glow is on the track and the knob
    // stays plain. After the selection below, the same area shows the knob instead.
    EXPECT_FALSE(control->knob()->highlighted());
    control->setSelectedSegment(1);
    settle();
    EXPECT_TRUE(control->knob()->highlighted());
    const int active = bluest(picture(), segment1);
    EXPECT_GT(active, 60);
    uitest::saveTestPicture(picture());
    // In an inactive window the titles are fainter.
    window->widgetActivationChanged(false);
    settle();
    EXPECT_LT(bluest(picture(), segment1), active - 30);
}

TEST(PUIToolbarSegmentedControlTest, SizeThatFitsTheWidestTitle) {
    auto control = std::make_shared<PUIToolbarSegmentedControl>(Rect(0, 0, 160, 24));
    auto segments = std::make_shared<Segments>();
    control->setDelegate(segments);
    const double widest =
        toolkit::StringDrawing::size(QStringLiteral("Mutual"), PUIToolbarSegmentedControl::titleFont()).width;
    // Each segment gets the widest title plus 32 points, and 140 is the least total. A title 40
    // wide would give (40 + 32) × 3 = 216; one of 14 would give 138, which is raised to 140.
    EXPECT_EQ(control->sizeThatFits(Size()), Size(std::max(140.0, (widest + 32) * 3), 24));
    EXPECT_EQ(control->titles(),
              (QStringList{QStringLiteral("All"), QStringLiteral("Mine"), QStringLiteral("Mutual")}));
}

} // namespace
