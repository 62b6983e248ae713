/*
 * Scrolls by moving one content view: offset_ is the origin of its frame in this view's y-up
 * coordinates, so scrolling down raises it. Wheel events, direct scrolls and animation steps meet
 * in applyOffset, which moves the content, refreshes the indicator, asks for layout and then tells
 * the delegate and observers. An offset may lie outside the resting range, for example during a
 * pull, and bounceBackIfNeeded eases it back. Size and frame changes work from the distance to the
 * content's top, since with y up a fixed offset would hold the bottom edge instead.
 */
#include "ScrollView.h"

#include "Animator.h"
#include "BasicAnimation.h"
#include "Clock.h"
#include "DrawingContext.h"
#include "Path.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

// One key serves three uses: the animator's slot for offset animations, change notifications and
// valueForKey.
const QString ScrollView::ContentOffsetKey = QStringLiteral("contentOffset");

namespace {
constexpr double kIndicatorWidth = 7;
constexpr double kIndicatorMinLength = 20;
// How fast a bounce closes the gap to the resting offset (per second).
constexpr double kBounceRate = 15;

// Rejects NaN and infinity, which would otherwise spread into the content frame and later offset
// arithmetic.
bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Eases the offset towards the resting offset of the moment, so that an inset
// changing during the bounce (a pull-down header opening) moves the target too.
class BounceAnimation : public Animation {
public:
    // Starting last_ at the start time makes the first step cover only the time since then.
    void start(foundation::Object &target, double now) override {
        Animation::start(target, now);
        last_ = now;
    }
    bool step(foundation::Object &target, double now) override {
        auto &sv = static_cast<ScrollView &>(target);
        const Point goal = sv.clampedOffset(sv.contentOffset());
        const Point cur = sv.contentOffset();
        // A clock that steps back counts as no time passed; a negative dt would make the factor
        // exceed 1 and widen the gap.
        const double dt = std::max(0.0, now - last_);
        last_ = now;
        // Exponential decay makes the result independent of the frame rate. After 0.1 s the factor
        // is exp(-1.5), about 0.22, so a gap of 100 shrinks to about 22, whether in one step or
        // several.
        const double k = std::exp(-kBounceRate * dt);
        Point next(goal.x + (cur.x - goal.x) * k, goal.y + (cur.y - goal.y) * k);
        const bool done = std::fabs(next.x - goal.x) < 0.5 && std::fabs(next.y - goal.y) < 0.5;
        // Decay alone never quite arrives, so within half a unit on both axes the offset lands
        // exactly on the goal, where later equality tests see it as resting.
        if (done) next = goal;
        property_.write(target, {next.x, next.y});
        return done;
    }

private:
    double last_ = 0;
};

AnimatableProperty offsetProperty() {
    return AnimatableProperty(
        ScrollView::ContentOffsetKey,
        [](foundation::Object &o) {
            const Point p = static_cast<ScrollView &>(o).contentOffset();
            return AnimatableProperty::Values{p.x, p.y};
        },
        [](foundation::Object &o, const AnimatableProperty::Values &v) {
            // Animation steps take the unanimated path, so the delegate and observers hear of
            // every offset that changes, and no new animation is started from within one.
            if (v.size() == 2) static_cast<ScrollView &>(o).setContentOffset(Point(v[0], v[1]), false);
        },
        0.5);
}
} // namespace

ScrollView::ScrollView(const Rect &frame) : View(frame), content_(std::make_shared<View>(Rect(0, 0, 0, 0))) {
    setClipsToBounds(true);
    verticalIndicator_ = std::make_shared<View>();
    verticalIndicator_->setUserInteractionEnabled(false);
    verticalIndicator_->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
        const Rect b = v.bounds().insetBy(1.5, 1);
        ctx.setFillColor(QColor(0, 0, 0, 90));
        ctx.fillPath(Path::roundedRect(b, b.width() / 2));
    });
    verticalIndicator_->setHidden(true);
    offset_ = clampedOffset(offset_); // empty content rests at the top
}

ScrollView::~ScrollView() {
    // The shared animator files animations under this view's address, so they are removed before
    // the address becomes invalid.
    Animator::shared().removeAllAnimations(this);
}

std::shared_ptr<View> ScrollView::contentView() const {
    if (!content_->superview()) {
        // Made lazily: shared_from_this is not available in the constructor.
        auto self = const_cast<ScrollView *>(this);
        // The content goes in at the bottom and the indicator is added after it, so the indicator
        // draws over the content. The view must already be owned by a shared_ptr when this first
        // runs.
        self->insertSubview(content_, 0);
        self->addSubview(verticalIndicator_);
        content_->setFrame(Rect(offset_, contentSize_));
    }
    return content_;
}

