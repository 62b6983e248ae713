/*
 * Plays GIFs in an image view on a virtual clock, so frame times are exact and no test waits. A
 * test sets a picture, starts it, advances the clock and looks at the frame number, the layer's
 * picture or whether a step is pending. Starting shows frame 1 at once, because frame 0 is already
 * on show as the still picture; the expected sequences depend on that.
 */
#include "PUIImageView.h"
#include "GIFImage.h"
#include "GIFTestSupport.h"

#include "Clock.h"

#include <gtest/gtest.h>

using namespace giftest;

namespace {

// Owns the clock and one view of 8 by 6 points, the size of the helper's solid frames.
class ImageViewPlay : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override {
        // The view goes first, while the clock its pending step may be waiting on is still
        // installed.
        view.reset();
        foundation::Clock::install(nullptr);
    }
    // The colour the layer shows now.
    QRgb shown() const { return view->layer().contents()->qimage().pixelColor(1, 1).rgb(); }
    // The frame helper colours frame n with palette entry n modulo 6, so a colour identifies the
    // frame.
    QRgb colour(int frame) const { return palette()[size_t(frame) % 6].rgb(); }
    // Frames shown while the clock runs `steps` steps of `step` seconds.
    std::vector<int64_t> play(int steps, double step) {
        // The list opens with the frame on show before the clock moves, and a frame is added only
        // when it differs from the last one. A step longer than a frame's delay could jump over
        // frames unseen, so the step should be no longer than the shortest delay unless the
        // animation has ended.
        std::vector<int64_t> seen{view->currentFrame()};
        for (int i = 0; i < steps; ++i) {
            clock->advance(step);
            if (seen.back() != view->currentFrame()) seen.push_back(view->currentFrame());
        }
        return seen;
    }
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PUIImageView> view = std::make_shared<PUIImageView>(foundation::Rect(0, 0, 8, 6));
};

TEST_F(ImageViewPlay, LoopCountsDecideThePasses) {
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<int64_t> frames; // the frames shown, in order, first pass from frame 1
        bool stillPlaying;
    };
    // Frame 0, shown before the start, counts as part of the first pass. Two frames three times
    // make 0 1 0 1 0 1, of which the last five are seen; one pass of three frames leaves 1 and 2.
    // The endless case gives the opening frame and ten steps, eleven entries.
    for (const Case &c : {Case{"one pass", gif(3, 1, {0.1}), {1, 2}, false},
                          Case{"three passes", gif(2, 3, {0.1}), {1, 0, 1, 0, 1}, false},
                          Case{"for ever", gif(2, 0, {0.1}), {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, true},
                          Case{"no loop block", handMadeWithoutLoopBlock(), {1}, false}}) {
        view = std::make_shared<PUIImageView>(foundation::Rect(0, 0, 8, 6));
        view->setImage(GIFImage::imageFromData(c.bytes));
        ASSERT_TRUE(view->animatable()) << c.name;
        EXPECT_FALSE(view->animating()) << c.name; // setting never starts it
        view->startAnimation();
        const auto seen = play(10, 0.1);
        EXPECT_EQ(seen, c.frames) << c.name;
        EXPECT_EQ(view->animating(), c.stillPlaying) << c.name;
        // A finished animation must leave no timer behind, or it would go on waking for nothing.
        EXPECT_EQ(view->hasPendingStep(), c.stillPlaying) << c.name;
    }
}

TEST_F(ImageViewPlay, StopShowsTheFirstFrameAndStartBeginsAgain) {
    auto image = GIFImage::imageFromData(gif(3, 0, {0.1}));
    view->setImage(image);
    view->startAnimation();
    EXPECT_EQ(shown(), colour(1));
    clock->advance(0.1);
    EXPECT_EQ(shown(), colour(2));
    view->stopAnimation();
    EXPECT_FALSE(view->animating());
    // Compares pointers: the original picture object is back on the layer, not a copy of its first
    // frame.
    EXPECT_EQ(view->layer().contents(), image);
    EXPECT_FALSE(view->hasPendingStep());
    // Begins at frame 1 again instead of going on from frame 2, where it was stopped.
    view->startAnimation();
    EXPECT_EQ(view->currentFrame(), 1);
    EXPECT_EQ(shown(), colour(1));
}

TEST_F(ImageViewPlay, ANewPictureStopsTheOldOneWithoutStarting) {
    view->setImage(GIFImage::imageFromData(gif(3, 0, {0.1})));
    view->startAnimation();
    auto next = GIFImage::imageFromData(gif(4, 0, {0.1}));
    view->setImage(next);
    EXPECT_FALSE(view->animating());
    EXPECT_FALSE(view->hasPendingStep());
    // Ten frame times pass; a step left over from the old picture would replace the new one here.
    clock->advance(1);
    EXPECT_EQ(view->layer().contents(), next);
    // A destroyed view's timer does nothing.
    view->startAnimation();
    view.reset();
    clock->advance(1);
}

TEST_F(ImageViewPlay, DurationsArrayWinsAndShortDelaysAreClamped) {
    // Delays 0.05 / 0.3: the attached array is used.
    view->setImage(GIFImage::imageFromData(gif(2, 0, {0.05, 0.3})));
    view->startAnimation(); // frame 1, 0.3 s
    clock->advance(0.29);
    EXPECT_EQ(view->currentFrame(), 1);
    clock->advance(0.02);
    EXPECT_EQ(view->currentFrame(), 0);

    // Hand-set durations beat the reader's delays.
    auto image = GIFImage::imageFromData(gif(2, 0, {0.05}));
    // Pictures are handed out as const, so the test casts that away to attach its own durations.
    // The encoded delay is 0.05 s, so a view that used it would have moved on long before 0.45 s.
    std::const_pointer_cast<toolkit::Image>(image)->setAttachment(
        GIFImage::kFrameDurationsPropertyKey, foundation::Box<std::vector<double>>::make({0.5, 0.5}));
    view->setImage(image);
    view->startAnimation();
    clock->advance(0.45);
    EXPECT_EQ(view->currentFrame(), 1);
    clock->advance(0.1);
    EXPECT_EQ(view->currentFrame(), 0);

    // Zero delays: no array, and each step waits 0.1 s.
    auto zero = GIFImage::imageFromData(gif(3, 0, {0}));
    // With no usable delays nothing is attached, and the view falls back to its own 0.1 s; the
    // checks at 0.09 and 0.11 s sit on either side of it.
    EXPECT_FALSE(GIFImage::frameDurations(*zero));
    view->setImage(zero);
    view->startAnimation();
    clock->advance(0.09);
    EXPECT_EQ(view->currentFrame(), 1);
    clock->advance(0.02);
    EXPECT_EQ(view->currentFrame(), 2);
}

TEST_F(ImageViewPlay, StillPicturesNeverAnimate) {
    // A plain picture and a GIF of one frame must behave alike: starting is harmless and the layer
    // keeps the very same object.
    for (auto image : {std::make_shared<const toolkit::Image>(solid(Qt::red)),
                       GIFImage::imageFromData(gif(1, 0, {0.1}))}) {
        view->setImage(image);
        view->startAnimation();
        EXPECT_FALSE(view->animatable());
        EXPECT_FALSE(view->animating());
        EXPECT_EQ(view->layer().contents(), image);
    }
}

} // namespace
