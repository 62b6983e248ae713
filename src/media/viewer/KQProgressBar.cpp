/*
 * Draws a fixed-size progress frame centred in the view's bounds. The constructor makes the
 * layers, create() nests them, and relayout() alone turns the stored progress and the bounds into
 * frames. Both setters and layoutSubviews() go through it, so a resize keeps everything in step.
 */
#include "KQProgressBar.h"

#include "DrawingContext.h"
#include "Path.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::Rect;

KQProgressBar::KQProgressBar(const Rect &frame) : PUIView(frame) {
    setBackgroundColor(Qt::transparent);
    progressLayer_ = std::make_shared<toolkit::View>();
    borderLayer_ = std::make_shared<toolkit::View>();
    fillLayer_ = std::make_shared<toolkit::View>();
    // White with a 2-point black border, corners of 10.
    borderLayer_->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        const Rect b = v.bounds();
        ctx.setFillColor(Qt::black);
        ctx.fillPath(toolkit::Path::roundedRect(b, 10));
        // The radius is the outer 10 less the 2-point inset, which keeps the border even around
        // the corners.
        ctx.setFillColor(Qt::white);
        ctx.fillPath(toolkit::Path::roundedRect(b.insetBy(2, 2), 8));
    });
    fillLayer_->setBackgroundColor(Qt::black);
    fillLayer_->layer().setCornerRadius(6);
    for (auto &v : {progressLayer_, borderLayer_, fillLayer_})
        v->setUserInteractionEnabled(false);
}

std::shared_ptr<KQProgressBar> KQProgressBar::create(const Rect &frame) {
    auto bar = std::make_shared<KQProgressBar>(frame);
    bar->addSubview(bar->progressLayer_);
    bar->progressLayer_->addSubview(bar->borderLayer_);
    bar->progressLayer_->addSubview(bar->fillLayer_);
    bar->relayout();
    return bar;
}

void KQProgressBar::layoutSubviews() {
    PUIView::layoutSubviews();
    relayout();
}

void KQProgressBar::relayout() {
    const Rect b = bounds();
    progressLayer_->setFrame(
        Rect(std::round(b.x() + (b.width() - 200) / 2), std::round(b.y() + (b.height() - 20) / 2), 200, 20));
    borderLayer_->setFrame(Rect(0, 0, 200, 20));
    // Leaves 4 points clear at each end: progress 1 gives a width of 192, and 0.1 gives 12,
    // exactly a circle at corner radius 6.
    fillLayer_->setFrame(Rect(4, 4, std::max(0.0, 200.0 * progress_ - 8), 12));
}

void KQProgressBar::setProgress(float progress) {
    progress_ = progress;
    relayout();
}

bool KQProgressBar::setProgress(float progress, bool animated) {
    const float value = std::max(progress, kMinimumProgress);
    // Compared after raising to the minimum, so 0.05 following 0.1 is no change.
    if (value == progress_) return false;
    progress_ = value;
    toolkit::ViewAnimation::animate(animated ? kAnimationDuration : 0, [this] { relayout(); });
    return true;
}
