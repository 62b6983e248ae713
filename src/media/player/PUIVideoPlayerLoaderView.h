#pragma once

// The small spinning loader shown at a clicked video link while its media
// address is looked for. It spins from the moment it is in a window, and
// removes itself once its view leaves the window.

#include "ImageView.h"

class PUIVideoPlayerLoaderView : public toolkit::ImageView {
public:
    static constexpr double kTurnDuration = 0.4;
    static const QString kRotationAnimationKey; // "rotationAnimation"

    static std::shared_ptr<PUIVideoPlayerLoaderView> loaderView();
    explicit PUIVideoPlayerLoaderView(const foundation::Rect &frame = foundation::Rect());
    QString className() const override { return QStringLiteral("PUIVideoPlayerLoaderView"); }

    const std::shared_ptr<toolkit::ImageView> &spinner() const { return spinner_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    void viewDidMoveToWindow() override;

private:
    void addSpinner();
    std::shared_ptr<toolkit::ImageView> spinner_;
    bool wasInWindow_ = false;
};
