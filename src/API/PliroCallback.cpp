/*
 * Builds block callbacks and delivers a result to whichever receiver is armed, block or target;
 * firing empties both slots, while info, selector and the target's description stay readable.
 */
#include "PliroCallback.h"

using foundation::ObjectRef;

PliroCallbackRef PliroCallback::callbackWithBlock(Block block, ObjectRef info) {
    auto cb = std::make_shared<PliroCallback>();
    cb->block_ = std::move(block);
    cb->info_ = std::move(info);
    return cb;
}

PliroCallbackRef PliroCallbackForBlock(PliroCallback::Block block, ObjectRef info) {
    return PliroCallback::callbackWithBlock(std::move(block), std::move(info));
}

void PliroCallback::invoke(const ObjectRef &result) {
    // Disarm before calling anyone: a receiver that invokes this callback again,
    // or drops the last reference to it, must not make it fire twice.
    Block block = std::move(block_);
    Block targetCall = std::move(targetCall_);
    // Keeps the target alive until targetCall returns, since that closure holds only a raw
    // pointer.
    std::shared_ptr<void> target = std::move(target_);
    // A moved-from std::function has no specified content, so the slots are emptied explicitly.
    dissociateTarget();
    // Copied because a receiver may release this callback, and info_ with it, during the calls
    // below.
    const ObjectRef info = info_;
    if (block) block(result, info);
    if (target && targetCall) targetCall(result, info);
}

void PliroCallback::dissociateTarget() {
    block_ = nullptr;
    targetCall_ = nullptr;
    target_.reset();
}

QString PliroCallback::description() const {
    const QString target = targetDescription_.isNull() ? QStringLiteral("(null)") : targetDescription_;
    const QString selector = selector_.isNull() ? QStringLiteral("(null)") : selector_;
    const QString info = info_ ? info_->description() : QStringLiteral("(null)");
    return QStringLiteral("Callback to %1's %2 method, with info:%3").arg(target, selector, info);
}