void ScrollView::setContentView(const std::shared_ptr<View> &view) {
    if (!view || view == content_) return;
    // Attaches the old content first if needed, because the new view takes its place in the
    // subview order relative to it. The local old keeps that view alive until it has been removed.
    contentView();
    auto old = content_;
    content_ = view;
    insertSubviewAbove(view, old.get());
    old->removeFromSuperview();
    content_->setFrame(Rect(offset_, contentSize_));
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_) return;
    // Resting is judged before the size changes. Only an offset that was in range, with no drag
    // under way, is clamped afterwards, so a pull or bounce past an edge does not snap.
    const bool wasResting = clampedOffset(offset_) == offset_;
    // y up: keep the distance of the visible area from the content's top.
    const double fromTop = contentSize_.height - frame().height() + offset_.y;
    contentSize_ = size;
    // With height 400, content growing from 1000 to 1200 and offset -600, fromTop is 0 and the new
    // offset is -800: the top stays in view.
    Point next(offset_.x, fromTop + frame().height() - size.height);
    if (wasResting && !dragging_) next = clampedOffset(next);
    // The new size is set here because applyOffset returns early when the offset stays the same.
    contentView()->setFrame(Rect(offset_, contentSize_));
    applyOffset(next);
    updateIndicators();
}

void ScrollView::setFrame(const Rect &frame) {
    const Rect old = this->frame();
    if (frame == old) return;
    const bool wasResting = clampedOffset(offset_) == offset_;
    const double fromTop = contentSize_.height - old.height() + offset_.y;
    // The base frame must change before the clamping below, since the resting range is computed
    // from frame().
    View::setFrame(frame);
    if (frame.size == old.size) return;
    const double shift = frame.height() - old.height();
    Point next(offset_.x, fromTop + frame.height() - contentSize_.height);
    if (wasResting && !dragging_) next = clampedOffset(next);
    // A running scroll was aimed in the old height: it goes on to the same place
    // from the top (a bounce aims itself at every step).
    if (auto running =
            std::dynamic_pointer_cast<BasicAnimation>(Animator::shared().animation(this, ContentOffsetKey));
        running && shift != 0) {
        // With the height going from 400 to 500, shift is 100, so an aim of -300 becomes -200,
        // still 300 below the top of content 1000 high. The start value moves by the same amount,
        // which keeps the curve continuous.
        auto to = running->toValue();
        if (to.size() == 2) {
            const Point aimed = clampedOffset(Point(to[0], to[1] + shift));
            running->setToValue({aimed.x, aimed.y});
        }
        if (auto from = running->fromValue(); from && from->size() == 2)
            running->setFromValue({(*from)[0], (*from)[1] + shift});
    }
    applyOffset(next);
    updateIndicators();
}

void ScrollView::setContentOffset(Point offset, bool animated, double duration) {
    // Finite offsets are taken as given, without clamping, so callers that need a resting offset
    // clamp it first.
    if (!finite(offset)) return;
    if (animated) {
        auto anim = BasicAnimation::make(offsetProperty(), {offset.x, offset.y}, duration,
                                         AnimationCurve::EaseInEaseOut);
        // A programmed scroll is not a bounce, so momentum events must not be held back for it.
        bouncing_ = false;
        Animator::shared().addAnimation(anim, shared_from_this(), ContentOffsetKey);
        return;
    }
    applyOffset(offset);
}

void ScrollView::applyOffset(Point offset) {
    if (!finite(offset)) return;
    // An unchanged offset sends no notifications, which also ends any echo from an observer that
    // sets the same value again.
    if (offset == offset_) return;
    const Point old = offset_;
    offset_ = offset;
    contentView()->setFrame(Rect(offset_, contentSize_));
    updateIndicators();
    setNeedsLayout();
    contentOffsetDidChange(old);
}

void ScrollView::contentOffsetDidChange(Point old) {
    // By now offset_ and the content frame are already new, so the delegate and then the observers
    // read the current state.
    if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
    didChange(ContentOffsetKey, QPointF(old.x, old.y), QPointF(offset_.x, offset_.y));
}

QVariant ScrollView::valueForKey(const QString &key) const {
    if (key == ContentOffsetKey) return QPointF(offset_.x, offset_.y);
    return {};
}

void ScrollView::setContentInset(const EdgeInsets &inset) {
    if (inset == inset_) return;
    inset_ = inset;
    updateIndicators();
    // Outside the new resting range the content settles, unless the user holds it.
    if (!dragging_) bounceBackIfNeeded();
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets &insets) {
    indicatorInsets_ = insets;
    updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool s) {
    showsVertical_ = s;
    updateIndicators();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool s) {
    showsHorizontal_ = s;
}

