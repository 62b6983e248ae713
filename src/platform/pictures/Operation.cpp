/*
 * A mutex settles whether cancel() or setCancelHandler() comes first, so a handler set too late
 * for the first cancel() still runs.
 */
#include "Operation.h"

namespace pictures {

void Operation::cancel() {
    CancelHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
        handler = std::move(onCancel_);
        onCancel_ = nullptr;
    }
    // Called outside the lock, so the handler may use this operation again.
    if (handler) handler();
}

void Operation::setCancelHandler(CancelHandler handler) {
    {
        std::lock_guard lock(mutex_);
        if (!isCancelled()) {
            onCancel_ = std::move(handler);
            return;
        }
    }
    if (handler) handler();
}

} // namespace pictures
