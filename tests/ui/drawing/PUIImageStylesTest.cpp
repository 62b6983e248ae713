/*
 * Checks thumbnails and avatars by their layout numbers and by single pixels of the drawn result.
 * thumbGeometry is tested alone, and the drawing tests then probe points of that same layout in
 * the finished pictures, read bottom-up through at(). A null picture has to give a null result.
 */
#include "PUIImageStyles.h"
#include "../platform/pictures/PictureTestSupport.h"

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

// The colour at a point of a y-up picture of `heightPx` pixels.
QColor at(const QImage &image, int x, int yUp) {
    // QImage counts rows from the top, so y 1 of a 64 pixel high picture is row 64 - 1 - 1 = 62.
    return image.pixelColor(x, image.height() - 1 - yUp);
}

TEST(PUIImageStylesTest, ThumbGeometryCropsInsideThePictureAndKeepsTheDestination) {
    struct Case {
        int pw, ph;
        Rect crop, destination;
    };
    // A side smaller than its room is centred: width 30 starts at 4 + (56 - 30) / 2 = 17, and
    // height 30 at 5 + (55 - 30) / 2 = 17.5, expected as 18.
    const std::vector<Case> cases = {
        {40, 30, Rect(0, 0, 40, 30), Rect(4, 18, 56, 30)},     // small, wider: the 55 wide crop is clamped
        {30, 40, Rect(0, 0, 30, 40), Rect(17, 5, 30, 55)},     // small, higher
        {200, 100, Rect(50, 0, 100, 100), Rect(4, 5, 56, 55)}, // large: the centre square
        {100, 300, Rect(0, 100, 100, 100), Rect(4, 5, 56, 55)},
        {56, 56, Rect(0, 0, 56, 56), Rect(4, 5, 56, 55)}, // not large (56 is not > 56), square
        {10, 10, Rect(0, 0, 10, 10), Rect(27, 5, 10, 55)},
    };
    for (const Case &c : cases) {
        const auto g = PUIImageStyles::thumbGeometry(c.pw, c.ph);
        EXPECT_EQ(g.crop, c.crop) << c.pw << "x" << c.ph;
        EXPECT_EQ(g.destination, c.destination) << c.pw << "x" << c.ph;
    }
}

TEST(PUIImageStylesTest, ThumbIs64PointsWithFrameAndShowsTheCentreSquare) {
    // 200 x 100: red on both sides, green in the centre 100 x 100.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 150; ++x)
            picture.setPixelColor(x, y, Qt::green);

    auto thumb = PUIImageStyles::macThumbFromNSImage(picture, 1.0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->qimage().size(), QSize(64, 64));
    const QImage &px = thumb->qimage();
    // The samples stay at least one pixel inside the destination (4, 5, 56, 55), away from blended
    // edges. Green has no red in it, while the red sides, the white and the frame all do, so one
    // channel is enough.
    for (int x = 5; x < 59; x += 4)
        for (int y = 6; y < 59; y += 4)
            EXPECT_EQ(at(px, x, y).red(), 0) << x << "," << y;
    // From the left edge inwards come the frame line at x 1 and white at x 2; the picture starts
    // at x 4. The bottom line has its own lighter colour, and the row below it stays transparent.
    EXPECT_EQ(at(px, 1, 30), QColor(187, 192, 195));
    EXPECT_EQ(at(px, 2, 30), QColor(Qt::white));
    EXPECT_EQ(at(px, 30, 1), QColor(221, 224, 225));
    EXPECT_EQ(at(px, 30, 0).alpha(), 0);

    auto retina = PUIImageStyles::macThumbFromNSImage(picture, 2.0);
    EXPECT_EQ(retina->qimage().size(), QSize(128, 128));
    EXPECT_EQ(retina->size(), foundation::Size(64, 64));
    EXPECT_FALSE(PUIImageStyles::macThumbFromNSImage(QImage(), 1.0));
}

TEST(PUIImageStylesTest, SmallThumbIsNeverCroppedOutsideThePicture) {
    auto thumb = PUIImageStyles::macThumbFromNSImage(picturetest::image(40, 30, Qt::blue), 1.0);
    ASSERT_TRUE(thumb);
    const QImage &px = thumb->qimage();
    // The picture fills its destination (4, 18, 56, 30); white above and below it.
    EXPECT_EQ(at(px, 10, 30), QColor(Qt::blue));
    // The destination ends at x 59 and y 47, so this point is one pixel inside its top right
    // corner.
    EXPECT_EQ(at(px, 58, 46), QColor(Qt::blue));
    EXPECT_EQ(at(px, 30, 10), QColor(Qt::white));
    EXPECT_EQ(at(px, 30, 52), QColor(Qt::white));
}

TEST(PUIImageStylesTest, AvatarIsFiftyPixelsPerScaleWithRoundedCornersAndALedge) {
    for (double s : {1.0, 2.0}) {
        auto avatar =
            PUIImageStyles::macAvatarFromImage(toolkit::Image(picturetest::image(180, 120, Qt::blue)), s);
        ASSERT_TRUE(avatar);
        const QImage &px = avatar->qimage();
        EXPECT_EQ(px.size(), QSize(int(50 * s), int(50 * s))) << s;
        // Unlike the thumbnail, the avatar is measured in pixels: for s = 2 it is 100 pixels wide
        // and still has scale 1.
        EXPECT_EQ(avatar->scale(), 1.0);
        const int side = px.width();
        EXPECT_EQ(at(px, 0, side - 1).alpha(), 0) << "top-left corner is rounded away";
        // The picture is pure blue, so a high red value can only come from the ledge.
        const QColor ledge = at(px, side / 2, 0);
        EXPECT_GT(ledge.red(), 200) << "white ledge along the bottom";
        const QColor middle = at(px, side / 2, side / 2);
        EXPECT_GT(middle.blue(), 150);
        EXPECT_LT(middle.red(), 80);
        const QColor topEdge = at(px, side / 2, side - 2);
        EXPECT_LT(topEdge.blue(), middle.blue()) << "inner shadow darkens the top edge";
    }
    EXPECT_FALSE(PUIImageStyles::macAvatarFromImage(toolkit::Image(), 1.0));
}

} // namespace
