#include "KQNotificationManager.h"

#include "LauncherBadge.h"
#include "Pliro.h"

KQNotificationManager &KQNotificationManager::sharedNotificationManager() {
    static KQNotificationManager *manager = new KQNotificationManager(); // never destroyed
    return *manager;
}

void KQNotificationManager::updateDockUnreadCount() {
    if (auto badge = desktop::LauncherBadge::shared())
        badge->setCount(Pliro::sharedPliro()->unreadCountForDockBadge());
}
