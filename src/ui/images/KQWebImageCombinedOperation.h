#pragma once

// One picture request of the image manager: cancelling it cancels both its
// cache look-up and its download.

#include "Object.h"
#include "Operation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class KQWebImageCombinedOperation : public foundation::Object {
public:
    using CancelBlock = std::function<void()>;

    void cancel();
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    void setCancelled(bool cancelled) { cancelled_.store(cancelled, std::memory_order_release); }

    CancelBlock cancelBlock() const;
    // On an operation already cancelled the closure runs at once and is not kept.
    void setCancelBlock(CancelBlock block);

    pictures::OperationRef cacheOperation() const;
    void setCacheOperation(pictures::OperationRef operation);

private:
    mutable std::mutex mutex_;
    CancelBlock cancelBlock_;
    std::atomic<bool> cancelled_{false};
    pictures::OperationRef cacheOperation_;
};

using KQWebImageCombinedOperationRef = std::shared_ptr<KQWebImageCombinedOperation>;
