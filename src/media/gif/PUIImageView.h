#pragma once

// A view whose layer shows its picture directly and, for an animated GIF,
// steps through the frames itself on a one-shot timer per frame, honouring each
// frame's delay and the GIF's loop count. Setting a picture never starts it.

#include "AnimatedImageRepresentation.h"
#include "Image.h"
#include "PUIView.h"

#include <memory>

namespace foundation {
class Timer;
}

class PUIImageView : public PUIView {
public:
    // Delays shorter than this (0 included) count as kDefaultFrameDelay, so a
    // GIF without delays cannot keep the main thread busy.
    static constexpr double kMinimumFrameDelay = 0.011;
    static constexpr double kDefaultFrameDelay = 0.1;

    explicit PUIImageView(const foundation::Rect &frame = foundation::Rect());
    ~PUIImageView() override;
    QString className() const override { return QStringLiteral("PUIImageView"); }

    const toolkit::ImageRef &image() const { return image_; }
    void setImage(const toolkit::ImageRef &image);
    bool animatable() const { return rep_ != nullptr; }
    bool animating() const { return animating_; }
    int64_t currentFrame() const { return currentFrame_; }
    int64_t currentLoop() const { return currentLoop_; }
    bool hasPendingStep() const;

    void startAnimation();
    void stopAnimation();

    // The toolkit's own drawing never replaces the contents.
    void displayLayer(toolkit::Layer &layer) override {}

    // Bytes of decoded pixels the view holds (its shown frame and the representation's).
    qint64 heldFrameBytes() const;

private:
    void teardownGIF();
    void setupGIFWithCurrentImage();
    void resetAnimation();
    void stopAnimationNow();
    void nextFrame();

    toolkit::ImageRef image_;
    pictures::AnimatedImageRepresentationRef rep_;
    bool animating_ = false;
    int64_t currentFrame_ = 0;
    int64_t currentLoop_ = 0;
    std::shared_ptr<foundation::Timer> timer_;
};
