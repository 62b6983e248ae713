#pragma once

// The program's door to the desktop's notifications: delivers notifications,
// keeps them off the screen while the program is frontmost unless the delegate
// lets one through, and hands activations (click, action, reply) to the delegate.
// Main thread only.

#include "Object.h"
#include "UserNotification.h"
#include "UserNotificationBackend.h"
#include "UserNotificationCenterDelegate.h"

#include <memory>
#include <optional>

namespace desktop {

class UserNotificationCenter : public foundation::Object {
public:
    // Made with create(), so that activations can reach the centre weakly.
    static std::shared_ptr<UserNotificationCenter> create(std::shared_ptr<UserNotificationBackend> backend);
    explicit UserNotificationCenter(std::shared_ptr<UserNotificationBackend> backend);

    // The shared centre, speaking to the desktop's notification server on the
    // session bus; made on first use.
    static std::shared_ptr<UserNotificationCenter> defaultCenter();
    // Tests: replaces the shared centre (null makes the next defaultCenter() a fresh one).
    static void setDefaultCenter(std::shared_ptr<UserNotificationCenter> center);

    std::shared_ptr<UserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    bool isAvailable() const { return backend_->isAvailable(); }
    bool supportsReply() const { return backend_->supportsReply(); }
    bool supportsInlineReply() const { return backend_->supportsInlineReply(); }

    // Shows the notification, unless the application is frontmost and the delegate
    // does not ask for it; its activation state starts afresh.
    void deliver(const std::shared_ptr<UserNotification> &notification);
    void removeDeliveredNotification(const std::shared_ptr<UserNotification> &notification);
    void removeAll();

    // From Qt's application state, unless a test set an override.
    bool isApplicationFrontmost() const;
    void setApplicationFrontmostOverride(std::optional<bool> frontmost) { frontmostOverride_ = frontmost; }

    const std::shared_ptr<UserNotificationBackend> &backend() const { return backend_; }

private:
    void activate(const std::shared_ptr<UserNotification> &n, UserNotification::ActivationType type,
                  const QString &response);

    std::shared_ptr<UserNotificationBackend> backend_;
    std::weak_ptr<UserNotificationCenterDelegate> delegate_;
    std::optional<bool> frontmostOverride_;
};

} // namespace desktop
