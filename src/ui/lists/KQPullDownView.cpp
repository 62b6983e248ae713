/*
 * Turns the table's content-offset changes into state changes, and those into opacities, an arrow
 * angle and a top inset. observeValueForKeyPath decides when to arm and load; setState applies a
 * state through showActivity, setImageFlipped and setInsetTop, in an order that matters because
 * the first two write the same opacities. The table is held weakly, so this view does not keep it
 * alive. Views have to come from create, since the constructor makes neither the layers nor the
 * observation.
 */
#include "KQPullDownView.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "BasicAnimation.h"
#include "KQPullDownViewDelegate.h"
#include "PUIListPictures.h"
#include "ViewAnimation.h"

#include <QPointF>

using foundation::EdgeInsets;
using foundation::Rect;
using toolkit::Layer;

namespace {
const QString kArrowAngleKey = QStringLiteral("arrowAngle");

// The angle itself is animated: interpolating the rotation matrix from π to 2π
// would shrink the arrow through a point.
toolkit::AnimatableProperty arrowAngleProperty() {
    return toolkit::AnimatableProperty(
        kArrowAngleKey,
        [](foundation::Object &o) {
            return toolkit::AnimatableProperty::Values{
                static_cast<KQPullDownView &>(o).presentedArrowAngle()};
        },
        [](foundation::Object &o, const toolkit::AnimatableProperty::Values &v) {
            // The property carries exactly one number; a value list of another length is ignored.
            if (v.size() == 1) static_cast<KQPullDownView &>(o).presentArrowAngle(v[0]);
        },
        0.001);
}
} // namespace

KQPullDownView::KQPullDownView(const Rect &frame) : PUIView(frame) {}

KQPullDownView::~KQPullDownView() {
    // The turn animation is registered with the shared animator for this object, so it is taken
    // out before the object goes.
    toolkit::Animator::shared().removeAllAnimations(this);
}

std::shared_ptr<KQPullDownView>
KQPullDownView::create(const std::shared_ptr<toolkit::ScrollView> &scrollView) {
    auto view = std::make_shared<KQPullDownView>(frameWithScrollView(*scrollView));
    view->scrollView_ = scrollView;
    // The view owns the observation token, so a strong capture in the callback would form a cycle
    // and keep the view alive.
    std::weak_ptr<KQPullDownView> weak = view;
    view->observation_ = scrollView->observe(
        toolkit::ScrollView::ContentOffsetKey, [weak](const QVariant &, const QVariant &newValue) {
            if (auto self = weak.lock())
                self->observeValueForKeyPath(toolkit::ScrollView::ContentOffsetKey, newValue);
        });
    const double w = view->frame().width();

    // A whole column high: its grey and its edge are filled by the compositor
    // instead of being painted into a bitmap of that size.
    view->setBackgroundColor(QColor::fromRgbF(0.941, 0.941, 0.941));
    view->edge_ = std::make_shared<Layer>();
    view->edge_->setFrame(Rect(0, 0, w, 1));
    view->edge_->setBackgroundColor(QColor::fromRgbF(0.768, 0.768, 0.768));
    view->layer().addSublayer(view->edge_);

    view->arrowImage_ = std::make_shared<Layer>();
    view->arrowImage_->setFrame(Rect(w / 2 - 11, 11, 23, 53));
    view->arrowImage_->setContentsGravity(toolkit::ContentsGravity::ResizeAspect);
    view->arrowImage_->setContents(PUIListPictures::named(QStringLiteral("pull-to-refresh-arrow.png")));
    // Needs arrowImage_ to exist, because the angle is written to that layer's transform at once.
    view->presentArrowAngle(view->arrowAngle_);
    view->layer().addSublayer(view->arrowImage_);

    view->refreshImage_ = std::make_shared<Layer>();
    view->refreshImage_->setFrame(Rect(w / 2 - 24, 16, 48, 38));
    view->refreshImage_->setContentsGravity(toolkit::ContentsGravity::ResizeAspect);
    view->refreshImage_->setContents(PUIListPictures::named(QStringLiteral("release-to-refresh.png")));
    view->refreshImage_->setOpacity(0);
    view->layer().addSublayer(view->refreshImage_);

    view->activityView_ = std::make_shared<toolkit::Spinner>(Rect(), toolkit::Spinner::Style::Gray);
    view->activityView_->setAutoresizingMask(toolkit::FlexibleWidth);
    view->addSubview(view->activityView_);
    // Comes last because setState uses both picture layers and the spinner. The angle already is
    // 2π, so no turn is started.
    view->setState(Idle);
    return view;
}

Rect KQPullDownView::frameWithScrollView(const toolkit::ScrollView &scrollView) {
    return Rect(0, scrollView.contentSize().height, scrollView.frame().width(), scrollView.frame().height());
}

void KQPullDownView::updateFrame() {
    // The header sits on top of the content, so its y has to follow the content height; the table
    // calls this after each of its layouts.
    if (auto sv = scrollView()) setFrame(frameWithScrollView(*sv));
}

void KQPullDownView::stopObserving() {
    observation_.reset();
}

