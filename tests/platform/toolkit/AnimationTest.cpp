/*
 * Checks the animation system from the timing curves up to composited pixels, on a virtual clock
 * that moves only when a test calls advance. View animations set the model value at once and move
 * a separate presented value towards it, whereas the engine tests add animations to the shared
 * Animator and read values it writes into the object itself. Completions hear true for a run that
 * reached its end and false for one that was replaced or removed. Since time is virtual, values in
 * mid-flight can be compared with numbers worked out beforehand.
 */
#include "Animator.h"
#include "BasicAnimation.h"
#include "HostView.h"
#include "LayerTransaction.h"
#include "SpringAnimation.h"
#include "TimingFunction.h"
#include "ToolkitTestSupport.h"
#include "View.h"
#include "ViewAnimation.h"

#include <cmath>

using namespace toolkit;
using namespace toolkittest;
using foundation::Rect;

namespace {

TEST(TimingFunctionTest, CurvesAtKnownPoints) {
    const auto eio = TimingFunction::forCurve(AnimationCurve::EaseInEaseOut);
    EXPECT_DOUBLE_EQ(eio.valueAt(0), 0);
    EXPECT_DOUBLE_EQ(eio.valueAt(1), 1);
    // The curve is symmetric about its middle, so half the time gives half the way. The value at a
    // quarter is the one behind the 12.916 of the view test below.
    EXPECT_NEAR(eio.valueAt(0.5), 0.5, 1e-6); // symmetric
    EXPECT_NEAR(eio.valueAt(0.25), 0.1291, 1e-3);
    EXPECT_NEAR(TimingFunction::forCurve(AnimationCurve::Linear).valueAt(0.3), 0.3, 1e-6);
    // Ease-in is behind a straight line at half time, and ease-out ahead of it.
    EXPECT_LT(TimingFunction::forCurve(AnimationCurve::EaseIn).valueAt(0.5), 0.5);
    EXPECT_GT(TimingFunction::forCurve(AnimationCurve::EaseOut).valueAt(0.5), 0.5);
}

class ViewAnimationTest : public VirtualTimeTest {};

struct CurveCase {
    const char *name;
    AnimationCurve curve;
    // Also the curve's value at 0.25 times 100, as the move covers 100 points.
    double atQuarter; // x after 0.25 of a 1-second move from 0 to 100
};

// VirtualTimeTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class ViewAnimationCurveTest : public VirtualTimeTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(ViewAnimationCurveTest, FramesFollowTheCurveOnVirtualTime) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    bool done = false, finishedFlag = false;
    // The trailing arguments are the delay, none here, and the curve.
    ViewAnimation::animate(
        1.0, [&] { v->setFrame(Rect(100, 0, 10, 10)); },
        [&](bool finished) {
            done = true;
            finishedFlag = finished;
        },
        0, GetParam().curve);
    EXPECT_EQ(v->frame().x(), 100); // the model value is the new one at once
    EXPECT_EQ(v->presentationFrame().x(), 0);
    advance(0.25);
    EXPECT_NEAR(v->presentationFrame().x(), GetParam().atQuarter, 0.01);
    EXPECT_FALSE(done);
    // Brings the clock to the full second. The end is compared for equality, so the last frame
    // must land on the target and not merely near it.
    advance(0.75);
    EXPECT_EQ(v->presentationFrame().x(), 100);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finishedFlag);
}

