/*
 * Runs one column of screens as a stack whose last entry is the one shown. Pushing, popping,
 * replacing the root and swiping back change the stack at once or at the start of a slide, while
 * the animation completions later remove the covered or leaving view and send the closing
 * appearance calls. Because those completions arrive late, they check what is on top by then, and
 * a sliding push blocks pops while a sliding pop blocks pushes. Without a loaded view only the
 * stack changes, and viewDidLoad() shows its top. Key, menu and notification handlers and the push
 * shortcuts all work on this same stack.
 */
#include "PMColumnViewController.h"

#include "KQAccountUserViewController.h"
#include "KQComposeWindow.h"
#include "KQTrendStatusStreamViewController.h"
#include "KQUserViewController.h"
#include "PMUserFollowersViewController.h"
#include "PMUserFollowingViewController.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "AutoresizingMask.h"
#include "BasicAnimation.h"
#include "Event.h"
#include "HostView.h"
#include "KQAdditions.h"
#include "LayerTransaction.h"
#include "Log.h"
#include "PMAutomaticRefreshing.h"
#include "PMRootViewController.h"
#include "PMSatelliteWindow.h"
#include "PMUserPreferences.h"
#include "PUIAccountViewController.h"
#include "PUIPanGestureRecognizer.h"
#include "PUIView.h"
#include "PUIViewGeometry.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroForMacAppDelegate.h"
#include "PliroTrendStatusesStream.h"
#include "PliroUser.h"
#include "SpringAnimation.h"
#include "TextUtils.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <QAction>
#include <QUuid>

#include <algorithm>
#include <cmath>

using foundation::Rect;
using toolkit::AnimationCurve;
using toolkit::ViewAnimation;

namespace {

Rect offsetX(const Rect &r, double dx) {
    return Rect(r.x() + dx, r.y(), r.width(), r.height());
}

// The bounds are given before view() is asked for, since that call may be the one that builds the
// view.
void showInColumn(const std::shared_ptr<PUIViewController> &controller, const Rect &frame) {
    controller->setInitialBounds(frame);
    controller->view()->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
}

// A running slide of the view (view animations) or of its layer (the engine).
bool isAnimating(const toolkit::View &view) {
    auto &animator = toolkit::Animator::shared();
    return !animator.animationKeys(&view).empty() || !animator.animationKeys(&view.layer()).empty();
}

// Meant for slide completions, which can run after the stack has changed again. A column that is
// already gone counts as not showing the screen, so the view is removed. The loaded check avoids
// building a view just to take it out.
void removeViewUnlessShown(const std::shared_ptr<PUIViewController> &controller,
                           const std::weak_ptr<PMColumnViewController> &column) {
    // A screen shown again meanwhile keeps its view.
    if (auto c = column.lock())
        if (c->topViewController() == controller) return;
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
}

} // namespace

// The identifier is made once and stays the same for the column's life; the destructor sends it
// out so that others can match the column that went.
PMColumnViewController::PMColumnViewController()
    : uniqueIdentifier_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    auto &nc = foundation::NotificationCenter::defaultCenter();
    // Removed in the destructor before the column goes, so `this` stays valid in them.
    observers_.push_back(nc.addObserver(PliroApplicationWillTerminateNotification, nullptr,
                                        [this](auto &) { applicationWillTerminate(); }));
    observers_.push_back(nc.addObserver(PMUserDisplayPreferenceSetDidChangeNotification, nullptr,
                                        [this](auto &) { displayPreferenceSetDidChange(); }));
    observers_.push_back(
        nc.addObserver(PliroDidHeartbeatNotification, nullptr, [this](auto &) { heartbeat(); }));
    observers_.push_back(nc.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                        [this](auto &) { accountSetDidChange(); }));
}

PMColumnViewController::~PMColumnViewController() {
    // Cleared by hand and not left to member destruction, so the post below cannot reach this
    // column's own handlers.
    observers_.clear();
    // A destructor cannot hand itself out as a shared object: the identifier says who goes.
    foundation::NotificationCenter::defaultCenter().post(
        PliroObjectWithIdentifierWillDeallocNotification, nullptr,
        QVariantMap{{PliroObjectUserInfoUniqueIdentifierKey, uniqueIdentifier_}});
}

// --- the stack

std::shared_ptr<PUIViewController> PMColumnViewController::topViewController() const {
    return columns_.empty() ? nullptr : columns_.back();
}

