/*
 * Checks rectangle accessors and set operations, edge insets and half-open ranges by comparing
 * small literal shapes. Coordinates run y-up, so minY is the bottom edge. Each expectation builds
 * its own values, so the tests share no state and may run in any order.
 */
#include "Geometry.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(Geometry, RectAccessorsWithPositiveAndNegativeSizes) {
    struct Case {
        Rect rect;
        double minX, midX, maxX, minY, midY, maxY;
        bool empty;
    };
    // Row two starts at x 10 with width -30: minX is 10 - 30 = -20, midX is -5 and maxX stays 10.
    // The edges come out sorted, yet the rect counts as empty.
    const Case cases[] = {
        {Rect(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, false},
        {Rect(10, 20, -30, -40), -20, -5, 10, -20, 0, 20, true},
        {Rect(0, 0, 0, 5), 0, 0, 0, 0, 2.5, 5, true},
        {Rect(-5, -5, 10, 10), -5, 0, 5, -5, 0, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x" << c.rect.height());
        EXPECT_EQ(c.rect.minX(), c.minX);
        EXPECT_EQ(c.rect.midX(), c.midX);
        EXPECT_EQ(c.rect.maxX(), c.maxX);
        EXPECT_EQ(c.rect.minY(), c.minY);
        EXPECT_EQ(c.rect.midY(), c.midY);
        EXPECT_EQ(c.rect.maxY(), c.maxY);
        EXPECT_EQ(c.rect.isEmpty(), c.empty);
    }
}

TEST(Geometry, EdgeInsetsTrimInYUpTerms) {
    const Rect r(0, 0, 100, 50);
    // Width is 100 - 1 - 3 = 96 and height is 50 - 10 - 2 = 38.
    const Rect inner = EdgeInsets(/*top*/ 10, /*left*/ 1, /*bottom*/ 2, /*right*/ 3).inset(r);
    // The bottom inset raises the origin; the top inset lowers maxY.
    EXPECT_EQ(inner, Rect(1, 2, 96, 38));
    EXPECT_EQ(inner.maxY(), r.maxY() - 10);
    EXPECT_EQ(inner.minY(), r.minY() + 2);
    EXPECT_EQ(EdgeInsets().inset(r), r);
}

TEST(Geometry, IntersectionUnionContainsAndRanges) {
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), far(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_EQ(a.intersection(far), Rect());
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5))); // touching edges do not meet
    EXPECT_EQ(a.united(b), Rect(0, 0, 15, 15));
    // The empty rect adds nothing; counting its origin would give (0, 0, 15, 15).
    EXPECT_EQ(Rect().united(b), b);
    EXPECT_TRUE(a.contains(Point(0, 0)));
    EXPECT_FALSE(a.contains(Point(10, 5))); // maxX is outside
    EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(a.offsetBy(-1, 1), Rect(-1, 1, 10, 10));

    const Range range(3, 4);
    EXPECT_EQ(range.end(), 7);
    EXPECT_TRUE(range.contains(3));
    EXPECT_FALSE(range.contains(7));
    EXPECT_FALSE(Range(3, 0).contains(3));
}
