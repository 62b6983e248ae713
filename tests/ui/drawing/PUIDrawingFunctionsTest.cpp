/*
 * Renders into small off-screen bitmaps and compares single pixels with colours worked out
 * separately in the tests. draw() supplies the bitmap, pixelUp() reads it with rows counted from
 * the bottom, and hex() and between() give the expected colours. The remaining tests check path
 * geometry, shared colours and cursors, modifier keys and window placement through return values.
 * Those for modifier keys also set static event state, which has to be reset at the end.
 */
#include "PUIDrawingFunctions.h"
#include "BitmapContext.h"
#include "Cursor.h"
#include "EtchedImageDrawing.h"
#include "Event.h"
#include "KQAdditions.h"
#include "Log.h"
#include "PMAdditions.h"
#include "PMCursors.h"
#include "PUIColorAdditions.h"
#include "PUIFontAdditions.h"
#include "UITestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::BitmapContext;
using uitest::near;
using uitest::pixelUp;

namespace {

// Scale 1.0 makes one drawing unit one pixel, so tests can use the same numbers for drawing and
// sampling. If f draws nothing the image is null, which some tests use as their check.
QImage draw(Size size, const std::function<void(toolkit::DrawingContext &)> &f) {
    BitmapContext bitmap(size, 1.0, false);
    f(bitmap.context());
    return bitmap.finish();
}

// Reads 0xRRGGBB and ignores higher bits: 0x1F86FF becomes 31, 134, 255.
QColor hex(uint32_t c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The colour a gradient from a (at `from`) to b (at `to`) has at pixel row y (its centre).
QColor between(uint32_t a, uint32_t b, double from, double to, int y) {
    // Works downwards as well, since both differences are then negative; from and to must differ.
    // For style 3 at row 38, from 40 to 35, t is (38.5 - 40) / (35 - 40) = 0.3, so red goes from
    // 221 towards 234 and gives 224.9, rounded to 225.
    const double t = (y + 0.5 - from) / (to - from);
    const QColor ca = hex(a), cb = hex(b);
    auto mix = [&](int x0, int x1) { return int(std::lround(x0 + (x1 - x0) * t)); };
    return QColor(mix(ca.red(), cb.red()), mix(ca.green(), cb.green()), mix(ca.blue(), cb.blue()));
}

TEST(PUIDrawingFunctionsTest, CellBackgroundsByStyleAndPointer) {
    struct Case {
        int style;
        bool pointer;
        uint32_t g0, g1, g2, g3; // gradient colours; g2 and g3 for the lower band of two-band styles
        bool twoBands;
        // The solid edge lines, expected at rows h - 1 and 0. The gradient is therefore sampled
        // one row further in, at h - 2 and 1.
        uint32_t top, bottom;
    };
    // In the two-band rows g1 equals g2, so the bands meet without a step. A single-band row
    // leaves g2 and g3 at 0, and they are not read.
    const std::vector<Case> cases = {
        {0, false, 0xFBFBFB, 0xF7F7F7, 0, 0, false, 0xFEFEFE, 0xEBEBEB},
        {0, true, 0xFFFFFF, 0xFBFBFB, 0, 0, false, 0xFEFEFE, 0xEBEBEB},
        {1, true, 0xF6F6F6, 0xF5F5F5, 0, 0, false, 0xFFFFFF, 0xE1E1E1},
        {3, false, 0xDDDDDD, 0xEAEAEA, 0xEAEAEA, 0xF4F4F4, true, 0xB6B6B6, 0xD3D3D3},
        {4, false, 0xF9F8DD, 0xF6F5DA, 0, 0, false, 0xFEFDE2, 0xEDECD1},
        {4, true, 0xFCFBE0, 0xF8F7DC, 0, 0, false, 0xFEFDE2, 0xEDECD1},
        {5, true, 0xEAE9CE, 0xF0EFD4, 0xF0EFD4, 0xF3F2D7, true, 0xCDCCB0, 0xDFDEC2},
        {6, false, 0xF0F7FB, 0xEEF5F9, 0, 0, false, 0xF3FAFE, 0xE4EBEF},
        {6, true, 0xF3FAFE, 0xF0F7FB, 0, 0, false, 0xF3FAFE, 0xE4EBEF},
        {7, false, 0xDCE3E7, 0xE4EBEF, 0xE4EBEF, 0xEBF2F6, true, 0xBFC6CA, 0xD2D9DD},
        {8, true, 0x83C4EF, 0x1F86FF, 0, 0, false, 0x5086EB, 0x0C39AC},
        {9, false, 0xDEE2E4, 0xC0C7CF, 0, 0, false, 0xB1B9C0, 0x99A5AF},
    };
    const int h = 40, w = 30;
    for (const auto &c : cases) {
        // The rectangle's origin is not used: everything is placed from (0, 0).
        const QImage img = draw(Size(60, 60), [&](auto &ctx) {
            // The rectangle passed spans x 15 to 45, while the samples below are taken at x = 2.
            // They find colour only because the origin is ignored.
            PUIDrawCellBackground(ctx, c.style, c.pointer, Rect(15, 12, w, h));
        });
        const std::string name = "style " + std::to_string(c.style) + (c.pointer ? " inside" : " outside");
        EXPECT_TRUE(near(pixelUp(img, 2, h - 1), hex(c.top))) << name << " T";
        EXPECT_TRUE(near(pixelUp(img, 2, 0), hex(c.bottom))) << name << " B";
        // With w = 30 this samples x = 32, just past a line that starts at 0.
        EXPECT_NE(pixelUp(img, w + 2, 0), hex(c.bottom)) << name << " B ends at w";
        // In a two-band style the upper band is the top 5 rows, 40 down to 35 here, and the lower
        // band runs from 35 to 0.
        const QColor firstRow =
            c.twoBands ? between(c.g0, c.g1, h, h - 5, h - 2) : between(c.g0, c.g1, h, 0, h - 2);
        const QColor lastRow = c.twoBands ? between(c.g2, c.g3, h - 5, 0, 1) : between(c.g0, c.g1, h, 0, 1);
        EXPECT_TRUE(near(pixelUp(img, 2, h - 2), firstRow)) << name << " first gradient row";
        EXPECT_TRUE(near(pixelUp(img, 2, 1), lastRow)) << name << " last gradient row";
        EXPECT_EQ(pixelUp(img, 2, h + 2).alpha(), 0) << name << " nothing above the band";
    }
}

// The white fill honours the rectangle, x 20 to 50 and rows 10 to 30, while the bottom line still
// starts at (0, 0). That is why (5, 15) is empty but (5, 0) is coloured.
TEST(PUIDrawingFunctionsTest, StyleTwoFillsAtItsOwnOriginAndStyleTenDrawsNothing) {
    const QImage img =
        draw(Size(60, 60), [](auto &ctx) { PUIDrawCellBackground(ctx, 2, false, Rect(20, 10, 30, 20)); });
    EXPECT_EQ(pixelUp(img, 25, 20), QColor(Qt::white));
    EXPECT_EQ(pixelUp(img, 5, 15).alpha(), 0);          // left of the rectangle: no fill
    EXPECT_EQ(pixelUp(img, 5, 0), hex(0xEBEBEB));       // B is still at (0, 0)
    EXPECT_EQ(pixelUp(img, 25, 29), QColor(Qt::white)); // no T
    EXPECT_TRUE(draw(Size(10, 10), [](auto &ctx) {
                    PUIDrawCellBackground(ctx, 10, true, Rect(0, 0, 10, 10));
                }).isNull());
}

TEST(PUIDrawingFunctionsTest, ToolbarHasNoiseOnlyWhileKey) {
    const Rect r(0, 0, 200, 36);
    // Without noise a row has one colour from end to end, so a single differing pixel is enough.
    // The reference is x = 1 because column 0 lies outside the noise.
    auto rowVaries = [](const QImage &img, int y) {
        for (int x = 2; x < 198; ++x)
            if (pixelUp(img, x, y) != pixelUp(img, 1, y)) return true;
        return false;
    };
    const QImage plain = draw(r.size, [&](auto &ctx) { PUIDrawToolbarBackground(ctx, false, r); });
    const QImage key = draw(r.size, [&](auto &ctx) { PUIDrawToolbarBackground(ctx, true, r); });
    EXPECT_FALSE(rowVaries(plain, 20));
    EXPECT_TRUE(rowVaries(key, 20));
    EXPECT_TRUE(near(pixelUp(plain, 100, 0), QColor(167, 167, 167)));
    EXPECT_TRUE(near(pixelUp(key, 0, 0), QColor(104, 104, 104)));      // x = 0 lies outside the noise
    // Taken over 36 rows, row 34 has its centre at 34.5 / 36 = 0.958 of the way up, and 0.878 +
    // 0.098 * 0.958 = 0.972, which is 248 of 255.
    EXPECT_TRUE(near(pixelUp(plain, 100, 34), QColor(248, 248, 248))); // 0.878 to 0.976 upwards
    EXPECT_FALSE(rowVaries(key, 35)); // the noise clip leaves the top row out

    // The noise is made once: two drawings match.
    const QImage again = draw(r.size, [&](auto &ctx) { PUIDrawToolbarBackground(ctx, true, r); });
    // Exact equality is intended here: noise generated afresh for each drawing would differ in
    // some pixels.
    EXPECT_EQ(again, key);
}

TEST(PUIDrawingFunctionsTest, AnInvalidColourLogsAndDrawsNothing) {
    // Must exist before the drawing call, so that the message is logged while the capture is
    // active.
    foundation::LogCapture capture;
    const QImage img = draw(Size(10, 10), [](auto &ctx) {
        PUIDrawGradientBetweenPointsWithColor(ctx, QColor(), Qt::red, 0, 0, 0, 10);
    });
    EXPECT_TRUE(img.isNull());
    EXPECT_TRUE(capture.joined().contains(
        QStringLiteral("[PUIDrawGradientBetweenPointsWithColor] Must pass in two RGBA color")));
    // Valid colours (a grey one too) draw.
    const QImage drawn = draw(Size(10, 10), [](auto &ctx) {
        PUIDrawGradientBetweenPointsWithColor(ctx, QColor(Qt::gray), Qt::red, 0, 0, 0, 10);
    });
    EXPECT_FALSE(drawn.isNull());
}

TEST(PUIDrawingFunctionsTest, ColoursAndFonts) {
    const QColor c = PUIColorWithHex(0x1F86FF);
    EXPECT_EQ(c.red(), 31);
    EXPECT_EQ(c.green(), 134);
    EXPECT_EQ(c.blue(), 255);
    // QColor keeps alpha as a 16-bit integer, so 0.5 comes back slightly off, as 32768 / 65535,
    // and needs a tolerance.
    EXPECT_NEAR(PUIColorWithHexAlpha(0x1F86FF, 0.5).alphaF(), 0.5, 1e-4);
    // Addresses are compared, not values: the two link names share one colour object, and the
    // hashtag accessor returns the same object on each call. Callers may hold such a reference, so
    // the accessors must not build a new colour each time.
    EXPECT_EQ(&PUIColorAdditions::pui_normalLinkButtonTextColor(),
              &PUIColorAdditions::pui_statusLinkTextColor());
    EXPECT_EQ(&PUIColorAdditions::pui_statusHashtagTextColor(),
              &PUIColorAdditions::pui_statusHashtagTextColor());
    EXPECT_EQ(PUIColorAdditions::pui_videoLinkButtonTextColor(), QColor(26, 125, 227));
    EXPECT_EQ(PUIFontAdditions::boldDefaultFontOfSize(13).name(), QStringLiteral("HelveticaNeue-Bold"));
    EXPECT_EQ(PUIFontAdditions::defaultFontWithSize(12).name(), QStringLiteral("Helvetica Neue"));
    EXPECT_EQ(PUIFontAdditions::defaultBoldFontWithSize(12).name(), QStringLiteral("HelveticaNeue-Bold"));
}

TEST(PUIDrawingFunctionsTest, RoundedPathsAndGeometry) {
    // The first radius belongs to the top corners and the second to the bottom ones. The point
    // (0.5, 49.5) is about 13.4 from the top left corner's centre at (10, 40), beyond the radius
    // of 10, so it lies outside.
    const toolkit::Path p = PUICreateTopBottomRoundedRectPath(10, 0, Rect(0, 0, 100, 50));
    EXPECT_TRUE(p.contains(Point(0.5, 0.5)));   // bottom corner square
    EXPECT_FALSE(p.contains(Point(0.5, 49.5))); // top corner rounded
    // Here the first radius is for the left side and the second for the right.
    const toolkit::Path lr = PUICreateRoundedRectPath(0, 10, Rect(0, 0, 100, 50));
    EXPECT_TRUE(lr.contains(Point(0.5, 49.5)));
    EXPECT_FALSE(lr.contains(Point(99.5, 49.5)));
    // The origin is not rounded to whole units: (21 - 10) / 2 = 5.5 and (20 - 5) / 2 = 7.5.
    EXPECT_EQ(PUICenteredRectWithSize(10, 5, Rect(0, 0, 21, 20)), Rect(5.5, 7.5, 10, 5));
}

TEST(PUIDrawingFunctionsTest, EtchedPictureKeepsTheGradientWhereThePictureIsOpaque) {
    QImage glyph(20, 20, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    // An opaque square of 10 with a clear border of 5 on each side. Drawn into the rectangle at
    // (10, 10), it covers 15 to 25 on both axes, and its symmetry makes a vertical flip
    // irrelevant.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            glyph.setPixelColor(x, y, Qt::black);
    const toolkit::Image picture(glyph, 1.0);
    auto etched = [&](bool highlighted) {
        return draw(Size(40, 40), [&](auto &ctx) {
            // drawEtchedInRect() takes no context argument, so the scope has to make this one
            // current for the call.
            toolkit::DrawingContext::Scope scope(ctx);
            EtchedImageDrawing::drawEtchedInRect(picture, Rect(10, 10, 20, 20), highlighted);
        });
    };
    const QImage plain = etched(false);
    const QColor inside = pixelUp(plain, 20, 20);
    EXPECT_EQ(inside.alpha(), 255);
    // The fill runs between grey 0.5 and 0.7; with 2 levels of slack the bounds are 125.5 and
    // 180.5.
    EXPECT_GT(inside.red(), 0.5 * 255 - 2);
    EXPECT_LT(inside.red(), 0.7 * 255 + 2);
    EXPECT_GT(pixelUp(plain, 20, 16).red(), pixelUp(plain, 20, 24).red()); // lighter at the bottom
    EXPECT_EQ(pixelUp(plain, 12, 12).alpha(), 0);                          // transparent part of the picture
    const QImage glow = etched(true);
    // x = 13 is inside the rectangle but 2 pixels left of the shape, so colour there can only come
    // from the glow.
    EXPECT_GT(pixelUp(glow, 13, 20).alpha(), 0); // the glow around the shape
    // The highlight tints the shape itself too, as a neutral grey would have equal blue and red.
    EXPECT_GT(pixelUp(glow, 20, 20).blue(), pixelUp(glow, 20, 20).red());
}

TEST(KQAdditionsTest, ModifierTable) {
    using toolkit::Event;
    struct Case {
        uint64_t flags;
        bool command, shift, option, onlyCommand, onlyShift, onlyOption;
    };
    // Low device-dependent bits do not affect the "only" answers, but caps lock, function and
    // numeric pad flags count as further modifiers and turn them false. Option with shift answers
    // true for both keys and "only" for neither.
    const std::vector<Case> cases = {
        {0, false, false, false, false, false, false},
        {Event::CommandKeyMask, true, false, false, true, false, false},
        {Event::CommandKeyMask | 0x8, true, false, false, true, false, false}, // device-dependent bits
        {Event::CommandKeyMask | Event::AlphaShiftKeyMask, true, false, false, false, false, false},
        {Event::CommandKeyMask | Event::FunctionKeyMask, true, false, false, false, false, false},
        {Event::ShiftKeyMask, false, true, false, false, true, false},
        {Event::AlternateKeyMask | Event::ShiftKeyMask, false, true, true, false, false, false},
        {Event::AlternateKeyMask | Event::NumericPadKeyMask, false, false, true, false, false, false},
    };
    for (const auto &c : cases) {
        auto e = std::make_shared<Event>(toolkit::EventType::KeyDown);
        e->setModifierFlags(c.flags);
        const std::string name = std::to_string(c.flags);
        EXPECT_EQ(KQAdditions::commandKeyPressed(*e), c.command) << name;
        EXPECT_EQ(KQAdditions::shiftKeyPressed(*e), c.shift) << name;
        EXPECT_EQ(KQAdditions::optionKeyPressed(*e), c.option) << name;
        EXPECT_EQ(KQAdditions::commandKeyAreOnlyModifier(*e), c.onlyCommand) << name;
        EXPECT_EQ(KQAdditions::shiftKeyAreOnlyModifier(*e), c.onlyShift) << name;
        EXPECT_EQ(KQAdditions::optionKeyAreOnlyModifier(*e), c.onlyOption) << name;
        // Class forms: command from the keyboard state, shift and option from the current event.
        Event::setCurrentModifierFlagsForTesting(int64_t(c.flags));
        Event::setCurrentEvent(e);
        EXPECT_EQ(KQAdditions::commandKeyPressed(), c.command) << name;
        EXPECT_EQ(KQAdditions::commandKeyAreOnlyModifier(), c.onlyCommand) << name;
        EXPECT_EQ(KQAdditions::shiftKeyPressed(), c.shift) << name;
        EXPECT_EQ(KQAdditions::optionKeyAreOnlyModifier(), c.onlyOption) << name;
    }
    // Without a current event the shift and option forms answer false, whatever the keyboard says.
    Event::setCurrentEvent(nullptr);
    // Shift is set here too, so a false answer below shows that the shift form does not fall back
    // on the keyboard state.
    Event::setCurrentModifierFlagsForTesting(int64_t(Event::ShiftKeyMask | Event::CommandKeyMask));
    EXPECT_FALSE(KQAdditions::shiftKeyPressed());
    EXPECT_FALSE(KQAdditions::shiftKeyAreOnlyModifier());
    EXPECT_TRUE(KQAdditions::commandKeyPressed());
    // The keyboard override is static and would outlast this test, as would the current event,
    // which was cleared above.
    Event::setCurrentModifierFlagsForTesting(-1);
}

TEST(PMAdditionsTest, WindowPlacementAndPictures) {
    // The odd width of 401 is chosen for the rounding check below.
    auto window = toolkit::Window::create(Rect(0, 0, 401, 200));
    window->orderFront();
    const Rect visible = window->screenVisibleFrame();
    const Rect before = window->frame();
    // An odd frame width in an even visible width: the centred x ends in .5 and rounds up.
    ASSERT_EQ(std::fmod(visible.width() - before.width(), 2.0), 1.0);
    PMAdditions::setCenteredOnScreen(*window);
    // For example, a visible width of 1440 leaves 1039 over; half of that is 519.5, so the window
    // goes to 520, which is the extra 0.5 here.
    EXPECT_EQ(window->frame().x(), visible.x() + (visible.width() - before.width()) / 2 + 0.5);
    EXPECT_EQ(window->frame().size, before.size);
    EXPECT_EQ(PMAdditions::isOnLeftSideOfScreen(*window), false); // centred: not left of the middle
    EXPECT_FALSE(PMAdditions::fullScreenMode(*window));

    const auto shot = toolkit::Image::named(QStringLiteral("column-shadow.png"));
    ASSERT_TRUE(shot);
    const QByteArray png = PMAdditions::PNGRepresentation(*shot);
    // The first four bytes of the PNG signature. The hex escape ends before P, since P is not a
    // hex digit.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // An empty image must give a null QByteArray, which is stricter than an empty one.
    EXPECT_TRUE(PMAdditions::PNGRepresentation(toolkit::Image()).isNull());
}

TEST(PMCursorsTest, CursorsComeFromOurPicturesOnce) {
    // Loads the pictures directly, so a missing one is reported by its name and not as an odd
    // cursor further down.
    for (const char *name : {"cursor_zoom", "picture_next", "picture_previous"})
        EXPECT_TRUE(toolkit::Image::named(QString::fromLatin1(name))) << name;
    // Equal addresses show that the cursor is built once and handed out by reference.
    EXPECT_EQ(&PMCursors::zoomCursor(), &PMCursors::zoomCursor());
    EXPECT_EQ(PMCursors::zoomCursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(PMCursors::zoomCursor().hotSpot(), QPoint(9, 9));
    EXPECT_EQ(PMCursors::nextItemCursor().hotSpot(), QPoint(20, 20));
    EXPECT_EQ(PMCursors::previousItemCursor().hotSpot(), QPoint(20, 20));
}

} // namespace
