#include "PMNotificationPreferencesController.h"

PMNotificationPreferencesController::PMNotificationPreferencesController()
    : PMBlankPreferencePane(QStringLiteral("NotificationPreferences"), QStringLiteral("Notification"),
                            QStringLiteral("preferences-desktop-notification"),
                            QStringLiteral("NotificationPrefs")) {}
