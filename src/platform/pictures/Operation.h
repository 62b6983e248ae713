#pragma once

// A cancellable piece of work of the picture component: a cache look-up or a
// download. Cancelling is safe from any thread and happens once.

#include "Object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pictures {

class Operation : public foundation::Object {
public:
    using CancelHandler = std::function<void()>;

    Operation() = default;
    explicit Operation(CancelHandler onCancel) : onCancel_(std::move(onCancel)) {}

    // Marks the operation cancelled and runs its handler the first time only.
    virtual void cancel();
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // Handler run by the first cancel(); run at once when already cancelled.
    void setCancelHandler(CancelHandler handler);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    CancelHandler onCancel_;
};

using OperationRef = std::shared_ptr<Operation>;

} // namespace pictures
