/*
 * Shows a turning spinner over a dark rounded background. loaderView() builds the complete view;
 * the constructor alone makes no spinner, and then starting and stopping do nothing. Entering a
 * window starts the rotation and leaving it stops the rotation and detaches the view, so callers
 * only need to add it to a view hierarchy.
 */
#include "PUIVideoPlayerLoaderView.h"

#include "Animator.h"
#include "BasicAnimation.h"
#include "PUIVideoPlayerImages.h"

#include <cmath>

using foundation::Rect;

const QString PUIVideoPlayerLoaderView::kRotationAnimationKey = QStringLiteral("rotationAnimation");

std::shared_ptr<PUIVideoPlayerLoaderView> PUIVideoPlayerLoaderView::loaderView() {
    auto background = PUIVideoPlayerImages::image(QStringLiteral("video_loader_background.png"));
    auto view = std::make_shared<PUIVideoPlayerLoaderView>(Rect(foundation::Point(0, 0), background->size()));
    view->setImage(background);
    // Needs the frame already set to the background's size, since the spinner is centred in it.
    view->addSpinner();
    return view;
}

PUIVideoPlayerLoaderView::PUIVideoPlayerLoaderView(const Rect &frame) : ImageView(frame) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void PUIVideoPlayerLoaderView::addSpinner() {
    const Rect frame = this->frame();
    auto image = PUIVideoPlayerImages::image(QStringLiteral("video_loader_spinner.png"));
    const foundation::Size s = image->size();
    // A 24 pt spinner in a 40 pt view sits at 8, 8. Rounding keeps the origin on whole points when
    // the difference is odd.
    spinner_ = std::make_shared<toolkit::ImageView>(Rect(std::round((frame.width() - s.width) / 2),
                                                         std::round((frame.height() - s.height) / 2), s.width,
                                                         s.height));
    spinner_->setImage(image);
    spinner_->setBackgroundColor(Qt::transparent);
    spinner_->setUserInteractionEnabled(false);
    addSubview(spinner_);
}

void PUIVideoPlayerLoaderView::startAnimation() {
    if (!spinner_) return;
    // One full turn from 0 to -2 pi. The linear curve keeps the speed even where one turn meets
    // the next.
    auto a = toolkit::BasicAnimation::make(toolkit::AnimatableProperty::layerRotationZ(), {-2 * M_PI},
                                           kTurnDuration, toolkit::AnimationCurve::Linear);
    a->setFromValue({0});
    a->setCumulative(true);
    // 2 to the power 63 repeats: in practice endless, until the animation is removed.
    a->setRepeatCount(std::ldexp(1.0, 63));
    toolkit::Animator::shared().addAnimation(a, spinner_->layerRef(), kRotationAnimationKey);
}

void PUIVideoPlayerLoaderView::stopAnimation() {
    if (!spinner_) return;
    // Clears all animations of the spinner's layer, not just the one under the rotation key.
    toolkit::Animator::shared().removeAllAnimations(spinner_->layerRef().get());
}

bool PUIVideoPlayerLoaderView::isAnimating() const {
    if (!spinner_) return false;
    return toolkit::Animator::shared().animation(spinner_->layerRef().get(), kRotationAnimationKey) !=
           nullptr;
}

void PUIVideoPlayerLoaderView::viewDidMoveToWindow() {
    // The remembered state lets only a real change act, so a repeated call in the same state
    // neither restarts the spinner nor detaches the view again.
    const bool inWindow = hostView() != nullptr;
    if (inWindow && !wasInWindow_) {
        wasInWindow_ = true;
        startAnimation();
    } else if (!inWindow && wasInWindow_) {
        // Cleared before the view is removed, so if the removal calls this method again, neither
        // branch runs.
        wasInWindow_ = false;
        stopAnimation();
        removeFromSuperview();
    }
}
