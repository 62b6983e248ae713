/*
 * Pins down the arithmetic that places columns, separators, the side bar and compose windows,
 * using plain rectangles and no window on screen. The parameterised cases feed one area width and
 * column count at a time to the frame functions, and the single tests cover offsets, size limits,
 * full screen and cascading. Expected values are written out as numbers, so a changed constant
 * fails here directly.
 */
#include "PMColumnLayout.h"
#include "PMComposePlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using foundation::Point;
using foundation::Rect;
using foundation::Size;

// xs and widths hold one entry for each of count columns, separators one fewer, since separator i
// stands before column i and column 0 has none.
struct GeometryCase {
    const char *name;
    double width;
    size_t count;
    std::vector<double> xs, widths, separators;
};

class ColumnGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ColumnGeometry, ColumnsAndSeparatorsFromX68) {
    const GeometryCase &c = GetParam();
    const Rect area(0, 0, c.width, 500);
    for (size_t i = 0; i < c.count; ++i) {
        const Rect f = PMColumnLayout::columnFrame(area, i, c.count);
        EXPECT_EQ(f, Rect(c.xs[i], 0, c.widths[i], 500)) << "column " << i;
    }
    for (size_t i = 1; i < c.count; ++i)
        EXPECT_EQ(PMColumnLayout::separatorFrame(area, i, c.count), Rect(c.separators[i - 1], 0, 4, 500))
            << "separator " << i;
    // The last column reaches the right edge.
    EXPECT_EQ(PMColumnLayout::columnFrame(area, c.count - 1, c.count).maxX(), c.width);
}

// At width 1000, 68 and two separators of 4 leave 924, or 308 a column. At 1001 the division
// leaves 1 over, and the last column gets it: 309.
INSTANTIATE_TEST_SUITE_P(
    Widths, ColumnGeometry,
    ::testing::Values(
        GeometryCase{"W1000_three", 1000, 3, {68, 380, 692}, {308, 308, 308}, {376, 688}},
        GeometryCase{"W1001_three_last_takes_rest", 1001, 3, {68, 380, 692}, {308, 308, 309}, {376, 688}},
        GeometryCase{"W380_one", 380, 1, {68}, {312}, {}},
        GeometryCase{"W701_two", 701, 2, {68, 386}, {314, 315}, {382}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ColumnGeometry, AnAreaAwayFromTheOriginMovesEverything) {
    const Rect area(200, 10, 1000, 500);
    EXPECT_EQ(PMColumnLayout::columnFrame(area, 1, 3), Rect(580, 10, 308, 500));
    EXPECT_EQ(PMColumnLayout::separatorFrame(area, 2, 3), Rect(888, 10, 4, 500));
    // The side bar is 76 wide while columns start at 68, so the two overlap by 8.
    EXPECT_EQ(PMColumnLayout::sideBarFrame(area), Rect(200, 10, 76, 500));
}

TEST(WindowLimits, GrowWithTheColumns) {
    // Each column adds 246 to the minimum width (310, 556, 802), and the second adds 546 to the
    // maximum; the heights stay the same.
    EXPECT_EQ(PMColumnLayout::minimumWindowSize(1), Size(310, 380));
    EXPECT_EQ(PMColumnLayout::maximumWindowSize(1), Size(610, 2000));
    EXPECT_EQ(PMColumnLayout::minimumWindowSize(2), Size(556, 380));
    EXPECT_EQ(PMColumnLayout::maximumWindowSize(2), Size(1156, 2000));
    EXPECT_EQ(PMColumnLayout::minimumWindowSize(3), Size(802, 380));
}

TEST(FullScreenFrame, NarrowCentredMinimumAtTheOriginOrTheScreen) {
    // Maximum narrower than the screen: centred, origin rounded.
    EXPECT_EQ(PMColumnLayout::fullScreenFrame(Rect(0, 0, 1921, 1080), {556, 380}, {1156, 2000}),
              Rect(383, 0, 1156, 1080));
    // Centring is relative to the screen: (1920 - 1156) / 2 = 382, plus the screen's own x of
    // 1920.
    EXPECT_EQ(PMColumnLayout::fullScreenFrame(Rect(1920, 0, 1920, 1080), {556, 380}, {1156, 2000}),
              Rect(2302, 0, 1156, 1080));
    // Minimum wider than the screen: that width from (0, 0).
    EXPECT_EQ(PMColumnLayout::fullScreenFrame(Rect(0, 0, 800, 600), {802, 380}, {1694, 2000}),
              Rect(0, 0, 802, 600));
    // Otherwise the screen itself.
    EXPECT_EQ(PMColumnLayout::fullScreenFrame(Rect(0, 0, 1000, 700), {556, 380}, {1156, 2000}),
              Rect(0, 0, 1000, 700));
}

TEST(ComposePlacement, BesideTheFirstColumnOnTheRoomierSide) {
    const Rect column(100, 200, 300, 600); // top at 800
    // Right side: 100 + 300 + 42 = 442. Left side: 100 - 42 - 450 = -392. Both lie 180 below the
    // column's top.
    EXPECT_EQ(PMComposePlacement::origin(column, true, 450, {}), Point(442, 620));
    EXPECT_EQ(PMComposePlacement::origin(column, false, 450, {}), Point(-392, 620));
}

TEST(ComposePlacement, TheFourthWindowCascadesThenStepsPastTakenRows) {
    const Rect column(100, 200, 300, 600);
    const Point base(442, 620);
    // Three windows cascaded from the base: the fourth goes 150 right and down.
    const std::vector<Point> cascaded = {base, {base.x + 50, base.y - 50}, {base.x + 100, base.y - 100}};
    EXPECT_EQ(PMComposePlacement::origin(column, true, 450, cascaded), Point(592, 470));
    // Windows already sitting on the proposed rows push it on by (−50, −50) each,
    // looking again from the first window every time.
    const std::vector<Point> taken = {{0, 420}, {900, 470}, {10, 620}};
    // From (592, 470) the second entry pushes to (542, 420), a row the first entry occupies, so
    // only a restart from the first window reaches (492, 370).
    EXPECT_EQ(PMComposePlacement::origin(column, true, 450, taken), Point(492, 370));
    // Only an exact y counts.
    EXPECT_EQ(PMComposePlacement::origin(column, true, 450, {{0, 470.5}, {0, 470.5}, {0, 1}}),
              Point(592, 470));
}

} // namespace
