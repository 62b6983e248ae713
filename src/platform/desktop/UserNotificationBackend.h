#pragma once

// The part of the notification centre that talks to the desktop: shows and
// withdraws notifications and reports activations back.

#include "UserNotification.h"

#include <functional>
#include <memory>

namespace desktop {

class UserNotificationBackend {
public:
    using NotificationRef = std::shared_ptr<UserNotification>;
    using ActivationHandler = std::function<void(const NotificationRef &, UserNotification::ActivationType,
                                                 const QString &response)>;

    virtual ~UserNotificationBackend();

    // Whether anything on this desktop can show notifications at all.
    virtual bool isAvailable() const = 0;
    // Whether a reply button can be offered (typed inline or as a plain button).
    virtual bool supportsReply() const = 0;
    // Whether the reply text can be typed into the notification itself.
    virtual bool supportsInlineReply() const = 0;

    virtual void show(const NotificationRef &notification) = 0;
    virtual void withdraw(const NotificationRef &notification) = 0;
    virtual void withdrawAll() = 0;

    void setActivationHandler(ActivationHandler handler) { activationHandler_ = std::move(handler); }

protected:
    void reportActivation(const NotificationRef &n, UserNotification::ActivationType type,
                          const QString &response) const;

private:
    ActivationHandler activationHandler_;
};

} // namespace desktop
