/*
 * Checks the progress HUD both as a plain object, where setting a status must resize it and move
 * its parts, and through a show and dismiss cycle in a window. The on-screen test runs on a
 * virtual clock, so each fade is stepped by hand and checked in layer values and rendered pixels.
 * Its steps build on each other: the second show relies on the HUD still being visible from the
 * first.
 */
#include "PUIProgressHUD.h"

#include "Animator.h"
#include "Clock.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "UITestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

// The expected width is 12 points per UTF-16 unit plus 28, but at least 100. Five units would give
// 88 and are raised to 100; six give exactly 100; twenty give 268.
struct WidthCase {
    const char *name;
    QString text;
    double width;
};

class HUDWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(HUDWidths, FollowTheUTF16Length) {
    auto h = std::make_shared<PUIProgressHUD>(Rect(0, 0, 100, 100));
    PUIProgressHUD &hud = *h;
    hud.setStatus(GetParam().text);
    EXPECT_EQ(hud.bounds().size, foundation::Size(GetParam().width, 100));
    EXPECT_EQ(hud.imageView()->center(), foundation::Point(GetParam().width / 2, 64));
    EXPECT_EQ(hud.stringLabel()->frame(), Rect(0, 20, GetParam().width, 20));
    EXPECT_EQ(hud.stringLabel()->text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(HUD, HUDWidths,
                         ::testing::Values(WidthCase{"Empty", QString(), 100},
                                           WidthCase{"FiveCharacters", QStringLiteral("Saved"), 100},
                                           WidthCase{"SixFitsTheSquare", QStringLiteral("abcdef"), 100},
                                           WidthCase{"TwentyCharacters", QString(20, QLatin1Char('x')), 268},
                                           // Four emoji are eight UTF-16 units: 12 × 8 + 28 = 124.
                                           WidthCase{"SurrogatePairsCountTwice", QStringLiteral("😀😀😀😀"),
                                                     124}),
                         [](const auto &info) { return std::string(info.param.name); });

class HUDOnScreen : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    // The installed clock is global, so it is taken out again to keep this test's time from
    // reaching the next one.
    void TearDown() override { foundation::Clock::install(nullptr); }
    void run(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    std::shared_ptr<foundation::VirtualClock> clock;
};

TEST_F(HUDOnScreen, ShowsCentredGrowsInAndAShowWhileVisibleChangesOnlyTheText) {
    auto window = toolkit::Window::create(Rect(100, 100, 400, 300));
    window->makeKeyAndOrderFront();
    auto root = window->rootView();
    root->setBackgroundColor(QColor(240, 240, 240));
    auto hud = std::make_shared<PUIProgressHUD>(Rect(0, 0, 100, 100));
    root->addSubview(hud);
    EXPECT_EQ(hud->alpha(), 0);

    hud->showInView(root, QStringLiteral("Saved"));
    // Centred in the 400 × 300 root: (400 − 100) / 2 = 150 and (300 − 100) / 2 = 100.
    EXPECT_EQ(hud->frame(), Rect(150, 100, 100, 100));
    EXPECT_TRUE(hud->imageView()->image());
    EXPECT_EQ(hud->layer().presentationOpacity(), 0.3);
    run(0.2);
    EXPECT_EQ(hud->layer().presentationOpacity(), 1);
    EXPECT_TRUE(hud->layer().presentationTransform().isIdentity());
    window->hostView()->prepareForComposition();
    const QImage shot = window->hostView()->renderImage();
    uitest::saveTestPicture(shot);
    // Dark square, white tick in its upper half.
    EXPECT_LT(uitest::pixelUp(shot, 155, 105).red(), 80);
    bool tick = false;
    // Scans around the image's centre, which lies at y 100 + 64 = 164, and stops at the first
    // bright pixel, so the exact shape of the tick does not matter.
    for (int x = 185; x < 215 && !tick; ++x)
        for (int y = 150; y < 178 && !tick; ++y)
            tick = uitest::pixelUp(shot, x, y).red() > 200;
    EXPECT_TRUE(tick);

    // Moved meanwhile: a second show leaves the place alone, only the text changes.
    hud->setFrame(Rect(10, 10, 100, 100));
    hud->showInView(root, QString(20, QLatin1Char('x')));
    // The text widens the HUD to 268 from its current origin; centring again would have moved it.
    EXPECT_EQ(hud->frame(), Rect(10, 10, 268, 100));
    EXPECT_TRUE(hud->layer().transform().isIdentity());

    hud->dismiss();
    run(0.2);
    EXPECT_EQ(hud->alpha(), 0);
    EXPECT_EQ(hud->superview(), root); // stays, invisible, for the next show
    window->orderOut();
}

TEST(HUD, NeverAddsItself) {
    auto hud = std::make_shared<PUIProgressHUD>(Rect(0, 0, 100, 100));
    auto elsewhere = std::make_shared<toolkit::View>(Rect(0, 0, 300, 300));
    hud->showInView(elsewhere, QStringLiteral("Saved"));
    // Showing does not attach the HUD: the caller must have added it to a view first.
    EXPECT_FALSE(hud->superview());
    EXPECT_FALSE(hud->isUserInteractionEnabled());
}

} // namespace
