/*
 * Keeps a stack of open animation blocks and turns property changes recorded inside them into
 * engine animations. animate() pushes a Context, runs the caller's block and pops it; record(),
 * called meanwhile, reads the top Context and hands a BasicAnimation to the shared Animator.
 * Animations of one block share a Group, whose pending count decides when the completion runs.
 */
#include "ViewAnimation.h"

#include "Animator.h"
#include "BasicAnimation.h"
#include "Dispatch.h"
#include "View.h"

#include <vector>

namespace toolkit {

namespace {
struct Group {
    int pending = 0;
    bool finished = true;
    ViewAnimation::Completion completion;
    void done(bool f) {
        finished = finished && f;
        // With two animations recorded, pending climbs from 1 to 3; the block's own release leaves
        // 2, and the second animation to end reaches 0.
        if (--pending == 0 && completion) completion(finished);
    }
};

struct Context {
    double duration;
    double delay;
    AnimationCurve curve;
    std::shared_ptr<Group> group;
    bool disabled;
};

std::vector<Context> &contextStack() {
    // Never freed, so the stack stays usable during static destruction.
    static auto &stack = *new std::vector<Context>;
    return stack;
}
} // namespace

void ViewAnimation::animate(double duration, const std::function<void()> &animations, Completion completion,
                            double delay, AnimationCurve curve) {
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    group->pending = 1; // held until the block has run
    // A duration of 0 or less disables recording, so pending stays 1 and the completion is queued
    // below.
    contextStack().push_back({duration, delay, curve, group, duration <= 0});
    if (animations) animations();
    contextStack().pop_back();
    if (group->pending == 1) {
        // Nothing animated: complete on the next turn, as a real animation would.
        group->pending = 0;
        if (group->completion) {
            auto c = group->completion;
            foundation::dispatch::mainAsync([c] { c(true); });
        }
        return;
    }
    group->done(true);
}

void ViewAnimation::performWithoutAnimation(const std::function<void()> &changes) {
    // The null group is never dereferenced, because record() returns early while this context is
    // on top.
    contextStack().push_back({0, 0, AnimationCurve::Linear, nullptr, true});
    if (changes) changes();
    contextStack().pop_back();
}

bool ViewAnimation::isActive() {
    return !contextStack().empty() && !contextStack().back().disabled;
}

void ViewAnimation::record(
    const foundation::ObjectRef &target, const QString &key, AnimatableProperty::Values from,
    AnimatableProperty::Values to,
    std::function<void(foundation::Object &, const AnimatableProperty::Values &)> present) {
    if (!isActive() || !target) return;
    const Context &ctx = contextStack().back();
    // The getter can return nothing since the start value is set explicitly below.
    AnimatableProperty prop(
        key, [](foundation::Object &) { return AnimatableProperty::Values(); }, present);
    auto anim = BasicAnimation::make(prop, std::move(to), ctx.duration, ctx.curve);
    anim->setFromValue(std::move(from));
    anim->setDelay(ctx.delay);
    auto group = ctx.group;
    ++group->pending;
    // The completion must not keep the target alive; the group, held strongly, lasts until its
    // animations are done.
    std::weak_ptr<foundation::Object> weak = target;
    anim->setCompletion([group, weak, present](bool finished) {
        // A replacement writes its own start value right after this.
        if (auto t = weak.lock()) present(*t, {});
        group->done(finished);
    });
    Animator::shared().addAnimation(anim, target, QStringLiteral("view.") + key);
    // With a delay the old value stays on show until the animation starts.
    if (ctx.delay > 0) present(*target, *anim->fromValue());
}

void ViewAnimation::crossfade(View &view, double duration) {
    view.redrawWithCrossfade(duration);
}

} // namespace toolkit
