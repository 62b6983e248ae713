/*
 * Records the thread of each call under way under one mutex, so that close can turn newcomers away
 * and then wait for the other threads' calls to leave.
 */
#include "HandlerGate.h"

#include <algorithm>

namespace foundation {

bool HandlerGate::enter() {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    inside_.push_back(std::this_thread::get_id());
    return true;
}

void HandlerGate::leave() {
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
        // Erases a single entry, so a nested call on the same thread leaves the outer call
        // recorded.
        if (it != inside_.end()) inside_.erase(it);
    }
    left_.notify_all();
}

void HandlerGate::close() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    // Cleared before the wait, which releases the mutex; otherwise new calls could keep entering
    // and prolong it.
    open_ = false;
    left_.wait(lock, [&] {
        return std::all_of(inside_.begin(), inside_.end(), [&](auto id) { return id == self; });
    });
}

bool HandlerGate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

} // namespace foundation
