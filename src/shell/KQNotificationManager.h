#pragma once

// The shared owner of the status item and the dock badge. For now it keeps the
// status item's state and sets the launcher badge; the tray item and the
// status menu come later. Main thread only.

#include "Object.h"

class KQNotificationManager : public foundation::Object {
public:
    static KQNotificationManager &sharedNotificationManager();

    QString className() const override { return QStringLiteral("KQNotificationManager"); }

    // 0 nothing fresh, 1 new statuses only, 2 mentions, comments, messages or followers.
    int statusItemState() const { return statusItemState_; }
    void setStatusItemState(int state) { statusItemState_ = state; }
    // The badge shows the root object's unread count for the dock (none at 0).
    void updateDockUnreadCount();
    // Follows the menu-bar behaviour preference (nothing yet).
    void updateBehavior() {}

private:
    KQNotificationManager() = default;
    int statusItemState_ = 0;
};
