/*
 * Plays an animated GIF by swapping the layer's contents. setImage ends the old play, shows the
 * still picture and keeps its representation if it has several frames; startAnimation resets the
 * counters and calls nextFrame, which shows a frame and arms a timer that calls it again. The
 * representation's presence is what makes the view animatable, so stopping keeps it and only
 * teardown drops it.
 */
#include "PUIImageView.h"

#include "GIFImage.h"
#include "Timer.h"

PUIImageView::PUIImageView(const foundation::Rect &frame) : PUIView(frame) {}

PUIImageView::~PUIImageView() {
    teardownGIF();
}

void PUIImageView::setImage(const toolkit::ImageRef &image) {
    if (image == image_) return;
    // Comes before image_ changes, because the reset rewinds the old representation and puts the
    // old picture back on the layer.
    teardownGIF();
    image_ = image;
    layer().setContents(image_);
    setNeedsComposite();
    setupGIFWithCurrentImage();
}

bool PUIImageView::hasPendingStep() const {
    return timer_ && timer_->isValid();
}

qint64 PUIImageView::heldFrameBytes() const {
    qint64 bytes = 0;
    // Contents other than image_ are a frame made by nextFrame; the still picture is not counted.
    if (auto contents = layer().contents(); contents && contents != image_)
        bytes += contents->qimage().sizeInBytes();
    if (rep_) bytes += rep_->heldBytes();
    return bytes;
}

void PUIImageView::setupGIFWithCurrentImage() {
    if (!image_) return;
    auto rep = GIFImage::animatedRepresentation(*image_);
    if (rep && rep->frameCount() > 1) rep_ = std::move(rep);
}

void PUIImageView::teardownGIF() {
    // The reset needs rep_ and does nothing without it, so it must run before rep_ is dropped.
    resetAnimation();
    rep_.reset();
}

void PUIImageView::resetAnimation() {
    if (!animatable()) return;
    if (animating_) stopAnimationNow();
    rep_->setCurrentFrame(0);
    layer().setContents(image_);
    setNeedsComposite();
}

void PUIImageView::stopAnimationNow() {
    animating_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void PUIImageView::startAnimation() {
    if (!animatable() || animating_) return;
    resetAnimation();
    animating_ = true;
    currentFrame_ = 0;
    currentLoop_ = 0;
    nextFrame();
}

void PUIImageView::stopAnimation() {
    if (!animatable() || !animating_) return;
    resetAnimation();
    currentFrame_ = 0;
}

void PUIImageView::nextFrame() {
    if (!rep_ || !animating_) return;
    const int64_t loops = rep_->loopCount();
    const int64_t frames = rep_->frameCount();
    // With 3 frames and a loop count of 2, the play wraps to frame 0 once, then stops on frame 2
    // as currentLoop_ + 1 reaches 2. A count of 0 wraps without end.
    if (currentFrame_ + 1 < frames) {
        ++currentFrame_;
    } else if (loops != 0 && currentLoop_ + 1 >= loops) {
        stopAnimationNow(); // the last frame stays
        return;
    } else {
        currentFrame_ = 0;
        ++currentLoop_;
    }
    if (!rep_->setCurrentFrame(int(currentFrame_))) {
        // A frame that fails to decode ends the play on the last good one.
        currentFrame_ = rep_->currentFrame();
        stopAnimationNow();
        return;
    }
    layer().setContents(std::make_shared<toolkit::Image>(rep_->currentImage(), image_->scale()));
    setNeedsComposite();

    double duration = rep_->currentFrameDuration();
    // Durations attached to the image win over the representation's own; a list too short for this
    // frame is ignored.
    if (auto durations = GIFImage::frameDurations(*image_);
        durations && int64_t(durations->size()) > currentFrame_)
        duration = (*durations)[size_t(currentFrame_)];
    // Applies to either source: 0.01 s becomes 0.1 s, while 0.02 s is kept.
    if (duration < kMinimumFrameDelay) duration = kDefaultFrameDelay;

    if (timer_) timer_->invalidate();
    // The timer holds the view weakly, so a pending step does not keep it alive.
    std::weak_ptr<PUIImageView> weakSelf = std::static_pointer_cast<PUIImageView>(sharedView());
    timer_ = foundation::Timer::scheduled(duration, false, [weakSelf](foundation::Timer &) {
        if (auto self = weakSelf.lock()) self->nextFrame();
    });
}
