/*
 * Draws a seek bar and turns mouse input on it into fractions from 0 to 1. A press or drag sets
 * progress_, which redraws the bar, while report() passes that value to the delegate from the
 * press itself and from a repeating timer that lives until the release. Reports are compared with
 * lastProgressNotified_, so the delegate hears a value only when it differs from the last one
 * sent. The drawing code and the mouse code share the same geometry, a track inset by 2 points at
 * each end.
 */
#include "PUIVideoPlayerProgressView.h"

#include "DrawingContext.h"
#include "PUIVideoPlayerImages.h"
#include "PUIVideoPlayerProgressViewDelegate.h"
#include "Path.h"
#include "Timer.h"

#include <algorithm>
#include <cmath>

using foundation::EdgeInsets;
using foundation::Rect;

namespace {
// Rounds outward to whole points so the result still covers the input: edges at 2.4 and 5.1 become
// 2 and 6.
Rect integral(const Rect &r) {
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return Rect(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}
} // namespace

PUIVideoPlayerProgressView::PUIVideoPlayerProgressView(const Rect &frame)
    : View(Rect(frame.x(), frame.y(), frame.width(), kHeight)) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
}

PUIVideoPlayerProgressView::~PUIVideoPlayerProgressView() {
    // The timer repeats, so it is stopped here in case the view goes away in the middle of a
    // press.
    if (seekTimer_) seekTimer_->invalidate();
}

void PUIVideoPlayerProgressView::setFrame(const Rect &frame) {
    View::setFrame(Rect(frame.x(), frame.y(), frame.width(), kHeight));
}

void PUIVideoPlayerProgressView::setProgress(double progress) {
    progress_ = progress;
    setNeedsDisplay();
}

std::vector<Rect> PUIVideoPlayerProgressView::markedRangeRects() const {
    const double w = bounds().width() - 4;
    std::vector<Rect> out;
    bool first = true;
    for (const auto &r : markedRanges_) {
        // The first range is drawn from the left end of the track, whatever its start: with w =
        // 200, (0.25, 0.5) gives x = 2 and width 150. Later ranges begin at their own start, so
        // the same point would give x = 52 and width 100.
        Rect rect = first ? Rect(2, 9, (r.x + r.y) * w, 12) : Rect(r.x * w + 2, 9, r.y * w, 12);
        first = false;
        out.push_back(integral(rect));
    }
    return out;
}

PUIVideoPlayerProgressView::Fill PUIVideoPlayerProgressView::fill() const {
    const double w = bounds().width() - 4;
    // With bounds 200 wide, w is 196: progress 0.5 gives 98 points, stretched, and 0.05 gives 9,
    // cropped. Zero or less gives an empty rect, which drawRect() takes as no fill.
    const double b = std::floor(w * progress_);
    if (b <= 0) return {};
    return {Rect(2, 9, b, 12), b > 12};
}

void PUIVideoPlayerProgressView::drawRect(const Rect &) {
    auto &ctx = *toolkit::DrawingContext::current();
    const Rect bnd = bounds();
    const double w = bnd.width() - 4;
    PUIVideoPlayerImages::image(QStringLiteral("video_progressbar_slot.png"))
        ->drawInRect(ctx, Rect(0, 6, bnd.width(), 16), EdgeInsets(6, 15, 8, 13));
    if (!markedRanges_.empty()) {
        ctx.save();
        // The clip keeps square-ended range images inside the rounded track; save and restore
        // confine it to the ranges, so the fill is drawn unclipped.
        ctx.clipToPath(toolkit::Path::roundedRect(Rect(2, 9, w, 12).insetBy(1, 1), 5));
        auto loaded = PUIVideoPlayerImages::image(QStringLiteral("video_progressbar_loaded.png"));
        for (const Rect &r : markedRangeRects())
            loaded->drawInRect(ctx, r, EdgeInsets(5, 5, 5, 5));
        ctx.restore();
    }
    const Fill f = fill();
    if (f.rect.isEmpty()) return;
    auto image = PUIVideoPlayerImages::image(QStringLiteral("video_progressbar_fill.png"));
    if (f.stretched) {
        image->drawInRect(ctx, f.rect, EdgeInsets(5, 5, 5, 5));
    } else if (auto part = image->cropped(Rect(0, 0, f.rect.width(), 12))) {
        part->drawInRect(ctx, f.rect);
    }
}

void PUIVideoPlayerProgressView::takeMousePosition(const toolkit::Event &e) {
    const double x = localPoint(e).x;
    const double width = bounds().width() - 4;
    // Undoes the 2-point inset: in a bar 200 wide, x = 51 gives 49 / 196 = 0.25. Points beyond the
    // ends clamp to 0 or 1, and a bar with no track width gives 0 instead of dividing by it.
    const double fraction = width > 0 ? std::clamp((x - 2) / width, 0.0, 1.0) : 0.0;
    if (fraction != progress_) setProgress(fraction);
}

void PUIVideoPlayerProgressView::report() {
    if (progress_ == lastProgressNotified_) return;
    lastProgressNotified_ = progress_;
    if (auto d = delegate()) d->progressViewDidSeekToProgress(*this, progress_);
}

void PUIVideoPlayerProgressView::mouseDown(const toolkit::Event &e) {
    // The delegate is told before the first report so that it can stop its own position updates
    // before the seek arrives.
    if (auto d = delegate()) d->progressViewWillStartSeek(*this);
    seeking_ = true;
    const double before = progress_;
    takeMousePosition(e);
    // A press that lands on the shown fraction moves nothing and so reports nothing.
    if (progress_ != before) report();
    // Drops a timer left from a press that had no release, so that two never report side by side.
    if (seekTimer_) seekTimer_->invalidate();
    // The view owns the timer, so a strong capture in its callback would keep both alive.
    std::weak_ptr<PUIVideoPlayerProgressView> weak =
        std::static_pointer_cast<PUIVideoPlayerProgressView>(sharedView());
    seekTimer_ = foundation::Timer::scheduled(kSeekInterval, true, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->report();
    });
}

void PUIVideoPlayerProgressView::mouseDragged(const toolkit::Event &e) {
    takeMousePosition(e);
}

void PUIVideoPlayerProgressView::mouseUp(const toolkit::Event &) {
    if (seekTimer_) seekTimer_->invalidate();
    seekTimer_.reset();
    seeking_ = false;
    if (auto d = delegate()) d->progressViewDidFinishSeek(*this);
}