std::shared_ptr<PUIViewController> PMColumnViewController::rootViewController() const {
    return columns_.empty() ? nullptr : columns_.front();
}

bool PMColumnViewController::isRoot(const PUIViewController &controller) const {
    return !columns_.empty() && columns_.front().get() == &controller;
}

std::vector<std::shared_ptr<PUIViewController>> PMColumnViewController::visibleViewControllers() const {
    if (columns_.empty()) return {};
    return {columns_.back()};
}

// The screen a back swipe uncovers: for a stack A, B, C it is B, and null when only the root is
// left.
std::shared_ptr<PUIViewController> PMColumnViewController::underlyingViewController() const {
    return columns_.size() < 2 ? nullptr : columns_[columns_.size() - 2];
}

// --- derived values

bool PMColumnViewController::isSnapped() const {
    // Snapped means secondary and not inside a satellite window. A secondary column without a view
    // or window also counts as snapped, because the cast of a null window is null. The loaded
    // check keeps this query from building the view.
    if (!isSecondary()) return false;
    auto window = isViewLoaded() ? const_cast<PMColumnViewController *>(this)->view()->window() : nullptr;
    return !std::dynamic_pointer_cast<PMSatelliteWindow>(window);
}

foundation::EdgeInsets PMColumnViewController::toolbarContentInsets() const {
    // The main column gets 0, a secondary column beside it 24, and one in its own satellite window
    // 68.
    const double left = !isSecondary() ? 0 : isSnapped() ? 24 : 68;
    return foundation::EdgeInsets(0, left, 0, 0);
}

bool PMColumnViewController::isInMainStyleWindow() const {
    auto window = isViewLoaded() ? const_cast<PMColumnViewController *>(this)->view()->window() : nullptr;
    return std::dynamic_pointer_cast<PliroMac2Window>(window) != nullptr;
}

// An empty rectangle until the view exists, so the transitions test isViewLoaded() before they
// rely on it.
Rect PMColumnViewController::controllerFrame() const {
    return isViewLoaded() ? const_cast<PMColumnViewController *>(this)->view()->bounds() : Rect();
}

std::shared_ptr<PMRootViewController> PMColumnViewController::rootParent() const {
    return std::dynamic_pointer_cast<PMRootViewController>(parentViewController());
}

void PMColumnViewController::viewDidLoad() {
    KQMasterViewController::viewDidLoad();
    // Slides begin or end outside the bounds, for example at the column's width plus the shadow;
    // without clipping they would be drawn over the neighbouring column.
    view()->setClipsToBounds(true);
    if (auto v = std::dynamic_pointer_cast<PUIView>(view())) {
        // The view owns the recognizer and the column owns the view, so a strong pointer here
        // would form a cycle and the column would never be freed.
        std::weak_ptr<PMColumnViewController> weak = sharedColumn();
        auto pan =
            std::make_shared<PUIPanGestureRecognizer>(weak, &PMColumnViewController::gestureRecognized);
        pan->setCancelsEvent(true);
        pan->setDelegate(weak);
        pan->setDirection(PUIPanGestureRecognizer::Right);
        v->addGestureRecognizer(pan);
    }
    // Screens pushed before the view existed: the top one shows with it.
    if (auto top = topViewController()) {
        showInColumn(top, controllerFrame());
        top->view()->setFrame(controllerFrame());
        view()->addSubview(top->view());
    }
}

// Pairs with updateFirstResponder(): a transition keeps the host's focus-change count at its start
// and hands it back at its end. If the count was 7 and the user focused a field during the slide,
// it is 8 by then, and the user's choice stands. Without a host the token is 0.
uint64_t PMColumnViewController::firstResponderToken() const {
    auto *host = isViewLoaded() ? const_cast<PMColumnViewController *>(this)->view()->hostView() : nullptr;
    return host ? host->firstResponderChangeCount() : 0;
}

void PMColumnViewController::updateFirstResponder(const std::shared_ptr<PUIViewController> &controller,
                                                  uint64_t token) {
    auto *host = view()->hostView();
    // A focus change made meanwhile wins.
    if (!host || host->firstResponderChangeCount() != token) return;
    host->makeFirstResponder(controller);
}

// --- transitions