// Linear gives a quarter of the way, 25. The two curves that start slowly are behind that and
// ease-out is ahead.
INSTANTIATE_TEST_SUITE_P(Curves, ViewAnimationCurveTest,
                         ::testing::Values(CurveCase{"Linear", AnimationCurve::Linear, 25},
                                           CurveCase{"EaseInEaseOut", AnimationCurve::EaseInEaseOut, 12.916},
                                           CurveCase{"EaseIn", AnimationCurve::EaseIn, 9.346},
                                           CurveCase{"EaseOut", AnimationCurve::EaseOut, 37.814}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewAnimationTest, DelayAlphaAndReplacement) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::vector<bool> results;
    // Half a second of delay, then half a second of fading from 1 to 0.
    ViewAnimation::animate(
        0.5, [&] { v->setAlpha(0); }, [&](bool f) { results.push_back(f); }, 0.5, AnimationCurve::Linear);
    EXPECT_EQ(v->alpha(), 0);
    advance(0.25);
    EXPECT_EQ(v->layer().presentationOpacity(), 1); // still waiting for the delay
    // Now at 0.75: the delay has passed and half of the fade is done, so 0.5 is showing.
    advance(0.5);
    EXPECT_NEAR(v->layer().presentationOpacity(), 0.5, 1e-4);
    // Animating the property again replaces the running animation, which ends unfinished.
    ViewAnimation::animate(
        0.5, [&] { v->setAlpha(1); }, [&](bool f) { results.push_back(f); }, 0, AnimationCurve::Linear);
    // The replaced animation's completion has run before the second call returns, without any
    // advance of the clock.
    ASSERT_EQ(results, std::vector<bool>{false});
    EXPECT_NEAR(v->layer().presentationOpacity(), 0.5, 1e-4); // starts from what is shown
    advance(0.5);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(v->layer().presentationOpacity(), 1);
}

TEST_F(ViewAnimationTest, TransactionsAndEmptyBlocks) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    bool done = false;
    // The transaction inside the block sets the frame without animating it, so the block leaves
    // nothing to animate.
    ViewAnimation::animate(
        0.3, [&] { LayerTransaction::perform([&] { v->setFrame(Rect(5, 5, 10, 10)); }); },
        [&](bool f) { done = f; });
    EXPECT_EQ(v->presentationFrame(), Rect(5, 5, 10, 10)); // applied at once
    EXPECT_FALSE(done);
    foundation::dispatch::drainForTests(5); // an animation of nothing completes on the next turn
    EXPECT_TRUE(done);
}

TEST_F(ViewAnimationTest, CompositionShowsThePresentedFrame) {
    HostView host;
    host.resize(100, 10);
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->setBackgroundColor(Qt::red);
    host.rootView()->addSubview(v);
    ViewAnimation::animate(
        1.0, [&] { v->setFrame(Rect(80, 0, 10, 10)); }, {}, 0, AnimationCurve::Linear);
    advance(0.5);
    const QImage img = host.renderImage();
    // Halfway through, the red square covers x 40 to 50, so 45 is red. Its model frame is already
    // at 80 to 90, and 85 must still be clear: the drawing follows the presented frame.
    EXPECT_TRUE(isColor(pixelUp(img, 45, 5), 255, 0, 0));
    EXPECT_EQ(pixelUp(img, 85, 5).alpha(), 0);
}

class EngineTest : public VirtualTimeTest {};

TEST_F(EngineTest, BasicAnimationOfLayerTranslationKeepsScale) {
    auto layer = std::make_shared<Layer>();
    // The scale is set first so that the test can see whether animating the translation writes
    // over the rest of the transform.
    layer->setTransform(Transform::scale(2, 2));
    auto a =
        BasicAnimation::make(AnimatableProperty::layerTranslationXY(), {10, 20}, 1.0, AnimationCurve::Linear);
    Animator::shared().addAnimation(a, layer, "slide");
    advance(0.5);
    // Half of the one-second run gives half of the target, 5 and 10, while the scale stays 2.
    EXPECT_NEAR(layer->transform().tx, 5, 1e-4);
    EXPECT_NEAR(layer->transform().ty, 10, 1e-4);
    EXPECT_EQ(layer->transform().a, 2);
    advance(0.5);
    EXPECT_EQ(layer->transform().tx, 10);
    // A finished animation is taken out of the animator, so its key finds nothing.
    EXPECT_EQ(Animator::shared().animation(layer.get(), "slide"), nullptr);
}