// At the lowest y the content's top edge sits below the top inset; at the highest its bottom edge
// sits on the bottom inset. Height 400 and content 1000 without insets give -600 to 0. Content
// only 100 high gives 300 for both, so short content hangs from the top. The max and min keep the
// range from turning negative, which std::clamp in clampedOffset relies on.
Rect ScrollView::restingOffsetRange() const {
    const Size b = frame().size;
    const double minY = b.height - contentSize_.height - inset_.top;
    const double maxY = std::max(minY, inset_.bottom);
    const double maxX = inset_.left;
    const double minX = std::min(maxX, b.width - contentSize_.width - inset_.right);
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Point ScrollView::clampedOffset(Point p) const {
    const Rect r = restingOffsetRange();
    return Point(std::clamp(p.x, r.x(), r.x() + r.width()), std::clamp(p.y, r.y(), r.y() + r.height()));
}

// The top is the lowest y but the left edge is the highest x, so the corner mixes both ends of the
// range.
Point ScrollView::topOffset() const {
    const Rect r = restingOffsetRange();
    return Point(r.x() + r.width(), r.y());
}

Rect ScrollView::visibleContentRect() const {
    // An offset of -600 at height 400 shows content y 600 to 1000, the top part of content 1000
    // high.
    return Rect(-offset_.x, -offset_.y, frame().width(), frame().height());
}

void ScrollView::scrollRectToVisible(const Rect &rect, bool animated) {
    const Rect visible = visibleContentRect();
    // Moves only as far as needed. With 600 to 1000 visible at height 400, a rectangle from 500 to
    // 550 gives offset -500, which shows 500 to 900. The upper edge is tested first, so it wins
    // when the rectangle sticks out at both ends.
    Point next = offset_;
    // Content coordinates: the visible area is [-offset.y, -offset.y + height].
    if (rect.maxY() > visible.maxY())
        next.y = frame().height() - rect.maxY();
    else if (rect.minY() < visible.minY())
        next.y = -rect.minY();
    if (rect.maxX() > visible.maxX())
        next.x = frame().width() - rect.maxX();
    else if (rect.minX() < visible.minX())
        next.x = -rect.minX();
    next = clampedOffset(next);
    if (next != offset_) setContentOffset(next, animated);
}

void ScrollView::scrollToTop(bool animated) {
    setContentOffset(topOffset(), animated);
}

bool ScrollView::isAnimatingOffset() const {
    return Animator::shared().animation(this, ContentOffsetKey) != nullptr;
}

void ScrollView::stopOffsetAnimation() {
    Animator::shared().removeAnimation(this, ContentOffsetKey);
    // The offset stays where the animation left it, even past an edge; a caller that wants it
    // settled must start a bounce.
    bouncing_ = false;
}

void ScrollView::bounceBackIfNeeded() {
    if (clampedOffset(offset_) == offset_) return;
    auto anim = std::make_shared<BounceAnimation>();
    anim->setProperty(offsetProperty());
    bouncing_ = true;
    std::weak_ptr<foundation::Object> weak = weak_from_this();
    // The completion holds the view weakly, so this closure neither keeps it alive nor touches it
    // once it is gone.
    anim->setCompletion([weak](bool) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->bouncing_ = false;
    });
    Animator::shared().addAnimation(anim, shared_from_this(), ContentOffsetKey);
}

bool ScrollView::canScrollVertically() const {
    return contentSize_.height + inset_.top + inset_.bottom > frame().height() || alwaysBounceVertical_;
}

bool ScrollView::canScrollHorizontally() const {
    return contentSize_.width + inset_.left + inset_.right > frame().width() || alwaysBounceHorizontal_;
}

// Past an edge the content moves less and less: at most `dimension` however far it is pulled.
double ScrollView::rubberBand(double raw, double min, double max, double dimension) const {
    if (dimension <= 0 || (raw >= min && raw <= max)) return std::clamp(raw, min, max);
    if (!bounces_) return std::clamp(raw, min, max);
    const double over = raw < min ? min - raw : raw - max;
    // With dimension 400, a pull of 100 past the edge shows about 48, and the shown distance
    // approaches but never reaches 400.
    const double shown = (1.0 - 1.0 / (over * 0.55 / dimension + 1.0)) * dimension;
    return raw < min ? min - shown : max + shown;
}

// The inverse of rubberBand: with dimension 400, about 48 shown past an edge gives back a pull of
// about 100.
double ScrollView::unRubberBand(double shown, double min, double max, double dimension) const {
    if (dimension <= 0 || (shown >= min && shown <= max)) return shown;
    double over = shown < min ? min - shown : shown - max;
    // At a full dimension the divisor below would be zero, so the distance is capped just short of
    // it.
    over = std::min(over, dimension * 0.999);
    const double raw = dimension * (1.0 / (1.0 - over / dimension) - 1.0) / 0.55;
    return shown < min ? min - raw : max + raw;
}