bool PMColumnViewController::redirected(const std::shared_ptr<PUIViewController> &controller) {
    // True tells the caller that the request has been dealt with and its own stack must stay
    // untouched. That includes the Option case in which there was no parent to add a column to.
    if (KQAdditions::commandKeyAreOnlyModifier()) {
        openViewControllerInSatelliteWindow(controller);
        return true;
    }
    if (KQAdditions::optionKeyAreOnlyModifier()) {
        // A satellite's own column has no parent: nothing then.
        if (auto root = rootParent()) root->addColumnWithViewController(controller);
        return true;
    }
    return false;
}

void PMColumnViewController::pushViewController(const std::shared_ptr<PUIViewController> &controller,
                                                bool animated) {
    // Redirection comes before the other checks because it does not touch this stack: it works
    // even while a pop is sliding.
    if (!controller || redirected(controller)) return;
    // While a pop slides, the revealed screen has not had its viewDidAppear yet, so the push is
    // dropped, not queued.
    if (animatingPop_) return;
    // Compares pointers, not content: a second screen for the same user passes. The same object
    // twice would have to show its one view at two levels of the stack.
    if (std::find(columns_.begin(), columns_.end(), controller) != columns_.end()) {
        foundation::log(QStringLiteral("column: a screen already on the stack is not pushed again"));
        return;
    }
    // Set before the view is asked for, so a screen whose view is built below already has its
    // column as parent.
    controller->setParentViewController(
        std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
    if (isViewLoaded()) {
        // Still the screen about to be covered, because the new one joins the stack only at the
        // end.
        auto old = topViewController();
        const Rect frame = controllerFrame();
        // With a 400-point column at x 0 the view starts at 400 plus the shadow width, so not even
        // its shadow shows before the slide.
        const Rect start = offsetX(frame, frame.width() + kShadowWidth);
        showInColumn(controller, frame);
        auto v = controller->view();
        controller->appendBoxShadow();
        view()->addSubview(v);
        if (animated) {
            animatingPush_ = true;
            // Puts the view at its starting place first; the animation below then has a distance
            // to cover.
            toolkit::LayerTransaction::perform([&] { v->setFrame(start); });
            if (old) old->viewWillDisappear(true);
            controller->viewWillAppear(true);
            std::weak_ptr<PMColumnViewController> weak = sharedColumn();
            ViewAnimation::animate(
                kPushDuration, [&] { v->setFrame(frame); },
                [weak, old, controller](bool) {
                    // The old view stays under the moving one until now, so no empty column shows
                    // through. It may be on top again by this time, for instance as a new root,
                    // and then keeps its view.
                    if (old) removeViewUnlessShown(old, weak);
                    controller->viewDidAppear(true);
                    if (auto self = weak.lock()) self->animatingPush_ = false;
                });
        } else {
            v->setFrame(frame);
            controller->viewWillAppear(false);
            if (old) {
                old->viewWillDisappear(false);
                old->view()->removeFromSuperview();
            }
            controller->viewDidAppear(false);
        }
        dissociateAllNipples();
    }
    // Done last because the code above takes topViewController() for the old screen. It also runs
    // without a view, leaving the screen for viewDidLoad() to show.
    columns_.push_back(controller);
}

bool PMColumnViewController::popViewControllerAnimated(bool animated) {
    // The root is never popped, so a column that has a screen keeps one. False means the stack did
    // not change.
    if (animatingPush_ || columns_.size() < 2) return false;
    // This pointer, and its copy in the completion, keep the screen alive after it has left the
    // stack, until its slide is over.
    auto popped = columns_.back();
    popped->setParentViewController(nullptr);
    columns_.pop_back();
    if (isViewLoaded()) {
        auto revealed = columns_.back();
        const Rect frame = controllerFrame();
        showInColumn(revealed, frame);
        auto rv = revealed->view();
        // A screen below the top is only marked when a display preference changes; its layout
        // catches up here, before it is seen.
        revealed->relayoutIfNeeded();
        // Index 0 puts it beneath the leaving view, which uncovers it while sliding away.
        view()->insertSubview(rv, 0);
        const uint64_t token = firstResponderToken();
        auto pv = popped->view();
        if (animated) {
            animatingPop_ = true;
            toolkit::LayerTransaction::perform([&] {
                rv->setFrame(frame);
                pv->setFrame(frame);
            });
            popped->viewWillDisappear(true);
            popped->appendBoxShadow();
            revealed->viewWillAppear(true);
            std::weak_ptr<PMColumnViewController> weak = sharedColumn();
            ViewAnimation::animate(
                kPushDuration, [&] { pv->setFrame(offsetX(frame, frame.width() + kShadowWidth)); },
                [weak, popped, revealed, token](bool) {
                    // The view is removed and the appearance call sent even if the column is gone;
                    // only the focus and the flag need the column itself.
                    popped->view()->removeFromSuperview();
                    revealed->viewDidAppear(true);
                    if (auto self = weak.lock()) {
                        self->updateFirstResponder(revealed, token);
                        self->animatingPop_ = false;
                    }
                });
        } else {
            rv->setFrame(frame);
            revealed->viewWillAppear(false);
            popped->viewWillDisappear(false);
            pv->removeFromSuperview();
            revealed->viewDidAppear(false);
            updateFirstResponder(revealed, token);
        }
    }
    dissociateAllNipples();
    return true;
}

void PMColumnViewController::popToViewController(const std::shared_ptr<PUIViewController> &controller,
                                                 bool animated) {
    // A target that is null, already on top or not in the stack leaves everything as it is, as
    // does a push still sliding.
    if (animatingPush_ || !controller || controller == topViewController()) return;
    auto it = std::find(columns_.begin(), columns_.end(), controller);
    if (it == columns_.end()) return;
    // Only one slide is seen: the screens in between leave silently.
    const auto first = it + 1, last = columns_.end() - 1;
    for (auto c = first; c != last; ++c) {
        (*c)->setParentViewController(nullptr);
        if ((*c)->isViewLoaded()) (*c)->view()->removeFromSuperview();
    }
    columns_.erase(first, last);
    popViewControllerAnimated(animated);
}

bool PMColumnViewController::popToRootViewControllerAnimated(bool animated) {
    if (columns_.size() < 2) return false;
    popToViewController(columns_.front(), animated);
    return true;
}

void PMColumnViewController::setRootViewController(const std::shared_ptr<PUIViewController> &controller,
                                                   bool animated, bool canOpenInSatellite) {
    // Replaces the whole stack by one screen. The new root comes in from the left while the old
    // top drifts right beneath it, the reverse of a push.
    if (!controller) return;
    if (canOpenInSatellite && redirected(controller)) return;
    controller->setParentViewController(
        std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
    auto old = topViewController();
    // The new root may come from the old stack itself; clearing its parent too would undo the
    // assignment just made.
    for (const auto &c : columns_)
        if (c != controller) c->setParentViewController(nullptr);
    columns_.clear();
    if (!isViewLoaded()) {
        // Kept for when the view comes, as a push without a view would be.
        columns_.push_back(controller);
        return;
    }
    // Making the shown screen the root again must not tell it to disappear or remove its view, so
    // there is no old screen in that case.
    if (old == controller) old = nullptr;
    const Rect frame = controllerFrame();
    // In a 400-point column at x 0 the new view starts at −400 less the shadow width, and the old
    // one ends at 100, a quarter of the width, still partly visible until it is covered.
    const Rect start = offsetX(frame, -(frame.width() + kShadowWidth));
    const Rect oldEnd = offsetX(frame, frame.width() / 4);
    showInColumn(controller, frame);
    auto v = controller->view();
    view()->addSubview(v);
    // Added before any animation starts, so the completions compare against the new top.
    columns_.push_back(controller);
    // Used only by the branch without animation, which moves the focus to the new screen itself.
    const uint64_t token = firstResponderToken();
    std::weak_ptr<PMColumnViewController> weak = sharedColumn();
    if (animated) {
        toolkit::LayerTransaction::perform([&] { v->setFrame(start); });
        controller->appendBoxShadow();
        if (old) old->appendBoxShadow();
        bool oldStillAnimating = false;
        if (old) {
            old->viewWillDisappear(true);
            // Asked before the drift is started, so it finds only movement from an earlier
            // transition. A view already moving goes on at once and eases out; one at rest waits
            // for the drift delay and eases in and out.
            oldStillAnimating = isAnimating(*old->view());
        }
        controller->viewWillAppear(true);
        // The focus goes to the column at once; the token of this transition is spent.
        if (auto *host = view()->hostView())
            host->makeFirstResponder(std::static_pointer_cast<toolkit::Responder>(shared_from_this()));
        if (old) {
            auto ov = old->view();
            ViewAnimation::animate(
                kSetRootDuration, [&] { ov->setFrame(oldEnd); },
                [weak, old](bool) {
                    // The old screen is told it disappeared first; its view then goes, unless
                    // another transition has put it back on top.
                    old->viewDidDisappear(true);
                    removeViewUnlessShown(old, weak);
                },
                oldStillAnimating ? 0 : kSetRootDriftDelay,
                oldStillAnimating ? AnimationCurve::EaseOut : AnimationCurve::EaseInEaseOut);
        }
        ViewAnimation::animate(
            kSetRootDuration, [&] { v->setFrame(frame); },
            [weak, controller](bool) {
                // A screen already replaced by a later root does not appear any more.
                auto self = weak.lock();
                if (self && self->topViewController() == controller) controller->viewDidAppear(true);
            });
    } else {
        v->setFrame(frame);
        controller->appendBoxShadow();
        controller->viewWillAppear(false);
        updateFirstResponder(controller, token);
        controller->viewDidAppear(false);
        if (old) {
            old->viewWillDisappear(false);
            old->view()->removeFromSuperview();
            old->viewDidDisappear(false);
        }
    }
    dissociateAllNipples();
}

// --- other windows and columns

void PMColumnViewController::openViewControllerInSatelliteWindow(
    const std::shared_ptr<PUIViewController> &controller) {
    if (!controller) return;
    // The top screen stays where it is; it is told so, as after a sheet.
    if (auto top = topViewController()) {
        top->viewWillDisappear(false);
        top->viewWillAppear(false);
    }
    // Taken from the column as it is on screen now; without a view the new window gets an empty
    // rectangle.
    const Rect oldFrame = isViewLoaded() ? view()->frameOnScreen() : Rect();
    auto window = PMSatelliteWindow::create(controller, oldFrame);
    // The new window takes over this window's level, so the two stack by the same rules.
    if (auto mine = isViewLoaded() ? view()->window() : nullptr) window->setLevel(mine->level());
    window->makeKeyAndOrderFront();
    window->positionWindowAnimated(false);
}

// Moves the top screen out by showing a copy of it and then popping the original. The copy is
// needed because one screen has a single view, which cannot sit in two windows. A screen whose
// copy is not a view controller stays where it is.
void PMColumnViewController::openCurrentViewControllerInSatelliteWindow() {
    auto top = topViewController();
    if (!top) return;
    auto copy = std::dynamic_pointer_cast<PUIViewController>(top->copy());
    if (!copy) return;
    // Measured before the pop below, while the original still stands in its place.
    const Rect oldFrame = top->isViewLoaded() ? top->view()->frameOnScreen() : Rect();
    auto window = PMSatelliteWindow::create(copy, oldFrame);
    if (auto mine = isViewLoaded() ? view()->window() : nullptr) window->setLevel(mine->level());
    window->makeKeyAndOrderFront();
    window->positionWindowAnimated(true);
    // The root is kept even though its copy is now open elsewhere, since a pop would leave the
    // column empty.
    if (columns_.size() > 1) popViewControllerAnimated(false);
}

// --- going back

void PMColumnViewController::runRootViewBounceAnimation() {
    auto top = topViewController();
    if (!top || !top->isViewLoaded()) return;
    auto v = top->view();
    auto layer = v->layerRef();
    auto &animator = toolkit::Animator::shared();
    // A repeated key press starts the bounce afresh; without this, a spring from the previous one
    // would pull against it.
    animator.removeAllAnimations(layer.get());
    const double width = v->frame().width();
    // A 300-point view is scaled by 1 + 15 / 300 = 1.05, so the stretch is 15 points at any width.
    // The test for a width of 0 avoids dividing by it.
    auto pull = toolkit::BasicAnimation::make(toolkit::AnimatableProperty::layerScaleXY(),
                                              {width > 0 ? 1 + 15 / width : 1, 1}, 0.08);
    std::weak_ptr<toolkit::Layer> weakLayer = layer;
    // The way back is started from the end of the pull, so the two never drive the same scale
    // together. The layer is held weakly, as the view may be gone by then.
    pull->setCompletion([weakLayer](bool) {
        auto l = weakLayer.lock();
        if (!l) return;
        auto back =
            toolkit::SpringAnimation::make(toolkit::AnimatableProperty::layerScaleXY(), {1, 1}, 20, 18);
        toolkit::Animator::shared().addAnimation(back, l, QStringLiteral("pull-back"));
    });
    animator.addAnimation(pull, layer, QStringLiteral("pull"));
}

bool PMColumnViewController::performActionWithEvent(const toolkit::Event &e) {
    // Reacts to the left arrow only, and leaves it alone when Command is held.
    if (KQAdditions::commandKeyPressed(e)) return false;
    const QString &chars = e.charactersIgnoringModifiers();
    if (chars.isEmpty() || chars.at(0) != QChar(toolkit::Event::LeftArrowFunctionKey)) return false;
    if (columns_.size() > 1) {
        popViewControllerAnimated(true);
        // The key counts as handled even if the pop was refused because a push is still sliding.
        return true;
    }
    // At the root there is nothing to go back to: the bounce is only a hint, and false lets the
    // key travel on to the base class.
    if (topViewController()) runRootViewBounceAnimation();
    return false;
}

bool PMColumnViewController::performKeyAction(const toolkit::Event &e) {
    return performActionWithEvent(e) || KQMasterViewController::performKeyAction(e);
}

void PMColumnViewController::gestureRecognized(PUIPanGestureRecognizer &recognizer, const toolkit::Event &) {
    swipeChanged(recognizer.state(), recognizer.offset().x, recognizer.lastDeltaOffset().x);
}

// Follows one pan from begin to end. With a screen beneath, the top view is dragged aside to
// uncover it; at the root the top is stretched instead. The states depend on one another: what
// began prepares, the end either completes or takes back.
void PMColumnViewController::swipeChanged(int32_t state, double offsetX, double lastDeltaX) {
    auto top = topViewController();
    if (!top || !top->isViewLoaded()) return;
    auto tv = top->view();
    auto underlying = underlyingViewController();
    const Rect frame = controllerFrame();
    switch (state) {
    case 1: { // began
        // The lower screen is shown at once and told that it will appear. The end of the gesture
        // answers this with viewDidAppear, or with the disappearing pair when the top stays.
        if (underlying) {
            showInColumn(underlying, frame);
            auto uv = underlying->view();
            view()->insertSubviewBelow(uv, tv.get());
            underlying->relayoutIfNeeded();
            toolkit::LayerTransaction::perform([&] { uv->setFrame(frame); });
            underlying->viewWillAppear(true);
        }
        // An earlier bounce or stretch may still be springing back; its scale and animation would
        // otherwise fight the drag.
        tv->setTransform(toolkit::Transform::identity());
        toolkit::Animator::shared().removeAllAnimations(&tv->layer());
        break;
    }
    case 2: { // changed
        // Dragging left of the starting point counts as no movement.
        const double d = std::max(0.0, offsetX);
        if (underlying) {
            // The view follows at a third of the pointer's travel, rounded up: an offset of 100
            // gives ceil(33.3) = 34.
            PUIViewGeometry::setLeft(*tv, std::ceil(d / 3));
        } else if (tv->frame().width() > 0) {
            // Single precision, as the stretch has always been computed.
            const float stretch = std::sqrt(float(std::ceil(d))) / float(tv->frame().width());
            // An offset of 100 on a 400-point view gives sqrt(100) / 400 = 0.025 and so a scale of
            // 1.025. The root makes the stretch grow ever more slowly, which feels like
            // resistance.
            tv->layer().setTransform(toolkit::Transform::scale(1 + double(stretch), 1));
        }
        break;
    }
    case 3:
    case 4: { // ended or cancelled
        const double left = tv->frame().x();
        // The distance is that of the view, so the pointer has to travel about three times as far.
        // A last movement to the left means the user changed their mind, whatever the distance. A
        // cancelled gesture goes through the same test as an ended one.
        if (underlying && left >= kSwipeGoBackDistance && lastDeltaX >= 0) {
            top->viewWillDisappear(true);
            top->setParentViewController(nullptr);
            // Popped by hand because the lower view is already in place and told to appear, and
            // the slide has to go on from the dragged position. popViewControllerAnimated() would
            // put the top back to the full frame first.
            columns_.pop_back();
            const Rect f = tv->frame();
            ViewAnimation::animate(
                kPushDuration,
                [&] { tv->setFrame(Rect(f.width() + kShadowWidth, f.y(), f.width(), f.height())); },
                [top, underlying](bool) {
                    top->viewDidDisappear(true);
                    top->view()->removeFromSuperview();
                    underlying->viewDidAppear(true);
                });
            dissociateAllNipples();
            break;
        }
        // Takes back the viewWillAppear sent when the gesture began.
        if (underlying) underlying->viewWillDisappear(true);
        std::weak_ptr<PMColumnViewController> weak = sharedColumn();
        auto completion = [underlying, weak] {
            if (!underlying) return;
            underlying->viewDidDisappear(true);
            removeViewUnlessShown(underlying, weak);
        };
        if (underlying) {
            // A view that is already at 0 has no way to go, so the clean-up runs directly and
            // waits for no animation.
            if (left != 0)
                ViewAnimation::animate(
                    kSnapBackDuration, [&] { PUIViewGeometry::setLeft(*tv, 0); },
                    [completion](bool) { completion(); });
            else
                completion();
        } else {
            // Undoes the stretch; with no lower screen the shared completion then does nothing.
            auto spring =
                toolkit::SpringAnimation::make(toolkit::AnimatableProperty::layerScaleXY(), {1, 1}, 20, 20);
            spring->setCompletion([completion](bool) { completion(); });
            toolkit::Animator::shared().addAnimation(spring, tv->layerRef(), QStringLiteral("swipe.scale"));
        }
        break;
    }
    default:
        break;
    }
}

// --- menus and notifications

bool PMColumnViewController::validateMenuItem(QAction &item) const {
    // The menu item's object name carries the action. Refreshing is offered only when the top
    // screen can refresh, opening in a satellite window at any time, and other names are turned
    // down.
    const QString action = item.objectName();
    if (action == QLatin1String("refreshTopViewController"))
        return std::dynamic_pointer_cast<PMAutomaticRefreshing>(topViewController()) != nullptr;
    return action == QLatin1String("openCurrentViewControllerInSatelliteWindow");
}

bool PMColumnViewController::respondsToAction(const QString &action) const {
    // These names are repeated in validateMenuItem() and performAction(); a new action has to be
    // added in all three.
    return action == QLatin1String("openCurrentViewControllerInSatelliteWindow") ||
           action == QLatin1String("refreshTopViewController");
}

void PMColumnViewController::performAction(const QString &action, QAction *) {
    if (action == QLatin1String("openCurrentViewControllerInSatelliteWindow"))
        openCurrentViewControllerInSatelliteWindow();
    else if (action == QLatin1String("refreshTopViewController"))
        refreshTopViewController();
}

void PMColumnViewController::refreshTopViewController() {
    // The cast is the whole test: an empty stack or a screen without the refreshing interface
    // gives null, and nothing happens.
    if (auto refreshing = std::dynamic_pointer_cast<PMAutomaticRefreshing>(topViewController()))
        refreshing->refresh();
}

void PMColumnViewController::heartbeat() {
    // Only the top screen is refreshed; those beneath it are left alone.
    refreshTopViewController();
}

void PMColumnViewController::displayPreferenceSetDidChange() {
    // Every screen is marked, but only the top is laid out now. The others do it when a pop or a
    // swipe uncovers them, which saves laying out what nobody sees.
    for (const auto &c : columns_)
        c->setNeedsRelayout();
    if (auto top = topViewController()) top->relayoutIfNeeded();
}

void PMColumnViewController::applicationWillTerminate() {
    // Quitting goes through no pop or root change, so the visible screen gets its leaving call
    // here.
    if (auto top = topViewController()) top->viewWillDisappear(false);
}

void PMColumnViewController::accountSetDidChange() {
    // The main column does not react here; only a secondary column closes when its account goes.
    if (!isSecondary()) return;
    auto root = rootViewController();
    if (!root) return;
    // The column belongs to the account of its root screen; the accounts of screens pushed on top
    // are not considered.
    auto accountScreen = std::dynamic_pointer_cast<PUIAccountViewController>(root);
    auto account = accountScreen ? accountScreen->account() : nullptr;
    if (!account) {
        foundation::log(QStringLiteral("RootViewController must have an account"));
        return;
    }
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // Compares account objects by pointer; while the account is still in the list the column
    // stays.
    if (std::find(accounts.begin(), accounts.end(), account) != accounts.end()) return;
    auto self = sharedColumn(); // the column may go while its window closes
    // A snapped column is taken out of its parent, while one in a satellite window goes by closing
    // that window.
    if (isSnapped()) {
        if (auto parent = rootParent()) parent->removeColumn(self);
        return;
    }
    if (auto satellite = std::dynamic_pointer_cast<PMSatelliteWindow>(view()->window())) {
        // A sheet would keep the window open: it ends as its Cancel would end it.
        if (auto sheet = satellite->attachedSheet()) satellite->endSheet(sheet, 0);
        satellite->performClose();
    }
}

// --- push shortcuts

bool PMColumnViewController::pushUserViewControllerWithUsername(
    const QString &screenName, const std::shared_ptr<PliroAccount> &account) {
    auto top = topViewController();
    // Titles are bounded lines (a user screen's is its user's screen name).
    if (top && top->title() == foundation::boundedLine(screenName)) return false;
    std::shared_ptr<KQUserViewController> screen;
    const auto me = account ? account->user() : nullptr;
    // Case is ignored, so "alice" finds the account user "Alice" and opens the account's own
    // screen instead of a general user screen.
    if (me && me->screenName().compare(screenName, Qt::CaseInsensitive) == 0) {
        screen = KQAccountUserViewController::initWithAccount(account);
    } else {
        screen = KQUserViewController::initWithUsername(screenName);
        screen->setAccount(account);
    }
    pushViewController(screen, true);
    // True means the screen was handed to pushViewController(), which may still open it elsewhere
    // or drop it during a pop.
    return true;
}

bool PMColumnViewController::pushUserViewControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                            const std::shared_ptr<PliroAccount> &account) {
    if (!user) return false;
    // Only a user screen counts as a match here; another kind of screen that happens to have the
    // same title does not stop the push.
    auto top = std::dynamic_pointer_cast<KQUserViewController>(topViewController());
    if (top && top->title() == foundation::boundedLine(user->screenName())) return false;
    const auto me = account ? account->user() : nullptr;
    // The account's own user is handed to the variant by name, which picks the account screen.
    if (me && me->screenName().compare(user->screenName(), Qt::CaseInsensitive) == 0)
        return pushUserViewControllerWithUsername(user->screenName(), account);
    auto screen = KQUserViewController::initWithUser(user);
    screen->setAccount(account);
    pushViewController(screen, true);
    return true;
}

bool PMColumnViewController::pushTrendViewControllerWithTrendName(
    const QString &name, const std::shared_ptr<PliroAccount> &account) {
    // A topic screen titles itself with the topic between number signs.
    auto top = topViewController();
    if (top && top->title() == PliroAccount::searchKeyForTopicName(name)) return false;
    // The stream and the screen are both given the account, so without one there is no topic
    // screen to build.
    if (!account) return false;
    auto stream = std::make_shared<PliroTrendStatusesStream>();
    stream->setAccount(account);
    stream->setTrendName(name);
    auto screen = std::make_shared<KQTrendStatusStreamViewController>();
    screen->setStatusStream(stream);
    screen->setTitle(name);
    screen->setAccount(account);
    pushViewController(screen, true);
    return true;
}

bool PMColumnViewController::pushUserFollowerListControllerWithUser(
    const std::shared_ptr<PliroUser> &user, const std::shared_ptr<PliroAccount> &account) {
    // No comparison with the top screen here: each call makes a new list and returns true. The
    // screen is set up before the push, since the push may build its view.
    auto screen = std::make_shared<PMUserFollowersViewController>();
    screen->setShowsToolbar(true);
    screen->setUser(user);
    screen->setAccount(account);
    pushViewController(screen, true);
    return true;
}

bool PMColumnViewController::pushUserFollowingListControllerWithUser(
    const std::shared_ptr<PliroUser> &user, const std::shared_ptr<PliroAccount> &account) {
    // Built the same way as the follower list, with the user and account in place before the push.
    auto screen = std::make_shared<PMUserFollowingViewController>();
    screen->setShowsToolbar(true);
    screen->setUser(user);
    screen->setAccount(account);
    pushViewController(screen, true);
    return true;
}

void PMColumnViewController::dissociateAllNipples() {
    // Acts on the compose window class as a whole, not on this column; the transitions call it
    // once they have changed what the column shows.
    KQComposeWindow::dissociateAllNipples();
}
