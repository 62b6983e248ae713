#pragma once

// A screen bound to one account: the notification routing asks it whether it
// shows a kind of item, and secondary columns check that its account still exists.

#include <cstdint>
#include <memory>

class PliroAccount;

class PUIAccountViewController {
public:
    virtual ~PUIAccountViewController() = default;
    virtual std::shared_ptr<PliroAccount> account() const = 0;
    // True when the screen shows items of that user-notification type for its
    // account; some screens start loading when asked.
    virtual bool respondsToUserNotificationType(int64_t type) = 0;
};
