#include "ToolkitTestSupport.h"
#include "View.h"
#include "Window.h"

using namespace toolkit;
using foundation::Rect;
using foundation::Size;

namespace {

struct AutoresizeCase {
    const char *name;
    uint32_t mask;
    Rect start;
    Rect expected; // after the 200 × 100 superview becomes 300 × 160
};

class AutoresizeTest : public ::testing::TestWithParam<AutoresizeCase> {};

TEST_P(AutoresizeTest, DistributesTheSizeChange) {
    const auto &c = GetParam();
    auto sup = std::make_shared<View>(Rect(0, 0, 200, 100));
    auto v = std::make_shared<View>(c.start);
    v->setAutoresizingMask(c.mask);
    sup->addSubview(v);
    sup->setFrame(Rect(0, 0, 300, 160));
    EXPECT_NEAR(v->frame().x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(v->frame().y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(v->frame().width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(v->frame().height(), c.expected.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizeTest,
    ::testing::Values(AutoresizeCase{"Fixed", AutoresizingNone, Rect(10, 10, 50, 20), Rect(10, 10, 50, 20)},
                      AutoresizeCase{"FlexibleSize", FlexibleWidth | FlexibleHeight, Rect(10, 10, 180, 80),
                                     Rect(10, 10, 280, 140)},
                      // Glued to the right and top edges.
                      AutoresizeCase{"GluedToTopRight", FlexibleLeftMargin | FlexibleBottomMargin,
                                     Rect(150, 70, 40, 20), Rect(250, 130, 40, 20)},
                      // Glued to the left edge, full height.
                      AutoresizeCase{"GluedToLeftFullHeight", FlexibleHeight | FlexibleRightMargin,
                                     Rect(0, 0, 20, 100), Rect(0, 0, 20, 160)},
                      // Flexible width and top margin: keeps its distance from the bottom.
                      AutoresizeCase{"KeepsItsBottomDistance", FlexibleWidth | FlexibleTopMargin,
                                     Rect(0, 0, 200, 5), Rect(0, 0, 300, 5)},
                      // Two flexible parts share the change in proportion (margin 50, width 100).
                      AutoresizeCase{"TwoPartsShareInProportion", FlexibleLeftMargin | FlexibleWidth,
                                     Rect(50, 0, 100, 10), Rect(250.0 / 3, 0, 500.0 / 3, 10)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LayoutTest, LayoutClosuresRunOnEveryLayoutOfTheSuperview) {
    auto sup = std::make_shared<View>(Rect(0, 0, 200, 100));
    auto bar = std::make_shared<View>();
    int runs = 0;
    bar->setLayoutClosure([&](View &v) {
        ++runs;
        const Rect b = v.superview()->bounds();
        return Rect(0, b.height() - 36, b.width(), 36); // at the top
    });
    sup->addSubview(bar);
    sup->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect(0, 64, 200, 36));
    EXPECT_EQ(runs, 1);
    sup->layoutIfNeeded(); // nothing marked
    EXPECT_EQ(runs, 1);
    sup->setFrame(Rect(0, 0, 300, 200)); // a size change marks it
    sup->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect(0, 164, 300, 36));
    sup->setNeedsLayout();
    sup->layoutIfNeeded();
    EXPECT_EQ(runs, 3);
}

class FittingView : public View {
public:
    Size sizeThatFits(Size) const override { return Size(42, 7); }
};

TEST(LayoutTest, SizeToFitUsesSizeThatFits) {
    auto v = std::make_shared<FittingView>();
    v->setFrame(Rect(3, 4, 1, 1));
    v->sizeToFit();
    EXPECT_EQ(v->frame(), Rect(3, 4, 42, 7));
}

// Views are laid out before their window first shows (columns restored at launch
// size themselves from the root view): a hidden window's root has its content size.
TEST(WindowLayoutTest, AHiddenWindowsRootViewHasTheContentSizeAtOnce) {
    auto window = Window::create(Rect(100, 100, 380, 500), Window::Titled);
    ASSERT_FALSE(window->isVisible());
    auto root = std::make_shared<View>(Rect());
    window->setRootView(root);
    EXPECT_EQ(root->bounds().size, Size(380, 500));
    window->setFrame(Rect(100, 100, 696, 520), false);
    EXPECT_EQ(root->bounds().size, Size(696, 520));
    window->makeKeyAndOrderFront();
    EXPECT_EQ(root->bounds().size, Size(696, 520));
    window->close();
}

} // namespace