void KQPullDownView::layoutSubviews() {
    PUIView::layoutSubviews();
    // Stand-alone layers do not follow the view's size: keep them centred.
    const double w = frame().width();
    edge_->setFrame(Rect(0, 0, w, 1));
    arrowImage_->setFrame(Rect(w / 2 - 11, 11, 23, 53));
    refreshImage_->setFrame(Rect(w / 2 - 24, 16, 48, 38));
    if (!activityView_->isHidden()) activityView_->setFrame(Rect(w / 2 - 10, 26, 20, 20));
}

void KQPullDownView::setInsetTop(double top) {
    if (auto sv = scrollView()) sv->setContentInset(EdgeInsets(top, 0, 0, 0));
}

void KQPullDownView::setState(int32_t state) {
    // Stored before the effects below, so an offset change reported while the inset is being set
    // is judged against the new state.
    state_ = state;
    switch (state) {
    case Idle:
        // showActivity(false) leaves both pictures at opacity 1; setImageFlipped has to follow it
        // to hide the one that does not belong to the state.
        showActivity(false, false);
        setImageFlipped(false);
        setInsetTop(0);
        break;
    case Armed:
        showActivity(false, false);
        setImageFlipped(true);
        setInsetTop(0);
        break;
    case Loading:
        showActivity(true, true);
        setImageFlipped(false);
        // setImageFlipped(false) has just set the arrow's opacity back to 1, which would show it
        // behind the spinner, so it is put to 0 again without a fade.
        toolkit::ViewAnimation::performWithoutAnimation([&] { arrowImage_->setOpacity(0); });
        setInsetTop(kLoadingInset);
        break;
    default:
        break;
    }
}

void KQPullDownView::showActivity(bool show, bool animated) {
    if (show) {
        activityView_->startAnimating();
        // layoutSubviews skips a hidden spinner, so its frame is set afresh here when it is shown.
        activityView_->setFrame(Rect(frame().width() / 2 - 10, 26, 20, 20));
        activityView_->setAlpha(1);
    } else {
        activityView_->setAlpha(0);
        activityView_->stopAnimating();
    }
    toolkit::ViewAnimation::animate(animated ? 0.1 : 0, [&] {
        arrowImage_->setOpacity(show ? 0 : 1);
        refreshImage_->setOpacity(show ? 0 : 1);
    });
}

void KQPullDownView::setImageFlipped(bool flipped, bool) {
    toolkit::ViewAnimation::animate(0.1, [&] {
        // Armed is π and the rest position is 2π rather than 0, so the arrow turns between 3.14
        // and 6.28 both ways.
        setArrowAngle(flipped ? M_PI : 2 * M_PI);
        arrowImage_->setOpacity(flipped ? 0 : 1);
        refreshImage_->setOpacity(flipped ? 1 : 0);
        refreshImage_->setTransform(toolkit::Transform::rotation(flipped ? M_PI : 0));
    });
}

void KQPullDownView::setArrowAngle(double radians) {
    // Asking for the angle already aimed at must not start another turn. Compares the target, not
    // the angle on show, which may still be moving.
    if (radians == arrowAngle_) return;
    arrowAngle_ = radians;
    auto anim = toolkit::BasicAnimation::make(arrowAngleProperty(), {radians}, 0.1);
    // The start value is the angle shown now (an unfinished turn included).
    toolkit::Animator::shared().addAnimation(anim, shared_from_this(), kArrowAngleKey);
}

void KQPullDownView::presentArrowAngle(double radians) {
    presentedAngle_ = radians;
    // Set directly: inside a view animation the layer would animate the matrix itself.
    toolkit::ViewAnimation::performWithoutAnimation(
        [&] { arrowImage_->setTransform(toolkit::Transform::rotation(radians)); });
}

void KQPullDownView::finishedLoading() {
    // Only a loading header closes; a late or repeated call leaves an idle or armed one alone.
    if (state_ != Loading) return;
    toolkit::ViewAnimation::animate(0.3, [&] { setState(Idle); });
}

void KQPullDownView::observeValueForKeyPath(const QString &keyPath, const QVariant &newValue) {
    if (keyPath != toolkit::ScrollView::ContentOffsetKey) return;
    auto sv = scrollView();
    if (!sv) return;
    const double offsetY = newValue.toPointF().y();
    // The y axis points up, so d is 0 with the first row at the top edge and negative when pulled
    // past it. With content 1000 high in a table of 400, the top is at offset -600; an offset of
    // -690 gives d = -90, which is beyond -80 and arms.
    const double d = sv->contentSize().height - sv->frame().height() + offsetY;
    if (sv->isDragging()) {
        // Wherever the drag began: one that scrolls up to the top and on past it arms too.
        if (state_ == Armed && d > -kArmDistance && d < 0)
            setState(Idle);
        else if (state_ == Idle && d < -kArmDistance)
            setState(Armed);
        else if (state_ == Loading)
            setInsetTop(d >= 0 ? 0 : d > -kLoadingInset ? -d : kLoadingInset);
        return;
    }
    // Reached when the offset changes without a drag. The state becomes Loading before the
    // delegate is told, so further offset changes do not ask it twice, and a delegate that
    // finishes at once finds a loading header to close.
    if (state_ == Armed) {
        toolkit::ViewAnimation::animate(0.2, [&] { setState(Loading); });
        auto d = delegate();
        if (d && d->respondsToPullToRefreshViewShouldRefresh()) d->pullToRefreshViewShouldRefresh(*this);
    }
}