TEST_F(EngineTest, SpringSettlesExactlyAndBouncinessOvershoots) {
    // No bounciness must approach the target from below only; 14 must swing past it.
    for (double bounciness : {0.0, 14.0}) {
        auto layer = std::make_shared<Layer>();
        layer->setTransform(Transform::scale(0.1, 0.1));
        auto s = SpringAnimation::make(AnimatableProperty::layerScaleXY(), {1, 1}, 18, bounciness);
        bool finished = false;
        s->setCompletion([&](bool f) { finished = f; });
        Animator::shared().addAnimation(s, layer, "spring");
        double peak = 0;
        // Steps frame by frame, because a larger step could miss the peak. The limit of 600 frames
        // stops the loop if the spring never settles.
        for (int frame = 0; frame < 600 && !finished; ++frame) {
            advance(Animator::kFrameInterval);
            peak = std::max(peak, layer->transform().a);
        }
        EXPECT_TRUE(finished) << bounciness;
        EXPECT_EQ(layer->transform().a, 1.0); // the final value is written exactly
        if (bounciness == 0)
            EXPECT_LE(peak, 1.0 + 1e-9);
        else
            EXPECT_GT(peak, 1.05);
    }
}

// The log records the order of the completions, and so also that each one ran just once.
TEST_F(EngineTest, AddingUnderAKeyReplacesAndRemoveAllCompletesUnfinished) {
    auto layer = std::make_shared<Layer>();
    std::vector<std::string> log;
    auto first = BasicAnimation::make(AnimatableProperty::layerOpacity(), {0}, 1.0);
    first->setCompletion([&](bool f) { log.push_back(f ? "first done" : "first cut"); });
    Animator::shared().addAnimation(first, layer, "alpha");
    advance(0.2);
    auto second = BasicAnimation::make(AnimatableProperty::layerOpacity(), {0.5}, 1.0);
    second->setCompletion([&](bool f) { log.push_back(f ? "second done" : "second cut"); });
    Animator::shared().addAnimation(second, layer, "alpha");
    // The first is cut while the second is being added, since both use the key "alpha" on the same
    // layer.
    EXPECT_EQ(log, std::vector<std::string>{"first cut"});
    auto other = BasicAnimation::make(AnimatableProperty::layerTranslationXY(), {1, 1}, 1.0);
    other->setCompletion([&](bool f) { log.push_back(f ? "other done" : "other cut"); });
    Animator::shared().addAnimation(other, layer, "slide");
    // Different keys run side by side: "alpha" and "slide".
    EXPECT_EQ(Animator::shared().animationKeys(layer.get()).size(), 2u);
    Animator::shared().removeAllAnimations(layer.get());
    // Removal completes both as unfinished, in the order they were added, before the call returns.
    EXPECT_EQ(log, (std::vector<std::string>{"first cut", "second cut", "other cut"}));
    EXPECT_TRUE(Animator::shared().animationKeys(layer.get()).empty());
}

TEST_F(EngineTest, CustomPropertyByClosures) {
    auto box = std::make_shared<foundation::Box<double>>(0.0);
    // A property is a name with a reader and a writer, which lets the engine animate an object
    // that is no layer. Both closures cast without a check, so this property may only be used with
    // a Box<double>.
    AnimatableProperty p(
        "value",
        [](foundation::Object &o) {
            return AnimatableProperty::Values{static_cast<foundation::Box<double> &>(o).value()};
        },
        [](foundation::Object &o, const AnimatableProperty::Values &v) {
            static_cast<foundation::Box<double> &>(o).value() = v[0];
        });
    Animator::shared().addAnimation(BasicAnimation::make(p, {8}, 0.4, AnimationCurve::Linear), box, "v");
    // A quarter of the 0.4 seconds, so a quarter of the way from 0 to 8.
    advance(0.1);
    EXPECT_NEAR(box->value(), 2, 1e-4);
    advance(0.3);
    EXPECT_EQ(box->value(), 8);
}

} // namespace
