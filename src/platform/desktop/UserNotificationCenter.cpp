/*
 * Notifications pass through here in both directions. Outward, deliver() clears the old activation
 * state, trims the texts, applies the frontmost rule and hands the object to the backend. Inward,
 * the handler that create() sets on the backend leads to activate(), which records the outcome on
 * the notification before telling the delegate.
 */
#include "UserNotificationCenter.h"

#include "DBusNotificationBackend.h"
#include "DesktopEntry.h"
#include "TextUtils.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace desktop {

namespace {
std::shared_ptr<UserNotificationCenter> &sharedCenter() {
    // Allocated once and never deleted, so static destruction at exit does not release the centre.
    static auto &center = *new std::shared_ptr<UserNotificationCenter>;
    return center;
}
} // namespace

UserNotificationCenter::UserNotificationCenter(std::shared_ptr<UserNotificationBackend> backend)
    : backend_(std::move(backend)) {}

// The backend must not be null, as it is used unchecked here and in later calls. A centre built by
// the constructor alone gets no activation handler.
std::shared_ptr<UserNotificationCenter>
UserNotificationCenter::create(std::shared_ptr<UserNotificationBackend> backend) {
    auto center = std::make_shared<UserNotificationCenter>(std::move(backend));
    // The centre owns the backend and the backend owns the handler, so a strong capture would be a
    // cycle that keeps both alive.
    std::weak_ptr<UserNotificationCenter> weak = center;
    center->backend_->setActivationHandler([weak](const std::shared_ptr<UserNotification> &n,
                                                  UserNotification::ActivationType type,
                                                  const QString &response) {
        if (auto c = weak.lock()) c->activate(n, type, response);
    });
    return center;
}

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::defaultCenter() {
    auto &center = sharedCenter();
    if (!center)
        center =
            create(std::make_shared<DBusNotificationBackend>(QDBusConnection::sessionBus(), desktopFileId()));
    return center;
}

void UserNotificationCenter::setDefaultCenter(std::shared_ptr<UserNotificationCenter> center) {
    sharedCenter() = std::move(center);
}

bool UserNotificationCenter::isApplicationFrontmost() const {
    // Tests whether an override is set, not its value: an override of false wins over an active
    // application.
    if (frontmostOverride_) return *frontmostOverride_;
    // Without a GUI application object this is false, so deliver() shows the notification without
    // asking the delegate.
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void UserNotificationCenter::deliver(const std::shared_ptr<UserNotification> &notification) {
    if (!notification) return;
    // The caller's object is changed in place, and stays changed even if the delegate then refuses
    // it.
    notification->setActivationType(UserNotification::ActivationType::None);
    notification->setResponse(QString());
    // A notification server shows a few lines: a longer text would only make it
    // lay out, and the bus carry, what nobody sees. Title and subtitle become
    // bounded lines, the informative text a few hundred units at most.
    notification->setTitle(foundation::boundedLine(notification->title()));
    notification->setSubtitle(foundation::boundedLine(notification->subtitle()));
    notification->setInformativeText(
        foundation::boundedText(notification->informativeText(), foundation::kMaximumLineLength));
    if (isApplicationFrontmost()) {
        // The locked pointer keeps the delegate alive through the call.
        auto d = delegate();
        if (!d || !d->shouldPresent(notification)) return;
    }
    backend_->show(notification);
}

void UserNotificationCenter::removeDeliveredNotification(
    const std::shared_ptr<UserNotification> &notification) {
    if (notification) backend_->withdraw(notification);
}

void UserNotificationCenter::removeAll() {
    backend_->withdrawAll();
}

void UserNotificationCenter::activate(const std::shared_ptr<UserNotification> &n,
                                      UserNotification::ActivationType type, const QString &response) {
    if (!n) return;
    // Set even when no delegate is left to hear of it.
    n->setActivationType(type);
    n->setResponse(response);
    if (auto d = delegate()) d->didActivate(n);
}

} // namespace desktop