void ScrollView::scrollWheel(const Event &e) {
    double dx = e.scrollingDeltaX(), dy = e.scrollingDeltaY();
    if (!e.hasPreciseScrollingDeltas()) dx *= kLineScrollStep, dy *= kLineScrollStep;
    const uint32_t phase = e.phase(), momentum = e.momentumPhase();
    const Rect range = restingOffsetRange();
    const double minX = range.x(), maxX = range.x() + range.width();
    const double minY = range.y(), maxY = range.y() + range.height();
    const bool vertical = canScrollVertically(), horizontal = canScrollHorizontally();
    // y up: a positive vertical delta shows what lies above, so the content moves down.
    const double stepX = horizontal ? dx : 0, stepY = vertical ? -dy : 0;

    if (phase & (Event::PhaseBegan | Event::PhaseMayBegin)) {
        stopOffsetAnimation();
        inMomentum_ = false;
        dragging_ = true;
        // rawOffset_ follows the pull without resistance. Undoing the rubber band here lets a
        // gesture catch content in mid-bounce without a jump.
        rawOffset_ = Point(unRubberBand(offset_.x, minX, maxX, frame().width()),
                           unRubberBand(offset_.y, minY, maxY, frame().height()));
    }
    if (phase & (Event::PhaseBegan | Event::PhaseChanged)) {
        if (!dragging_) { // a gesture whose beginning went elsewhere
            dragging_ = true;
            rawOffset_ = offset_;
        }
        rawOffset_.x += stepX;
        rawOffset_.y += stepY;
        // The band is computed from the raw total each time; applying it to the shown offset would
        // compound the resistance with every event.
        applyOffset(Point(rubberBand(rawOffset_.x, minX, maxX, frame().width()),
                          rubberBand(rawOffset_.y, minY, maxY, frame().height())));
        return;
    }
    if (phase & (Event::PhaseEnded | Event::PhaseCancelled)) {
        const bool was = dragging_;
        dragging_ = false;
        // The offset is the same before and after, but dragging_ has just changed, so they are
        // told even without movement.
        if (was) contentOffsetDidChange(offset_); // observers see the release
        bounceBackIfNeeded();
        return;
    }
    if (momentum & Event::PhaseBegan) inMomentum_ = true;
    if (momentum & (Event::PhaseBegan | Event::PhaseChanged)) {
        // Momentum never pulls past an edge, and waits while a bounce runs.
        if (bouncing_) return;
        applyOffset(clampedOffset(Point(offset_.x + stepX, offset_.y + stepY)));
        return;
    }
    if (momentum & (Event::PhaseEnded | Event::PhaseCancelled)) {
        inMomentum_ = false;
        bounceBackIfNeeded();
        return;
    }
    if (phase == Event::PhaseNone && momentum == Event::PhaseNone) {
        // A wheel event that moves neither axis goes to the base class and leaves a running
        // animation alone.
        if (stepX == 0 && stepY == 0) {
            View::scrollWheel(e);
            return;
        }
        stopOffsetAnimation();
        applyOffset(clampedOffset(Point(offset_.x + stepX, offset_.y + stepY)));
    }
}

void ScrollView::layoutSubviews() {
    // Attaches the content and the indicator before the base class lays out the subviews.
    contentView();
    View::layoutSubviews();
}

void ScrollView::drawRect(const Rect &dirty) {
    View::drawRect(dirty);
}

void ScrollView::updateIndicators() {
    if (!verticalIndicator_) return;
    const Size b = frame().size;
    const double track = b.height - indicatorInsets_.top - indicatorInsets_.bottom;
    // Content taller than the view rules out a division by zero below, and the track test leaves
    // room for the shortest indicator.
    const bool show = showsVertical_ && contentSize_.height > b.height && track > kIndicatorMinLength;
    verticalIndicator_->setHidden(!show);
    if (!show) return;
    // The part shown, shortened while the content is pulled past an edge.
    const Rect range = restingOffsetRange();
    const double over = offset_.y < range.y()                    ? range.y() - offset_.y
                        : offset_.y > range.y() + range.height() ? offset_.y - range.y() - range.height()
                                                                 : 0;
    // Height and track 400 with content 1000 give 160; pulled 40 past an edge, 120.
    double length = std::max(kIndicatorMinLength, track * b.height / contentSize_.height - over);
    length = std::min(length, track);
    const double scrollable = range.height();
    // 0 at the top of the content, 1 at its bottom.
    const double progress = scrollable > 0 ? std::clamp((offset_.y - range.y()) / scrollable, 0.0, 1.0) : 0;
    // With y up, the top of the content puts the indicator at the high end: track 400 and length
    // 160 give y 240 at progress 0, and 0 at progress 1.
    const double y = indicatorInsets_.bottom + (track - length) * (1.0 - progress);
    verticalIndicator_->setFrame(
        Rect(b.width - kIndicatorWidth - indicatorInsets_.right, y, kIndicatorWidth, length));
}

} // namespace toolkit
