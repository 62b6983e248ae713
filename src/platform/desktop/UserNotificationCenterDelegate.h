#pragma once

// What the program decides for the system's notification centre: whether a
// notification may show while the program is frontmost, and what an activation does.

#include <memory>

namespace desktop {

class UserNotification;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // Asked only while the application is frontmost; without a delegate, or when
    // it answers false, the notification is not shown then.
    virtual bool shouldPresent(const std::shared_ptr<UserNotification> &notification) { return false; }
    // The notification's activationType() and response() are set before the call.
    virtual void didActivate(const std::shared_ptr<UserNotification> &notification) {}
};

} // namespace desktop
