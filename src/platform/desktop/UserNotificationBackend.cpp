#include "UserNotificationBackend.h"

namespace desktop {

UserNotificationBackend::~UserNotificationBackend() = default;

void UserNotificationBackend::reportActivation(const NotificationRef &n,
                                               UserNotification::ActivationType type,
                                               const QString &response) const {
    // A copy, so that a handler replacing itself does not destroy the running function.
    if (ActivationHandler handler = activationHandler_) handler(n, type, response);
}

} // namespace desktop
