#include "PUIToastView.h"

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HostView.h"
#include "UITestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

using foundation::Rect;
using foundation::Size;

namespace {

struct EdgeCase {
    const char *name;
    Rect rect;
    int32_t preferred;
    Rect expected;
};

// Target bounds 300 × 200, toast 60 × 20.
const EdgeCase kEdgeCases[] = {
    {"RightFits", Rect(100, 90, 40, 20), 2, Rect(145, 90, 60, 20)},
    {"NearTheRightEdgeGoesLeft", Rect(240, 90, 40, 20), 2, Rect(175, 90, 60, 20)},
    // Right and left are both out; above is out at the top, so below.
    {"WideRowNearTheTopGoesBelow", Rect(0, 180, 300, 20), 2, Rect(120, 155, 60, 20)},
    {"AboveAtTheTopGoesBelow", Rect(100, 170, 40, 20), 3, Rect(90, 145, 60, 20)},
    {"BelowAtTheBottomGoesAbove", Rect(100, 5, 40, 20), 1, Rect(90, 30, 60, 20)},
    {"LeftAtTheLeftEdgeGoesRight", Rect(20, 90, 40, 20), 0, Rect(65, 90, 60, 20)},
    // A rectangle covering the whole target: no side fits, pushed inside at the right edge.
    {"FitsNowhereIsPushedInside", Rect(0, 0, 300, 200), 2, Rect(240, 90, 60, 20)},
    // An edge that names no side takes the default side.
    {"UnknownEdgeTakesTheRight", Rect(100, 90, 40, 20), 7, Rect(145, 90, 60, 20)},
    // Half points round outwards.
    {"FractionalRectRoundsOutwards", Rect(100.5, 90.25, 40, 20), 2, Rect(145, 90, 61, 21)},
};

class ToastEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ToastEdges, ChoosesTheSideWhereItFits) {
    const EdgeCase &c = GetParam();
    EXPECT_EQ(PUIToastView::chooseFrame(c.rect, Size(60, 20), Rect(0, 0, 300, 200), c.preferred), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Toast, ToastEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ToastEdges, ATargetSmallerThanTheToastMeetsItsRightAndTopEdges) {
    EXPECT_EQ(PUIToastView::chooseFrame(Rect(10, 10, 10, 10), Size(60, 20), Rect(0, 0, 40, 15), 2),
              Rect(-20, -5, 60, 20));
}

TEST(ToastSize, ALongTextWrapsAndStaysWithinTheLargestSize) {
    auto t = std::make_shared<PUIToastView>();
    PUIToastView &toast = *t;
    toast.setContent(QStringLiteral("Followed"));
    const Size small = toast.sizeThatFits(Size());
    EXPECT_LT(small.width, 120);
    EXPECT_GT(small.width, 20);
    EXPECT_EQ(small.height, std::ceil(small.height));

    toast.setContent(QString(60, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("wwww ")));
    const Size wrapped = toast.sizeThatFits(Size());
    EXPECT_LE(wrapped.width, 120); // at most 100 points of text
    EXPECT_GT(wrapped.height, small.height);

    toast.setContent(QString(100, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")));
    EXPECT_EQ(toast.sizeThatFits(Size()).height, 100); // cut at the largest size
}

class ToastOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        window = toolkit::Window::create(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        root = window->rootView();
        root->setBackgroundColor(QColor(230, 230, 230));
        row = std::make_shared<toolkit::View>(Rect(40, 120, 200, 40));
        row->setBackgroundColor(QColor(120, 160, 220));
        root->addSubview(row);
    }
    void TearDown() override {
        window->orderOut();
        foundation::Clock::install(nullptr);
    }
    // Frames of the animation engine, and the delayed hide, on the virtual clock.
    void run(double seconds) {
        uitest::runAnimationFrames(*clock, seconds);
        foundation::dispatch::drainForTests();
    }
    std::shared_ptr<PUIToastView> toast(int64_t type) {
        auto t = std::make_shared<PUIToastView>();
        t->setContent(QStringLiteral("Followed"));
        t->setPositioningView(row);
        t->setPositioningRect(Rect(150, 10, 40, 20)); // the right end of the row
        t->setAnimationType(type);
        return t;
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<toolkit::View> root;
    std::shared_ptr<toolkit::View> row;
};

TEST_F(ToastOnScreen, TypeZeroShowsAtOnceAndGoesAtOnceAfterTheDuration) {
    auto t = toast(PUIToastView::None);
    t->show();
    ASSERT_EQ(t->superview(), root); // the root view of the host, not the row
    const Size s = t->sizeThatFits(Size());
    // Right of the rectangle, converted into the root: x 40 + 190 + 5.
    EXPECT_EQ(t->frame(), Rect(235, 140 - std::floor(s.height / 2), s.width, s.height));
    EXPECT_EQ(t->alpha(), 1);
    EXPECT_EQ(t->layer().cornerRadius(), s.height / 2);
    run(1.9);
    EXPECT_EQ(t->superview(), root);
    run(0.2);
    EXPECT_FALSE(t->superview());
}

TEST_F(ToastOnScreen, TypeFourSpringsFromTheRectangleAndFadesOutBackOverIt) {
    auto t = toast(PUIToastView::SpringSlide);
    t->show();
    const Size s = t->sizeThatFits(Size());
    const Rect chosen(235, 140 - std::floor(s.height / 2), s.width, s.height);
    // The frame stays centred on the rectangle; the layer's translation carries it.
    EXPECT_EQ(t->frame().midX(), std::round(210 - s.width / 2) + s.width / 2);
    EXPECT_EQ(t->alpha(), 0);
    run(0.1);
    EXPECT_GT(t->alpha(), 0);
    EXPECT_GT(t->shownFrame().x(), t->frame().x());
    run(1.5); // the spring settles
    EXPECT_EQ(t->frame().size, chosen.size);
    EXPECT_NEAR(t->shownFrame().x(), chosen.x(), 0.01);
    EXPECT_NEAR(t->shownFrame().y(), chosen.y(), 0.01);
    EXPECT_EQ(t->alpha(), 1);
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());

    run(0.3);
    EXPECT_EQ(t->alpha(), 1); // stays for two seconds after the slide ended
    // The hide sets the final values at once and animates towards them.
    for (int frames = 0; t->alpha() == 1 && frames < 300; ++frames)
        run(toolkit::Animator::kFrameInterval);
    EXPECT_EQ(t->superview(), root);
    EXPECT_EQ(t->alpha(), 0);
    EXPECT_TRUE(t->layer().transform().isIdentity());
    EXPECT_GT(t->layer().presentationOpacity(), 0.5);
    run(0.3);
    EXPECT_FALSE(t->superview());
}

TEST_F(ToastOnScreen, PopScalesUpWithoutFading) {
    auto t = toast(PUIToastView::Pop);
    t->show();
    EXPECT_EQ(t->alpha(), 1);
    EXPECT_EQ(t->layer().transform().a, 0.1);
    run(1.0);
    EXPECT_NEAR(t->layer().transform().a, 1, 0.001);
    EXPECT_EQ(t->alpha(), 1);
}

TEST_F(ToastOnScreen, AGonePositioningViewShowsNothing) {
    auto t = toast(PUIToastView::None);
    row->removeFromSuperview();
    row.reset();
    t->show();
    EXPECT_FALSE(t->superview());
}

} // namespace
