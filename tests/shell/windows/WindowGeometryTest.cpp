#include "PMSatelliteWindow.h"
#include "PUIAutoHideWindow.h"

#include <gtest/gtest.h>

#include <cmath>

using foundation::Point;
using foundation::Rect;

namespace {
const Rect kScreen(0, 0, 1440, 900);
const Rect kRightScreen(1440, 0, 1280, 800);
} // namespace

TEST(AutoHideGeometry, EdgesHideTargetsNeighboursAndShowTargets) {
    struct Case {
        const char *name;
        Rect frame;
        std::vector<Rect> others;
        bool left, right;
        std::optional<double> hideX;
    };
    const std::vector<Case> cases = {
        {"7 from the left", Rect(7, 100, 380, 600), {}, true, false, -379.0},
        {"8 from the left", Rect(8, 100, 380, 600), {}, false, false, std::nullopt},
        {"-7 past the left", Rect(-7, 100, 380, 600), {}, true, false, -379.0},
        {"7 from the right", Rect(1440 - 380 - 7, 100, 380, 600), {}, false, true, 1439.0},
        {"8 from the right", Rect(1440 - 380 - 8, 100, 380, 600), {}, false, false, std::nullopt},
        {"the middle", Rect(500, 100, 380, 600), {}, false, false, std::nullopt},
        // Touching the shared edge of two displays side by side: it would slide onto the other one.
        {"shared edge", Rect(1440 - 380, 100, 380, 600), {kRightScreen}, false, true, std::nullopt},
        // The other screen is to the right; hiding on the left edge is fine.
        {"far edge", Rect(0, 100, 380, 600), {kRightScreen}, true, false, -379.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PUIAutoHideWindow::frameOnLeftEdge(c.frame, kScreen), c.left);
        EXPECT_EQ(PUIAutoHideWindow::frameOnRightEdge(c.frame, kScreen), c.right);
        EXPECT_EQ(PUIAutoHideWindow::hideTargetX(c.frame, kScreen, c.others), c.hideX);
    }
    // The first case leaves one point on the screen.
    EXPECT_EQ(*PUIAutoHideWindow::hideTargetX(Rect(7, 100, 380, 600), kScreen, {}), -379);

    EXPECT_EQ(PUIAutoHideWindow::showTargetX(Rect(-379, 0, 380, 600), kScreen), 0.0);
    EXPECT_EQ(PUIAutoHideWindow::showTargetX(Rect(1439, 0, 380, 600), kScreen), 1440.0 - 380);
    EXPECT_EQ(PUIAutoHideWindow::showTargetX(Rect(20, 0, 380, 600), kScreen), std::nullopt);
    // Snapping while dragged: within 8 points the edge wins.
    EXPECT_EQ(PUIAutoHideWindow::snappedX(Rect(5, 0, 380, 600), kScreen), 0);
    EXPECT_EQ(PUIAutoHideWindow::snappedX(Rect(-6, 0, 380, 600), kScreen), 0);
    EXPECT_EQ(PUIAutoHideWindow::snappedX(Rect(8, 0, 380, 600), kScreen), 8);
    EXPECT_EQ(PUIAutoHideWindow::snappedX(Rect(1440 - 380 - 3, 0, 380, 600), kScreen), 1440 - 380);
}

TEST(SatelliteGeometry, TargetsDockingAndTheJumpCurve) {
    // Left side: 10 right of the old frame's right edge, same height; right side: 20 right, 20 down.
    EXPECT_EQ(PMSatelliteWindow::targetFrameOrigin(Rect(100, 200, 300, 500), kScreen), Point(410, 200));
    EXPECT_EQ(PMSatelliteWindow::targetFrameOrigin(Rect(900, 200, 300, 500), kScreen), Point(920, 180));
    // Half the screen's width decides, not its origin.
    EXPECT_EQ(PMSatelliteWindow::targetFrameOrigin(Rect(1500, 200, 300, 500), kRightScreen),
              Point(1520, 180));

    const Rect main(100, 100, 380, 600); // top-right corner (480, 700)
    EXPECT_TRUE(PMSatelliteWindow::docksAt(main, Point(480 + 14.9, 700)));
    EXPECT_FALSE(PMSatelliteWindow::docksAt(main, Point(480 + 15, 700)));
    EXPECT_TRUE(PMSatelliteWindow::docksAt(main, Point(480 + 9, 700 - 11)));
    EXPECT_FALSE(PMSatelliteWindow::docksAt(main, Point(480 + 9, 700 - 12)));

    const Point from(100, 100), to(410, 100);
    EXPECT_EQ(PMSatelliteWindow::jumpCurvePoint(from, to, true, 0), from);
    EXPECT_EQ(PMSatelliteWindow::jumpCurvePoint(from, to, true, 1), to);
    // Mid-way the hop is three quarters of the control points' height up.
    EXPECT_EQ(PMSatelliteWindow::jumpCurvePoint(from, to, true, 0.5), Point(255, 130));
    EXPECT_EQ(PMSatelliteWindow::jumpCurvePoint(Point(0, 0), Point(20, -20), false, 0.5),
              Point(10, 15 - 2.5));
}
