/*
 * Carries the cancelling of a request across its two stages, whichever thread it comes from. One
 * mutex guards the flag's change together with both handles, and the handles are called after it
 * is released.
 */
#include "KQWebImageCombinedOperation.h"

void KQWebImageCombinedOperation::cancel() {
    pictures::OperationRef lookUp;
    CancelBlock block;
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_release);
        // Both handles are taken out under the lock, so a second cancel finds nothing and neither
        // runs twice.
        lookUp = std::move(cacheOperation_);
        cacheOperation_ = nullptr;
        block = std::move(cancelBlock_);
        cancelBlock_ = nullptr;
    }
    // Run outside the lock: the download's cancel may call back into us.
    if (lookUp) lookUp->cancel();
    if (block) block();
}

KQWebImageCombinedOperation::CancelBlock KQWebImageCombinedOperation::cancelBlock() const {
    std::lock_guard lock(mutex_);
    return cancelBlock_;
}

void KQWebImageCombinedOperation::setCancelBlock(CancelBlock block) {
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that cancel holds while setting the flag: either cancel finds the
        // stored closure, or this call sees the flag and runs it.
        if (!isCancelled()) {
            cancelBlock_ = std::move(block);
            return;
        }
    }
    if (block) block();
}

pictures::OperationRef KQWebImageCombinedOperation::cacheOperation() const {
    std::lock_guard lock(mutex_);
    return cacheOperation_;
}

void KQWebImageCombinedOperation::setCacheOperation(pictures::OperationRef operation) {
    std::lock_guard lock(mutex_);
    cacheOperation_ = std::move(operation);
}
